/*
 * Helpers for the widget tests: they run ExifTool as a child process to write and read keywords of
 * real JPEG files, build file sets and folders of generated photos, send drag-and-drop events to
 * the main window's grid, walk tree widgets by path and wait for folder loads. TUiTestEnvironment
 * opens the settings in a scratch folder when it is constructed and frees them when it is
 * destroyed, so settings reads and writes made in between go to that folder.
 */
#include "UiTestSupport.h"

#include "support/ChildProcess.h"
#include "support/JobWait.h"

#include "catalogue/FileSet.h"
#include "catalogue/ZpStringList.h"
#include "exiftool/ExifToolPath.h"
#include "service/FileSetService.h"
#include "settings/Settings.h"
#include "ui/MainWindow.h"
#include "ui/ThumbGrid.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>

QStringList KeywordsInFile(const QString& path) {
    TChildProcess exiftool;
    // -s3 prints bare values and -sep joins list items with "*|*", so all keywords arrive on one
    // line and can be split back apart.
    exiftool.start(QStringLiteral("exiftool"),
                   {QStringLiteral("-s3"), QStringLiteral("-sep"), QStringLiteral("*|*"),
                    QStringLiteral("-charset"), QStringLiteral("iptc=UTF8"), QStringLiteral("-IPTC:Keywords"),
                    path});
    exiftool.waitForFinished(30000);
    const QString out = QString::fromUtf8(exiftool.readAllStandardOutput()).trimmed();
    // Empty output must give an empty list, because splitting an empty string yields one empty
    // entry; otherwise the pieces pass through TZpStringList to get the program's order.
    return out.isEmpty() ? QStringList() : TZpStringList(out.split(QStringLiteral("*|*"))).ToStringList();
}

bool TagPhotos(const QString& folder, const QList<QPair<QString, QStringList>>& tags) {
    QStringList args;
    for (const auto& [name, keywords] : tags) {
        // -execute starts a new command for each photo, so one ExifTool run writes every photo's
        // own keywords, e.g. "... img01.jpg -execute ... img02.jpg".
        if (!args.isEmpty())
            args << QStringLiteral("-execute");
        // Options do not carry across -execute, so each command repeats them.
        args << QStringLiteral("-overwrite_original") << QStringLiteral("-charset")
             << QStringLiteral("iptc=UTF8");
        // Assigning a list tag several times in one command adds each value, so every keyword
        // lands in both IPTC Keywords and XMP dc:subject.
        for (const QString& keyword : keywords)
            args << QStringLiteral("-IPTC:Keywords=") + keyword
                 << QStringLiteral("-XMP-dc:Subject=") + keyword;
        // The folder must end with a separator, as MakePhotoFolder's result does.
        args << folder + name;
    }
    TChildProcess exiftool;
    exiftool.start(QStringLiteral("exiftool"), args);
    // True only if the run ends within 30 s with exit code 0.
    return exiftool.waitForFinished(30000) && exiftool.exitCode() == 0;
}

std::unique_ptr<TFileSet> ReadPhotoFolder(const QString& folder) {
    TFileSetService service(FindExifTool());
    // Sorting by name fixes the file order, and the copy below keeps that order.
    for (const QFileInfo& file :
         QDir(folder).entryInfoList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
        service.FileSet().Add(file.absoluteFilePath());
    // Blocks until the keyword job ends, so the copy below sees the keywords that were read.
    AwaitJob(service.PopulateKeywords());
    // The service and its file set are local, so names and keyword fields are copied into a set
    // the caller owns.
    auto files = std::make_unique<TFileSet>();
    for (int i = 0; i < service.FileSet().CountAll(); ++i) {
        const TFileInfo* read = service.FileSet().GetFilesAll(i);
        TFileInfo* record = files->Add(read->JpgFullName);
        record->KeywordList = read->KeywordList;
        record->KeywordsRead = read->KeywordsRead;
    }
    return files;
}

void DropOnGrid(TfmMain& window, const QStringList& keywords, int position) {
    TThumbGrid* grid = window.DrawGrid;
    // Without a position, a point below the last row, where there is no cell.
    const QPoint at =
        position < 0 ? grid->viewport()->rect().bottomLeft() + QPoint(10, -10)
                     : grid->CellRect(grid->ColOfPosition(position), grid->RowOfPosition(position)).center();
    QMimeData data;
    // Keywords travel newline-joined in UTF-8 under the program's own MIME type.
    data.setData(QStringLiteral("application/x-zephlo-keywords"), keywords.join(QLatin1Char('\n')).toUtf8());
    // The drag enter comes first so the grid sees the order of a real drag; sendEvent delivers
    // each event to the viewport at once.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid->viewport(), &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid->viewport(), &drop);
}

TUiTestEnvironment::TUiTestEnvironment() {
    QDir().mkpath(fScratch.CacheHome());
    // Settings opened earlier are freed before the scratch ones are opened.
    FreeSettings();
    OpenSettings(fScratch.SettingsFolder());
}

TUiTestEnvironment::~TUiTestEnvironment() {
    // Runs while fScratch still exists, since members are destroyed only after the destructor
    // body.
    FreeSettings();
}

QString TUiTestEnvironment::MakePhotoFolder(const QString& name, int count) {
    const QString folder = Root() + name + QLatin1Char('/');
    QDir().mkpath(folder);
    for (int i = 1; i <= count; ++i) {
        QImage image(64, 48, QImage::Format_RGB32);
        // Hue steps of 37 degrees give neighbouring images different colours: image 1 gets 37,
        // image 10 gets 370 % 360 = 10.
        image.fill(QColor::fromHsv((i * 37) % 360, 200, 220));
        // Two-digit zero padding keeps name order equal to number order up to 99: image 3 becomes
        // img03.jpg.
        image.save(folder + QStringLiteral("img%1.jpg").arg(i, 2, 10, QLatin1Char('0')), "JPG", 90);
    }
    return folder;
}

QTreeWidgetItem* TreeEntry(QTreeWidget* tree, const QString& path) {
    QTreeWidgetItem* item = nullptr;
    // Each " > " piece matches one level, starting at the top level; the match is exact on column
    // 0 and the first one wins.
    for (const QString& name : path.split(QStringLiteral(" > "))) {
        QTreeWidgetItem* found = nullptr;
        const int n = item ? item->childCount() : tree->topLevelItemCount();
        for (int i = 0; i < n && !found; ++i) {
            QTreeWidgetItem* child = item ? item->child(i) : tree->topLevelItem(i);
            if (child->text(0) == name)
                found = child;
        }
        if (!found)
            return nullptr;
        item = found;
    }
    return item;
}

void ShowTreeEntry(QTreeWidget* tree, QTreeWidgetItem* item) {
    // Only the ancestors are expanded; the item itself keeps its state.
    for (QTreeWidgetItem* up = item->parent(); up; up = up->parent())
        up->setExpanded(true);
    tree->scrollToItem(item);
}

bool OpenAndWait(TfmMain& window, const QString& folder, bool forceRecreateThumbs) {
    // OpenFolder starts the load; AwaitJob then waits on the job the service reports as the
    // current load.
    window.OpenFolder(folder, forceRecreateThumbs);
    return AwaitJob(window.Service().CurrentLoad());
}

bool AwaitLoad(TfmMain& window) {
    return AwaitJob(window.Service().CurrentLoad());
}
