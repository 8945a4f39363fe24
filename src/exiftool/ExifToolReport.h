// Texts the ExifTool bridge shows the user.
#pragma once

#include <QString>
#include <QStringList>

// "Execute ExifTool failed."
QString ExecuteExifToolFailedText();

// An argument file could not be written into folder.
QString ArgumentFileFailedText(const QString& folder);

// head, then the first few of items one per line, then how many more there are.
QString FileListMessage(const QString& head, const QStringList& items);
