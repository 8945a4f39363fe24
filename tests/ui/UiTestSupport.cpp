#include "UiTestSupport.h"

#include "catalogue/ZpStringList.h"
#include "settings/Settings.h"
#include "ui/MainWindow.h"
#include "ui/ThumbGrid.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QProcess>

QStringList KeywordsInFile(const QString& path) {
    QProcess exiftool;
    exiftool.start(QStringLiteral("exiftool"),
                   {QStringLiteral("-s3"), QStringLiteral("-sep"), QStringLiteral("*|*"),
                    QStringLiteral("-charset"), QStringLiteral("iptc=UTF8"), QStringLiteral("-IPTC:Keywords"),
                    path});
    exiftool.waitForFinished(30000);
    const QString out = QString::fromUtf8(exiftool.readAllStandardOutput()).trimmed();
    return out.isEmpty() ? QStringList() : TZpStringList(out.split(QStringLiteral("*|*"))).ToStringList();
}

void DropOnGrid(TfmMain& window, const QStringList& keywords, int position) {
    TThumbGrid* grid = window.DrawGrid;
    // Without a position, a point below the last row, where there is no cell.
    const QPoint at =
        position < 0 ? grid->viewport()->rect().bottomLeft() + QPoint(10, -10)
                     : grid->CellRect(grid->ColOfPosition(position), grid->RowOfPosition(position)).center();
    QMimeData data;
    data.setData(QStringLiteral("application/x-zephlo-keywords"), keywords.join(QLatin1Char('\n')).toUtf8());
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid->viewport(), &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid->viewport(), &drop);
}

TUiTestEnvironment::TUiTestEnvironment() {
    QDir().mkpath(fScratch.CacheHome());
    FreeSettings();
    OpenSettings(fScratch.SettingsFolder());
}

TUiTestEnvironment::~TUiTestEnvironment() {
    FreeSettings();
}

QString TUiTestEnvironment::MakePhotoFolder(const QString& name, int count) {
    const QString folder = Root() + name + QLatin1Char('/');
    QDir().mkpath(folder);
    for (int i = 1; i <= count; ++i) {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((i * 37) % 360, 200, 220));
        image.save(folder + QStringLiteral("img%1.jpg").arg(i, 2, 10, QLatin1Char('0')), "JPG", 90);
    }
    return folder;
}
