// Low-level helpers for files and folders, the desktop, colours, number text and the progress
// window. Folder paths returned here carry a trailing "/".
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <stdexcept>

// An operation that could not be carried out; what() holds the message shown to the user.
class EZpError : public std::runtime_error {
public:
    explicit EZpError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromUtf8(what()); }
};

// The folder of the running program file.
QString GetProgramFolder();
// The per-user configuration folder of the vendor: $XDG_CONFIG_HOME/Brenmoor/, by default
// ~/.config/Brenmoor/. It may not exist yet.
QString GetVendorDataFolder();
// True when a file can be created, written, read back and deleted in folder. Never throws.
bool IsFolderWritable(const QString& folder);
// The folder for the settings file iniName: programFolder when it already holds that file and can
// be written (a portable copy keeps its settings beside the program), else vendorFolder. Missing
// folders on the way to vendorFolder are created private to the user (mode 0700), and a vendor
// folder open to others is made private. When the chosen folder cannot be created or written, the
// user is told once and the result is empty.
QString ChooseSettingsFolder(const QString& programFolder, const QString& vendorFolder,
                             const QString& iniName);
// A data file that comes with the program (the sample photograph): beside the program (a build
// folder or a portable copy), else in the installed data folder, share/zephlo beside bin/. When
// neither holds it, the path beside the program.
QString FindDataFile(const QString& name, const QString& programFolder = GetProgramFolder());

// Full paths of the files in folder whose names match mask ("*" and "?" wildcards, letter case
// ignored; "*.jpg" matches names whose last extension is jpg), hidden files included. With
// includeSubFolders, each subfolder's files follow the folder's own; folders whose names start
// with "." are not entered. Within a folder, names come in case-insensitive code-point order.
// A folder that cannot be read contributes nothing.
QStringList ListFiles(const QString& folder, const QString& mask, bool includeSubFolders);
// The total size in bytes of the files in folder and all its subfolders, hidden ones included.
// Symbolic links count with their own size and are not followed. 0 for a missing folder.
qint64 GetFolderSize(const QString& folder);

// A new random GUID as 38 characters: braces around 8-4-4-4-12 upper-case hex digits.
// Safe to call from any thread.
QString NewGuidString();

// Opens fileName (a file or a folder) with the program the desktop associates with it.
// Throws EZpError when fileName is empty, does not exist, or could not be opened.
// Call on the user-interface thread of a QGuiApplication.
void OpenWithDefaultProgram(const QString& fileName);

// White minus the colour, channel by channel (opaque).
QColor InverseColor(const QColor& color);
// Each of red, green and blue halved (shifted right by one bit; opaque).
QColor HalfColor(const QColor& color);
// Decimal digits grouped in threes from the right with one blank between groups: 1 234 567.
QString FormatThousands(qint64 value);
// part / whole as a percentage rounded to the nearest integer, an exact half to the even
// neighbour; 0 when whole is not positive.
int PercentHalfEven(qint64 part, qint64 whole);

// The progress window, through the user interface that the UI installs. At most one is shown;
// ShowProgress replaces a shown one. A negative position changes only the text.
void ShowProgress(const QString& title);
void UpdateProgress(const QString& text, int position);
void CloseProgress();
