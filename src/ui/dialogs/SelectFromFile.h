// TfmSelectFromFile: a borderless popup that lies exactly over the thumbnail cell of one file and
// lists that file's keywords, so that they can be dragged onto other thumbnails. It is created on
// first use and then only hidden and shown again.
#pragma once

#include "catalogue/ZpStringList.h"

#include <QList>
#include <QWidget>

#include <functional>

class QAction;
class QFont;
class TColumnListBox;

class TfmSelectFromFile : public QWidget {
    Q_OBJECT
public:
    explicit TfmSelectFromFile(QWidget* parent = nullptr);

    // The keywords of the selected entries, and of all entries.
    TZpStringList SelectedKeywords() const;
    TZpStringList AllKeywords() const;

    TColumnListBox* ListBoxKeywords = nullptr;

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ListBoxKeywordsStartDrag();
};

// Fills the popup with keywords (shown sorted), covers the given area (left and top in screen
// pixels) with it, gives its list font and the cell's keyword column count, and shows it without
// waiting. Esc, or activating another window, hides it again.
void ShowSelectFromFile(const TZpStringList& keywords, int left, int top, const QFont& font, int height,
                        int width);
// True when the popup exists and is shown.
bool IsSelectFromFileVisible();
// Hides the popup when it is shown.
void CloseSelectFromFile();
// The popup, or nullptr before its first use.
TfmSelectFromFile* fmSelectFromFile();
// Actions whose shortcuts must also work while the popup is the active window (the main window's
// commands); kept for the popup's whole life, also when it is created later.
void SetSelectFromFileActions(const QList<QAction*>& actions);
// What a double click or Enter on the popup's entries does with the selected keywords (the main
// window adds them to its selected photos); the popup closes afterwards. Without one they do nothing.
void SetSelectFromFileActivateHandler(std::function<void(const TZpStringList&)> handler);
