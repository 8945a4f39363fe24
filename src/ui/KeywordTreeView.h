// The keyword panel's tree: the vocabulary's hierarchy, tagged from as the flat list is (drag onto the
// grid, double click, Enter). Keywords dragged onto an entry of the tree go under it (onto the empty
// space below the entries: to the top level); the tree's own entries dragged so move there.
#pragma once

#include <QTreeWidget>

#include <functional>

class TKeywordTreeView : public QTreeWidget {
    Q_OBJECT
public:
    // The tree node an entry shows (TKeywordTree index), -1 for a vocabulary keyword outside the tree.
    static constexpr int NodeRole = Qt::UserRole + 1;

    explicit TKeywordTreeView(QWidget* parent = nullptr);

    // The selected entries' keywords.
    QStringList SelectedKeywords() const;

    // A drag pulled from the tree: the owner runs the keyword drag.
    std::function<void()> OnStartDrag;
    // Double click and Enter.
    std::function<void()> OnActivate;
    // Keywords dropped onto target (nullptr: the top level).
    std::function<void(QTreeWidgetItem* target, const QStringList& keywords)> OnDropKeywords;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
