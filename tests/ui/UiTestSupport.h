// Shared set-up of the widget tests: a private data folder and cache, a recording user interface,
// and folders of small JPEG files.
#pragma once

#include "support/RecordingUI.h"
#include "support/ScratchFolder.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QStringList>
#include <QTreeWidget>

#include <memory>

class TfmMain;

// The keywords ExifTool reads from a file, sorted as the program sorts them.
QStringList KeywordsInFile(const QString& path);

// Tags each photo of a folder with its keywords (IPTC and dc:subject) in one ExifTool run; photos
// missing from tags keep what they have.
bool TagPhotos(const QString& folder, const QList<QPair<QString, QStringList>>& tags);

// A file set of the folder's photos, their keywords read through ExifTool as a folder load reads them.
class TFileSet;
std::unique_ptr<TFileSet> ReadPhotoFolder(const QString& folder);
// Opens the folder in the window and waits, the event loop running, until its load has ended.
bool OpenAndWait(TfmMain& window, const QString& folder, bool forceRecreateThumbs = false);
// Waits until the window's load running now (or last) has ended.
bool AwaitLoad(TfmMain& window);

// Drops keywords onto the window's grid at a position of the filtered view (-1: an empty cell), as a
// drag from the keyword list ends.
void DropOnGrid(TfmMain& window, const QStringList& keywords, int position);

// Points the settings and the thumbnail cache at a scratch folder for the life of the object.
class TUiTestEnvironment {
public:
    TUiTestEnvironment();
    ~TUiTestEnvironment();
    QString Root() const { return fScratch.Root(); }
    // A folder under the root holding count small JPEG files named img01.jpg, img02.jpg, ...
    QString MakePhotoFolder(const QString& name, int count);

private:
    TScratchFolder fScratch; // made first, so that it outlives the user interface

public:
    TRecordingUI UI;
};

// The entry of a tree at a path "Places > France", or nullptr; nothing is expanded.
QTreeWidgetItem* TreeEntry(QTreeWidget* tree, const QString& path);
// Expands the entry's parents and scrolls the tree to it.
void ShowTreeEntry(QTreeWidget* tree, QTreeWidgetItem* item);
