/*
 * Tests the keyword picking popup reached through ShowSelectFromFile, fmSelectFromFile and
 * CloseSelectFromFile: its placement, sorting and columns, how it closes, main window shortcuts
 * that work inside it, and dragging keywords out of its list. The popup is one window, reused
 * across calls and tests and only hidden when closed. For that reason cleanup closes it and resets
 * the shared KeywordDrag state and the end handler, and cleanupTestCase deletes it. Drags are
 * started with real mouse events by PullEntry and observed by TDragWatcher through the QDrag child
 * the list creates.
 */
#include "ui/UiTestSupport.h"

#include "settings/Settings.h"
#include "ui/dialogs/SelectFromFile.h"
#include "widgets/ColumnListBox.h"
#include "widgets/KeywordDragState.h"
#include "widgets/TextDragObject.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QMainWindow>
#include <QTest>

#include <memory>

namespace {

// Texts of all rows, from top to bottom.
QStringList Entries(const QListWidget& list) {
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out << list.item(i)->text();
    return out;
}

// Records the drag state when the list gets a new child (the QDrag of a drag it starts).
class TDragWatcher : public QObject {
public:
    explicit TDragWatcher(QObject* source) { source->installEventFilter(this); }
    // Snapshots KeywordDrag at the moment the QDrag child appears, that is, while the drag is
    // under way. Returning false lets the list handle the event as usual.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded) {
            ++Starts;
            During = KeywordDrag();
        }
        return false;
    }
    int Starts = 0;
    TKeywordDragState During;
};

// Pulls the entry with the mouse button down, as a user starting a drag does.
void PullEntry(TColumnListBox& list, int row) {
    // Moves the mouse in three steps to twice the start distance plus 5, so the drag threshold is
    // surely crossed before the release.
    const QPoint at = list.visualItemRect(list.item(row)).center();
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, at);
    const int distance = QApplication::startDragDistance() + 5;
    QTest::mouseMove(list.viewport(), at + QPoint(distance / 2, 1));
    QTest::mouseMove(list.viewport(), at + QPoint(distance, 2));
    QTest::mouseMove(list.viewport(), at + QPoint(2 * distance, 3));
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, at + QPoint(2 * distance, 3));
}

// Mixed case and an ampersand. Sorted without regard to case, they read beach, Salt & Pepper, Sea,
// sky.
const TZpStringList kKeywords{QStringLiteral("sky"), QStringLiteral("Sea"), QStringLiteral("beach"),
                              QStringLiteral("Salt & Pepper")};

} // namespace

class TestSelectFromFile : public QObject {
    Q_OBJECT
private slots:
    void init() {
        fEnv = std::make_unique<TUiTestEnvironment>();
        // An active main window gives the deactivate row of closes another window to activate, and
        // it owns the shortcut action.
        fMain = std::make_unique<QMainWindow>();
        fMain->resize(600, 400);
        fMain->show();
        QVERIFY(QTest::qWaitForWindowActive(fMain.get()));
    }
    void cleanup() {
        // KeywordDrag and the end handler are global, so they are reset here or one test's values
        // would reach the next.
        CloseSelectFromFile();
        KeywordDrag().Reset();
        SetKeywordDragEndedHandler({});
        fMain.reset();
        fEnv.reset();
    }
    // Deletes the single popup, which cleanup only hides.
    void cleanupTestCase() { delete fmSelectFromFile(); }

    // The popup covers the given area, lists the keywords sorted, takes the font and the cell's
    // column count, and is the same window at every call.
    void showCoversTheCell() {
        Settings().SetTEXT_COL_COUNT(2);
        QFont font = QApplication::font();
        font.setPointSize(15);
        ShowSelectFromFile(kKeywords, 120, 90, font, 150, 210);
        TfmSelectFromFile* popup = fmSelectFromFile();
        QVERIFY(popup);
        QVERIFY(IsSelectFromFileVisible());
        QVERIFY(QTest::qWaitForWindowActive(popup));
        QCOMPARE(popup->windowTitle(), QStringLiteral("Select and drag keywords"));
        QVERIFY(popup->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(popup->windowFlags() & Qt::WindowStaysOnTopHint);
        // The last two arguments are height, then width: 150 and 210 give a popup 210 wide and 150
        // high at (120, 90), and the list fills it.
        QCOMPARE(popup->geometry(), QRect(120, 90, 210, 150));
        QCOMPARE(popup->ListBoxKeywords->geometry(), QRect(0, 0, 210, 150));
        QCOMPARE(Entries(*popup->ListBoxKeywords), (QStringList{"beach", "Salt & Pepper", "Sea", "sky"}));
        QCOMPARE(popup->ListBoxKeywords->font().pointSize(), 15);
        // The column count is read from Settings().TEXT_COL_COUNT at each show, as the second call
        // with 1 confirms.
        QCOMPARE(popup->ListBoxKeywords->Columns(), 2);

        CloseSelectFromFile();
        QVERIFY(!IsSelectFromFileVisible());
        Settings().SetTEXT_COL_COUNT(1);
        ShowSelectFromFile(TZpStringList{QStringLiteral("tree")}, 10, 20, font, 100, 100);
        // The second call reuses the same window and replaces its entries, geometry and columns.
        QCOMPARE(fmSelectFromFile(), popup);
        QCOMPARE(Entries(*popup->ListBoxKeywords), QStringList{"tree"});
        QCOMPARE(popup->geometry(), QRect(10, 20, 100, 100));
        QCOMPARE(popup->ListBoxKeywords->Columns(), 1);
    }

    void closes_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Esc in the list") << "esc";
        QTest::newRow("another window activated") << "deactivate";
    }
    void closes() {
        QFETCH(QString, how);
        ShowSelectFromFile(kKeywords, 50, 50, QApplication::font(), 120, 160);
        TfmSelectFromFile* popup = fmSelectFromFile();
        QVERIFY(QTest::qWaitForWindowActive(popup));
        if (how == QLatin1String("esc"))
            QTest::keyClick(popup->ListBoxKeywords, Qt::Key_Escape);
        else
            fMain->activateWindow();
        // QTRY_VERIFY waits because deactivation reaches the popup through the event loop.
        QTRY_VERIFY(!IsSelectFromFileVisible());
        QVERIFY(fmSelectFromFile()); // hidden, not destroyed
    }

