/*
 * Save, Load and Append all ask for their file through AskForFile, which opens in the folder
 * stored in the settings; after a success, the chosen file's folder is stored back for next time.
 * Load and Append share ReadKeywordsFromFile, which differs between them only in whether the
 * vocabulary is cleared before the new entries are added. Errors from reading or writing the list
 * file are shown to the user and give false. ChooseJpgFolderFiles starts its folder dialog at the
 * settings' MRU entry 1 and hands back the sorted JPEG list, warning about names it cannot
 * represent.
 */
#include "ui/dialogs/KeywordListCommands.h"

#include "catalogue/KeywordListFile.h"
#include "catalogue/ZpStringList.h"
#include "exiftool/ReadKeywords.h"
#include "service/FileSetService.h"
#include "settings/Settings.h"
#include "util/ZpLowUtils.h"
#include "util/ZpUserInterface.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {

// The file dialog of the commands: text files only, ".txt" added to a name typed without one.
QString AskForFile(QWidget* parent, QFileDialog::AcceptMode mode, const QString& folder) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(mode);
    // Saving may name a file that does not exist yet; opening needs an existing one.
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("Text file (*.txt)"));
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    // Saving replaces a chosen file as it is.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // A stored folder that no longer exists is ignored, so the dialog keeps its own starting
    // directory.
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        dialog.setDirectory(folder);
    // Cancelling, or accepting with no selection, gives an empty string, which every caller takes
    // as "nothing done".
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

// The folder with a trailing slash: "/home/a/list.txt" gives "/home/a/". The check keeps the root
// "/" from becoming "//".
QString FolderOf(const QString& fileName) {
    QString folder = QFileInfo(fileName).absolutePath();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

bool ReadKeywordsFromFile(TZpStringList& GlobalKeywordList, QWidget* parent, bool append) {
    const QString fileName = AskForFile(parent, QFileDialog::AcceptOpen, Settings().LastKeywordsFileFolder());
    if (fileName.isEmpty())
        return false;
    // The file is read into a separate list first, so a failed load leaves GlobalKeywordList
    // untouched even when it was to be replaced.
    TZpStringList entries;
    QString error;
    if (!LoadKeywordListFile(fileName, entries, &error)) {
        UserInterface().ShowMessage(error, TMessageKind::Error);
        return false;
    }
    if (!append)
        GlobalKeywordList.Clear();
    GlobalKeywordList.AddStrings(entries);
    // The folder is remembered only after the list was read successfully.
    Settings().SetLastKeywordsFileFolder(FolderOf(fileName));
    return true;
}

} // namespace

bool SaveKeywordsToFile(const TZpStringList& GlobalKeywordList, QWidget* parent) {
    // The dialog opens where the last keyword list file was, as the system's own dialog would.
    const QString fileName = AskForFile(parent, QFileDialog::AcceptSave, Settings().LastKeywordsFileFolder());
    if (fileName.isEmpty())
        return false;
    QString error;
    if (!SaveKeywordListFile(fileName, GlobalKeywordList, &error)) {
        UserInterface().ShowMessage(error, TMessageKind::Error);
        return false;
    }
    Settings().SetLastKeywordsFileFolder(FolderOf(fileName));
    return true;
}

bool LoadKeywordsFromFile(TZpStringList& GlobalKeywordList, QWidget* parent) {
    return ReadKeywordsFromFile(GlobalKeywordList, parent, false);
}

bool AppendKeywordsFromFile(TZpStringList& GlobalKeywordList, QWidget* parent) {
    return ReadKeywordsFromFile(GlobalKeywordList, parent, true);
}

QStringList ChooseJpgFolderFiles(QWidget* parent) {
    const QString folder = QFileDialog::getExistingDirectory(
        parent, QStringLiteral("Select folder with JPG files"), Settings().GetMRU(1));
    if (folder.isEmpty())
        return {};
    // The same photos a folder load lists, and the same word about those it cannot open.
    QStringList unrepresentable;
    const QStringList files = TFileSetService::ListJpgFilesSorted(folder, true, &unrepresentable);
    // The listed files are returned even when some names could not be represented; the warning
    // does not cancel the command.
    if (!unrepresentable.isEmpty())
        UserInterface().ShowMessage(TFileSetService::UnrepresentableNamesMessage(unrepresentable),
                                    TMessageKind::Warning);
    return files;
}
