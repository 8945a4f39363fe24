#include "UiTestSupport.h"

#include "settings/Settings.h"

TUiTestEnvironment::TUiTestEnvironment() {
    fOldCacheHome = qgetenv("XDG_CACHE_HOME");
    QDir(fRoot.path()).mkpath(QStringLiteral("data"));
    QDir(fRoot.path()).mkpath(QStringLiteral("cache"));
    qputenv("XDG_CACHE_HOME", (fRoot.path() + QStringLiteral("/cache")).toUtf8());
    FreeSettings();
    OpenSettings(Root() + QStringLiteral("data/"));
    SetUserInterface(&UI);
}

TUiTestEnvironment::~TUiTestEnvironment() {
    FreeSettings();
    SetUserInterface(nullptr);
    if (fOldCacheHome.isNull())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", fOldCacheHome);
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
