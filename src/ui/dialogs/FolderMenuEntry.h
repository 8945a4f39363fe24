// The "Open with Zephlo" entry of the file manager's menu for folders: a desktop entry for folders
// (MimeType inode/directory) in the user's applications folder whose command starts this program
// with the folder as its argument. The entry is there exactly when its file exists.
#pragma once

#include <QString>

// $XDG_DATA_HOME/applications/zephlo-open-folder.desktop ($XDG_DATA_HOME defaults to ~/.local/share).
QString FolderMenuEntryFile();
// The contents of the entry for a program at ProgramPath.
QByteArray FolderMenuEntryText(const QString& ProgramPath);
// The program path quoted as one argument of a desktop entry's Exec line.
QString QuoteExecArgument(const QString& Argument);

bool FolderMenuEntryExists();
// Writes (or brings up to date) the entry; false when it could not be written or the path cannot be
// expressed in an Exec line (a line break in it).
bool WriteFolderMenuEntry(const QString& ProgramPath);
// Deletes the entry; true when it is gone.
bool RemoveFolderMenuEntry();
