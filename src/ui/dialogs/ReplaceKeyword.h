// TfmReplaceKeyword: asks which keyword of the selected files is to be replaced by which new text.
#pragma once

#include "catalogue/ZpStringList.h"

#include <QComboBox>
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// A pick-only drop-down list that tells when its list has closed.
class TPickComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void hidePopup() override;
signals:
    void CloseUp();
};

class TfmReplaceKeyword : public QDialog {
    Q_OBJECT
public:
    // keywords: the keywords offered (none picked). fileName and fileCount make the caption: the
    // name when one file is selected, else the count.
    TfmReplaceKeyword(const TZpStringList& keywords, const QString& fileName, int fileCount,
                      QWidget* parent = nullptr);

    // After the window has closed: true with the picked keyword and the trimmed new text when it
    // was closed with OK, both are filled and they differ (letter case counting).
    bool GetResult(QString& oldKeyword, QString& newKeyword) const;

    QLabel* lbReplace = nullptr;
    TPickComboBox* cbExistingKeywordList = nullptr;
    QLabel* lbWith = nullptr;
    QLineEdit* edNewKeyword = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

// Asks for a keyword to replace and its replacement. True, with oldKeyword and newKeyword filled,
// when the user confirmed a picked keyword and a new text that is not blank and differs from it
// in at least one character (so sea to Sea counts); otherwise both are left as they were.
bool ExecuteReplaceKeyword(const TZpStringList& keywords, QString& oldKeyword, QString& newKeyword,
                           const QString& fileName, int fileCount, QWidget* parent = nullptr);
