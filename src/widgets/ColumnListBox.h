// TColumnView: a list view (an item-based QListWidget or a model-based QListView) that can show its
// entries in several newspaper-style columns of equal width (top to bottom, then on into the next
// column, scrolling sideways), and that hands the start of a drag and the activation of entries to
// its owner. TColumnListBox is the item-based one.
#pragma once

#include <QAbstractItemView>
#include <QListView>
#include <QListWidget>
#include <QStringList>

#include <functional>

template <class TBase> class TColumnView : public TBase {
public:
    explicit TColumnView(QWidget* parent = nullptr);

    int Columns() const { return fColumns; }
    // 1 gives one ordinary column with vertical scrolling; n > 1 gives n columns that share the
    // visible width. Values below 1 count as 1.
    void SetColumns(int columns);

    // Called instead of the list's own drag when the mouse is pulled with the button down on a
    // selected entry. Without it the list starts no drag.
    std::function<void()> OnStartDrag;
    // Called on a double click on an entry and on Enter; without it both act as the list's own.
    std::function<void()> OnActivate;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void UpdateGrid();
    int fColumns = 1;
};

extern template class TColumnView<QListWidget>;
extern template class TColumnView<QListView>;

class TColumnListBox : public TColumnView<QListWidget> {
    Q_OBJECT
public:
    explicit TColumnListBox(QWidget* parent = nullptr);
};

// The texts of the selected entries of a one-column list, in list order.
QStringList SelectedTexts(const QAbstractItemView* view);
// Every entry changes its selected state, as Ctrl+click would change it.
void InvertSelection(QAbstractItemView* view);
