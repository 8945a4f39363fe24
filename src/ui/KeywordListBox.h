// A keyword list of the keyword panel: several entries can be selected, the entries stay in keyword
// order, and pulling entries with the mouse starts a keyword drag through the owner.
#pragma once

#include "widgets/ColumnListBox.h"

class TKeywordListBox : public TColumnListBox {
    Q_OBJECT
public:
    explicit TKeywordListBox(QWidget* parent = nullptr);

    // Inserts text at its place in the keyword order.
    void InsertSorted(const QString& text);
};
