// Every setter saves the settings file at once, so a user dragging a spin box in the Options
// dialog saves it many times a second. Measures a changing setter (a full, crash-safe save each
// time) and an unchanged one (no write) against QSettings writing one changed value and syncing,
// and against rewriting the same bytes in place without a temporary file or a flush to disk (the
// unsafe way, which shows what the safety costs).
#include "settings/Settings.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>

namespace {
constexpr int kRounds = 500;

template <typename F> double MicrosecondsPerCall(F&& f) {
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kRounds; ++i)
        f(i);
    return timer.nsecsElapsed() / 1000.0 / kRounds;
}
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    OpenSettings(dir.path() + "/");
    for (int i = 1; i <= 9; ++i)
        Settings().AddToMRU(QStringLiteral("/home/user/Pictures/Folder %1/").arg(i));

    const double changed = MicrosecondsPerCall([](int i) { Settings().SetGAP(3 + i % 90); });
    const double unchanged = MicrosecondsPerCall([](int) { Settings().SetGAP(Settings().GAP()); });

    QSettings anchor(dir.filePath("anchor.ini"), QSettings::IniFormat);
    for (const char* key : {"GAP", "BMP_WIDTH", "BMP_HEIGHT", "TEXT_COL_WIDTH", "TEXT_COL_COUNT", "COLOR"})
        anchor.setValue(QStringLiteral("THUMBNAIL/") + key, 1);
    anchor.sync();
    const double qsettings = MicrosecondsPerCall([&](int i) {
        anchor.setValue("THUMBNAIL/GAP", 3 + i % 90);
        anchor.sync();
    });

    QByteArray bytes;
    {
        QFile file(Settings().IniFileName());
        file.open(QIODevice::ReadOnly);
        bytes = file.readAll();
    }
    const double inPlace = MicrosecondsPerCall([&](int) {
        QFile file(dir.filePath("inplace.ini"));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
    });

    std::printf("setter that changes a value (full save): %8.1f us  anchor QSettings setValue+sync: %8.1f us"
                "  ratio %.2f\n",
                changed, qsettings, changed / qsettings);
    std::printf("setter with the same value (no write):   %8.1f us  anchor QSettings setValue+sync: %8.1f us"
                "  ratio %.3f\n",
                unchanged, qsettings, unchanged / qsettings);
    std::printf("setter that changes a value (full save): %8.1f us  anchor in-place write, no sync:  %8.1f us"
                "  ratio %.2f\n",
                changed, inPlace, changed / inPlace);
    FreeSettings();
    return 0;
}
