// The About box: the program's name and version, and a link to its homepage.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class TfmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfmAbout(QWidget* parent = nullptr);

    QLabel* lbVesrion = nullptr;
    QLabel* lbHomepage = nullptr;
    QPushButton* btOK = nullptr;

    // Opens the homepage in the default web browser; tells the user when that fails.
    void lbHomepageClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Whether an address may be handed to the desktop to open: web addresses only, so that a settings file
// cannot make the link open a local file or program.
bool IsWebAddress(const QString& address);

// Shows the About box modally.
void ExecuteAbout(QWidget* parent = nullptr);
