// A keyword list of the keyword panel: several entries can be selected, and pulling entries with
// the mouse starts a keyword drag through the owner.
#pragma once

#include <QListWidget>

#include <functional>

class TKeywordListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TKeywordListBox(QWidget* parent = nullptr);

    // Called when the user pulls entries; the owner starts (or refuses) the drag.
    std::function<void(TKeywordListBox* list)> OnStartDrag;
    // One column with vertical scrolling, or columns of equal width filled top to bottom.
    void SetColumnCount(int columns);
    int ColumnCount() const { return fColumns; }
    // Inserts text at its place in the keyword order (the list is kept in that order).
    void InsertSorted(const QString& text);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateColumnWidth();
    int fColumns = 1;
};
