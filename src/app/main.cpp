#include "ui/MainWindow.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    TfmMain window;
    window.showMaximized();
    return app.exec();
}
