#include "settings/Settings.h"
#include "ui/MainWindow.h"
#include "ui/StartUp.h"
#include "ui/Styles.h"
#include "ui/ThumbGrid.h"
#include "ui/WidgetUserInterface.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zephlo"));
    ApplyStartupStyle();
    TWidgetUserInterface userInterface;
    SetUserInterface(&userInterface);

    const QString dataFolder = ChooseDataFolder();
    if (dataFolder.isEmpty())
        return 0;
    OpenSettings(dataFolder);

    int result = 0;
    {
        TfmMain window(QApplication::arguments().mid(1));
        userInterface.OnBackgroundResult = [&window] {
            window.DrawGrid->Invalidate();
            window.UpdateStatusBar();
        };
        window.showMaximized();
        result = app.exec();
        userInterface.OnBackgroundResult = nullptr;
    }
    SetUserInterface(nullptr);
    return result;
}
