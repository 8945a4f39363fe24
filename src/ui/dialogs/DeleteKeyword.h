// TfmDeleteKeyword: lists the keywords of the selected files with check marks and returns the
// ones to remove from those files.
#pragma once

#include "catalogue/ZpStringList.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QListWidgetItem;
class QPushButton;
class QStatusBar;
class TColumnListBox;

class TfmDeleteKeyword : public QDialog {
    Q_OBJECT
public:
    // keywords: the keywords offered (none checked). fileCount and fileName make the caption:
    // the name when one file is selected, else the count.
    TfmDeleteKeyword(const TZpStringList& keywords, int fileCount, const QString& fileName,
                     QWidget* parent = nullptr);

    // After the window has closed: with OK, the double-clicked keyword alone or else every
    // checked one; after any other close an empty list.
    TZpStringList ResultList() const;

    TColumnListBox* CheckListBox = nullptr;
    QLabel* lbColumns = nullptr;
    QComboBox* cbColumnCount = nullptr;
    QPushButton* btDeleteAll = nullptr;
    QPushButton* btDelete = nullptr;
    QPushButton* btCancel = nullptr;
    QStatusBar* StatusBar = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void btDeleteAllClick();
    void CheckListBoxDblClick(QListWidgetItem* item);
    void cbColumnCountChange(int index);

    bool IsSingleKeywordDeletion = false;
    QString SingleKeywordToDelete;
};

// Asks which of keywords to delete. Returns them (sorted, no repeats; empty when the user
// cancelled or chose nothing).
TZpStringList ExecuteDeleteKeyword(const TZpStringList& keywords, int fileCount, const QString& fileName,
                                   QWidget* parent = nullptr);
