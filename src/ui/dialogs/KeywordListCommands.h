// The keyword list's file commands: save the vocabulary to a keyword list file, replace it by or add to
// it the contents of such a file, and add the keywords found in the JPEG files of a folder. Each asks
// for its file or folder; the caller refills the keyword list box after a true result.
#pragma once

#include <QString>

class QWidget;
class TZpStringList;

// Writes the whole vocabulary to a file the user names. True when it was saved.
bool SaveKeywordsToFile(const TZpStringList& GlobalKeywordList, QWidget* parent = nullptr);
// Replaces the vocabulary by the entries of a file the user picks. True when it was replaced; on a
// failure the user is told and the vocabulary stays as it was.
bool LoadKeywordsFromFile(TZpStringList& GlobalKeywordList, QWidget* parent = nullptr);
// Adds the entries of a file the user picks (an entry present already keeps its spelling).
bool AppendKeywordsFromFile(TZpStringList& GlobalKeywordList, QWidget* parent = nullptr);
// The JPEG files of a folder the user picks and of all its subfolders, whose keywords are to join the
// list; empty when the user picks none.
QStringList ChooseJpgFolderFiles(QWidget* parent = nullptr);
