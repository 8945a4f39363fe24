// Small pieces shared by the keyword dialogs.
#pragma once

#include <QApplication>
#include <QScreen>
#include <QWidget>

// Puts a window in the middle of the screen the user works on: the one of the active window,
// else the primary screen.
inline void CenterOnScreen(QWidget& window) {
    const QWidget* active = QApplication::activeWindow();
    const QScreen* screen = active ? active->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame(QPoint(0, 0), window.size());
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}
