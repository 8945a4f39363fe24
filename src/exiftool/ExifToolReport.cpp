/*
 * Builds the texts shown to the user for ExifTool failures and file lists.
 */
#include "exiftool/ExifToolReport.h"

namespace {
constexpr qsizetype kNamedItems = 5;
}

QString ExecuteExifToolFailedText() {
    return QStringLiteral("Execute ExifTool failed.");
}

QString ArgumentFileFailedText(const QString& folder) {
    return QStringLiteral("Could not write the ExifTool argument file in %1").arg(folder);
}

QString FileListMessage(const QString& head, const QStringList& items) {
    QString text = head;
    // At most kNamedItems (5) items are listed; with 8 items the text ends with "...and 3 more."
    for (qsizetype i = 0; i < items.size() && i < kNamedItems; ++i)
        text += QLatin1Char('\n') + items[i];
    if (items.size() > kNamedItems)
        text += QStringLiteral("\n...and %1 more.").arg(items.size() - kNamedItems);
    return text;
}
