// TfmAddKeyword: asks for one new keyword for the keyword list, and can show the known keywords
// that contain what has been typed so far.
#pragma once

#include "catalogue/ZpStringList.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QWidget;

class TfmAddKeyword : public QDialog {
    Q_OBJECT
public:
    // globalKeywordList: the known keywords; read only, and it must outlive the window.
    explicit TfmAddKeyword(const TZpStringList& globalKeywordList, QWidget* parent = nullptr);

    // The typed keyword, trimmed, once the window was closed with OK; empty otherwise.
    const QString& Keyword() const { return NewKeyword; }

    QWidget* PanelTop = nullptr;
    QLabel* lbKeyword = nullptr;
    QLineEdit* edKeyword = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;
    QCheckBox* cbShowSimilar = nullptr;
    QWidget* PanelBottom = nullptr;
    QListWidget* ListBoxKeywords = nullptr;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void cbShowSimilarClick();
    void edKeywordChange();
    void ListBoxKeywordsClick(QListWidgetItem* item);

    int OrigPanelBottomHeight = 0;
    const TZpStringList& GlobalKeywordList;
    QString NewKeyword;
};

// Asks for a new keyword. True when the user confirmed a text that is not blank; keyword then
// holds it with the blanks at both ends trimmed (it is emptied in every other case).
bool ExecuteAddKeyword(QString& keyword, const TZpStringList& globalKeywordList, QWidget* parent = nullptr);
