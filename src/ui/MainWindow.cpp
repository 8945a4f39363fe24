#include "ui/MainWindow.h"

TfmMain::TfmMain(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Zephlo"));
}
