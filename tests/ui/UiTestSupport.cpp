#include "UiTestSupport.h"

#include "catalogue/ZpStringList.h"
#include "settings/Settings.h"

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
