// The preview window: one photograph of the shown files as large as the window allows, with its
// keywords optionally written over it; paging with the keys and a borderless full-screen view.
#pragma once

#include "thumbs/PreviewImage.h"

#include <QDialog>
#include <QWidget>

class QCheckBox;
class QLabel;
class QStatusBar;
class TFileSet;
class TfmView;

// The area the photograph is painted in.
class TPreviewPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TPreviewPaintBox(TfmView* view);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TfmView* fView;
};

class TfmView : public QDialog {
    Q_OBJECT
public:
    TfmView(const TFileSet& FileSet, int Index, QWidget* parent = nullptr);
    ~TfmView() override;

    int CurrentIndex() const { return Index; }
    bool IsFullScreen() const { return fIsFormFullScreen; }
    // The box size and turn the current file is shown with, and its picture (for tests).
    TPreviewRequest CurrentRequest() const;
    TPreviewCache& Cache() { return fCache; }
    // Why the current file shows no picture, as painted last in the middle of the box; empty when it has one.
    const QString& PictureFault() const { return fPictureFault; }

    QWidget* PanelTop = nullptr;
    QCheckBox* cbShowKeywords = nullptr;
    QCheckBox* cbTransparent = nullptr;
    TPreviewPaintBox* PaintBox = nullptr;
    QStatusBar* StatusBar = nullptr;
    QLabel* StatusPanel = nullptr;

    void ShowCurrentImage();
    void SetFullScreen(bool on);
    // Paints the picture and the overlay into a box of the paint box's size.
    void PaintBoxPaint(QPainter& painter);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The navigation keys act whichever control has the focus; true when the key was one of them.
    bool HandleKey(QKeyEvent* event);
    void MoveTo(int index);
    void PrefetchNeighbours();
    void DrawKeywords(QPainter& painter);

    int Index = 0;
    const TFileSet* FileSet = nullptr;
    bool fIsFormFullScreen = false;
    TPreviewCache fCache;
    QString fPictureFault;
    // The picture on screen came from a quick decoding; the sharp one is being made.
    bool fShowingDraft = false;
};

// Shows the shown file at Position in the preview window, modally. Returns the position of the file shown
// last, which the main window then selects alone and makes its current cell.
int ExecutePreview(const TFileSet& FileSet, int Position, QWidget* parent = nullptr);
