// The Styles window: the list of every style with a live preview on click; OK stores the choice,
// any other close brings back the stored style.
#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;

class TfmStyles : public QDialog {
    Q_OBJECT
public:
    explicit TfmStyles(QWidget* parent = nullptr);

    QListWidget* lbStyles = nullptr;
    QPushButton* btDefaultProgramStyle = nullptr;
    QPushButton* btDefaultWindowsStyle = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;

    void done(int result) override;

private:
    void FillStyles();
    void lbStylesClick();
    // Selects and applies the entry with exactly this text; nothing when there is none.
    void SelectAndApply(const QString& name);
};

// Shows the Styles window modally.
void ExecuteStyles(QWidget* parent = nullptr);