    // The main window's shortcuts also work while the popup is the active window.
    void mainWindowShortcutsWorkInThePopup() {
        auto* action = new QAction(QStringLiteral("Select All"), fMain.get());
        action->setShortcut(QKeySequence(Qt::Key_F9));
        fMain->addAction(action);
        int fired = 0;
        connect(action, &QAction::triggered, this, [&] { ++fired; });
        SetSelectFromFileActions({action});
        ShowSelectFromFile(kKeywords, 50, 50, QApplication::font(), 120, 160);
        QVERIFY(QTest::qWaitForWindowActive(fmSelectFromFile()));
        QTest::keyClick(fmSelectFromFile()->ListBoxKeywords, Qt::Key_F9);
        QCOMPARE(fired, 1);
        // Cleared before cleanup destroys fMain, which owns the action.
        SetSelectFromFileActions({});
    }

    // Pulling selected entries drags exactly them; the drag state is set during the drag and reset
    // at its end, and the end handler (the grid's repaint) runs.
    void dragCarriesTheSelectedKeywords() {
        ShowSelectFromFile(kKeywords, 50, 50, QApplication::font(), 200, 260);
        TfmSelectFromFile* popup = fmSelectFromFile();
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        TColumnListBox* list = popup->ListBoxKeywords;
        list->item(1)->setSelected(true); // Salt & Pepper
        list->item(3)->setSelected(true); // sky
        int ended = 0;
        SetKeywordDragEndedHandler([&] { ++ended; });
        KeywordDrag().DragTargetCol = 4; // left over from a grid that saw the drag
        TDragWatcher watcher(list);
        // Pulling row 3 drags both selected rows, in the order of the list.
        PullEntry(*list, 3);
        QCOMPARE(watcher.Starts, 1);
        QVERIFY(watcher.During.KeywordDragActive);
        QVERIFY(!watcher.During.DragOverGrid);
        const QDrag* drag = list->findChild<QDrag*>();
        QVERIFY(drag);
        QCOMPARE(DraggedKeywords(drag->mimeData()).ToStringList(), (QStringList{"Salt & Pepper", "sky"}));
        // By the time PullEntry returns, the drag has ended: the handler ran once, the state is
        // inactive again, and the stale DragTargetCol is back at -1.
        QCOMPARE(ended, 1);
        QVERIFY(!KeywordDrag().KeywordDragActive);
        QCOMPARE(KeywordDrag().DragTargetCol, -1);
    }

    // No second drag during one, and none from an empty list.
    void dragRefused_data() {
        QTest::addColumn<bool>("dragUnderWay");
        QTest::addColumn<bool>("emptyList");
        QTest::newRow("another drag under way") << true << false;
        QTest::newRow("empty list") << false << true;
    }
    void dragRefused() {
        QFETCH(bool, dragUnderWay);
        QFETCH(bool, emptyList);
        ShowSelectFromFile(emptyList ? TZpStringList() : kKeywords, 50, 50, QApplication::font(), 200, 260);
        TColumnListBox* list = fmSelectFromFile()->ListBoxKeywords;
        list->selectAll();
        int ended = 0;
        SetKeywordDragEndedHandler([&] { ++ended; });
        // Setting both flags mimics a drag that is already active over the grid.
        KeywordDrag().KeywordDragActive = dragUnderWay;
        KeywordDrag().DragOverGrid = dragUnderWay;
        TDragWatcher watcher(list);
        if (emptyList)
            list->OnStartDrag(); // a drag cannot even be pulled from an empty list
        else
            PullEntry(*list, 0);
        // No QDrag child was created and no end handler ran, and the preset flags are left exactly
        // as they were.
        QCOMPARE(watcher.Starts, 0);
        QCOMPARE(ended, 0);
        QCOMPARE(KeywordDrag().KeywordDragActive, dragUnderWay);
        QCOMPARE(KeywordDrag().DragOverGrid, dragUnderWay);
    }

private:
    std::unique_ptr<TUiTestEnvironment> fEnv;
    std::unique_ptr<QMainWindow> fMain;
};

QTEST_MAIN(TestSelectFromFile)
#include "tst_selectfromfile.moc"
