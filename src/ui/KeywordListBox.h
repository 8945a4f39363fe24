// The keyword lists of the keyword panel: several entries can be selected, the entries stay in keyword
// order, and pulling entries with the mouse starts a keyword drag through the owner.
//
// The vocabulary list (TKeywordListBox) can hold tens of thousands of keywords and is refilled while a
// folder loads and on every key typed into the filter box; its entries are a plain list of texts behind
// a light model, so that a refill is one model reset instead of an item object per entry.
#pragma once

#include "widgets/ColumnListBox.h"

#include <QAbstractListModel>
#include <QStringList>

#include <vector>

// The texts of a keyword list, one entry each.
class TKeywordListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TKeywordListModel(QObject* parent = nullptr);

    const QStringList& Texts() const { return fTexts; }
    // Replaces every entry at once (a model reset).
    void SetTexts(const QStringList& texts);
    void InsertText(int row, const QString& text);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QStringList fTexts;
};

class TKeywordListBox : public TColumnView<QListView> {
    Q_OBJECT
public:
    explicit TKeywordListBox(QWidget* parent = nullptr);

    int Count() const { return fModel->rowCount(); }
    const QStringList& Texts() const { return fModel->Texts(); }
    // Shows texts in place of the entries. The entries that were selected stay selected and the
    // current entry stays current where their texts are still listed; the list does not scroll.
    void SetTexts(const QStringList& texts);
    // The row of the first entry that is the same keyword as text, or -1.
    int IndexOf(const QString& text) const;
    // Inserts text at its place in the keyword order; returns its row.
    int InsertSorted(const QString& text);
    // Takes out every entry that is the same keyword as one of texts. The other entries keep their
    // selection; the entry that takes the current entry's place becomes current.
    void RemoveTexts(const QStringList& texts);

    bool IsSelected(int row) const;
    void SetSelected(int row, bool selected);
    // The texts of the selected entries, in list order.
    QStringList SelectedTexts() const;
    // Where the entry of row is drawn, in viewport coordinates.
    QRect EntryRect(int row) const;

    // A run of neighbouring rows, first and last included.
    struct TRun {
        int First;
        int Last;
    };

private:
    // The selected rows as runs of neighbours, in list order, none overlapping.
    std::vector<TRun> SelectedRuns() const;

    TKeywordListModel* fModel;
};

// Makes a list widget act as a keyword list (the recent list keeps a score per entry in its items).
void SetUpKeywordList(QListView* list);
