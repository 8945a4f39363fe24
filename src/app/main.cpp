/*
 * Starts the program. Help, version and errors of the keyword form are answered from raw argv, and
 * --keywords prints before any application object is made. Otherwise it builds the QApplication,
 * parses its cleaned argument list, then sets up the style, the user interface and the settings.
 * Last it runs the main window until the event loop ends. The user interface is registered before
 * the window is made and unregistered only after the window is destroyed.
 */
#include "app/CommandLine.h"
#include "app/KeywordsCommand.h"
#include "settings/Settings.h"
#include "ui/MainWindow.h"
#include "ui/StartUp.h"
#include "ui/ThumbGrid.h"
#include "ui/WidgetUserInterface.h"
#include "widgets/Styles.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

int main(int argc, char* argv[]) {
    if (const std::optional<int> status = AnswerInformationRequest(argc, argv))
        return *status;
    // --keywords prints and ends before any application object, so it needs no display.
    {
        QStringList arguments;
        for (int i = 0; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        // A second parse of the raw arguments; reaching Keywords here means the form was valid,
        // since its errors were answered above.
        const TCommandLine line = ParseCommandLine(arguments, QDir::currentPath());
        if (line.Action == TCommandLineAction::Keywords)
            return AnswerKeywords(line.Paths);
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zephlo"));
    // The desktop entry and the icon installed with the program.
    QGuiApplication::setDesktopFileName(QStringLiteral(ZEPHLO_APP_ID));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral(ZEPHLO_APP_ID)));
    // QApplication::arguments has Qt's own options removed, so -platform no longer counts as an
    // unknown option.
    const TCommandLine commandLine = ParseCommandLine(QApplication::arguments(), QDir::currentPath());
    if (const std::optional<int> status = AnswerCommandLine(commandLine))
        return *status;
    ApplyStartupStyle();
    TWidgetUserInterface userInterface;
    SetUserInterface(&userInterface);

    const QString dataFolder = ChooseDataFolder();
    // An empty choice ends the program with status 0 before any settings are opened.
    if (dataFolder.isEmpty())
        return 0;
    OpenSettings(dataFolder);

    int result = 0;
    {
        TfmMain window(commandLine.Path.isEmpty() ? QStringList() : QStringList{commandLine.Path});
        // The callback holds the window by reference, so it is cleared before the window leaves
        // this block.
        userInterface.OnBackgroundResult = [&window] {
            window.DrawGrid->Invalidate();
            window.UpdateStatusBar();
        };
        window.showMaximized();
        result = app.exec();
        userInterface.OnBackgroundResult = nullptr;
    }
    // Done after the window's destruction, which ends the block above.
    SetUserInterface(nullptr);
    return result;
}
