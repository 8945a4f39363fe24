/*
 * Tests the add, delete and replace keyword dialogs, either by constructing one directly and
 * driving its widgets or by calling the entry functions ExecuteAddKeyword, ExecuteDeleteKeyword
 * and ExecuteReplaceKeyword, which run the dialog modally. For those entry functions, WhenShown
 * queues the test's actions to run on the modal dialog once it is active and closes it after five
 * seconds as a backstop. init and cleanup create and destroy a fresh TUiTestEnvironment around
 * each test. The helpers read list texts, find an entry by its text, and count strongly red pixels
 * in a grabbed picture of a list.
 */
#include "ui/UiTestSupport.h"

#include "settings/Settings.h"
#include "ui/dialogs/AddKeyword.h"
#include "ui/dialogs/DeleteKeyword.h"
#include "ui/dialogs/ReplaceKeyword.h"
#include "widgets/ColumnListBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Runs body on the modal dialog of type Dialog as soon as its entry function has shown it and it
// is the active window. A dialog that is still open a few seconds later is closed, so that a
// failing test ends instead of hanging in exec().
template <class Dialog> void WhenShown(std::function<void(Dialog&)> body) {
    // The zero-delay timer fires only after the entry function has entered exec's event loop, so
    // the active modal widget is the dialog it opened.
    QTimer::singleShot(0, [body] {
        // The QPointer turns null once the dialog is destroyed, so the five-second close is
        // skipped for a dialog that has already ended.
        QPointer<QWidget> modal = QApplication::activeModalWidget();
        QTimer::singleShot(5000, [modal] {
            if (modal)
                modal->close();
        });
        // qobject_cast gives null when the modal widget is not a Dialog; body then never runs, and
        // only the timeout ends exec.
        auto* dialog = qobject_cast<Dialog*>(modal.data());
        if (dialog && QTest::qWaitForWindowActive(dialog))
            body(*dialog);
    });
}

QStringList Entries(const QListWidget& list) {
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out << list.item(i)->text();
    return out;
}

// Returns the first exact match, letter case included, or null; the callers use the result
// directly, so the text must be in the list.
QListWidgetItem* FindItem(const QListWidget& list, const QString& text) {
    const QList<QListWidgetItem*> found = list.findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

// Pixels drawn in clear red inside rect of the list's picture.
int RedPixels(const QImage& image, const QRect& rect) {
    // A pixel counts when red exceeds 180 while green and blue stay below 90, so (200, 40, 40)
    // counts and (200, 120, 40) does not; both edges of rect are inclusive.
    int red = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 180 && c.green() < 90 && c.blue() < 90)
                ++red;
        }
    return red;
}

// "sea" occurs, in some letter case, inside Sea, seaside and Overseas; "ea" matches beach as well.
const TZpStringList kVocabulary{QStringLiteral("Sea"), QStringLiteral("seaside"), QStringLiteral("Overseas"),
                                QStringLiteral("Sky"), QStringLiteral("beach")};

} // namespace

// Each private slot is a Qt Test function; a slot ending in _data feeds rows to the function of
// the same name.
class TestKeywordDialogs : public QObject {
    Q_OBJECT
private slots:
    void init() { fEnv = std::make_unique<TUiTestEnvironment>(); }
    void cleanup() { fEnv.reset(); }

    void captions_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::newRow("delete, one file") << "delete" << 1 << "IMG_0001.jpg"
                                          << "Delete keywords from IMG_0001.jpg";
        QTest::newRow("delete, three files") << "delete" << 3 << ""
                                             << "Delete keywords from 3 files";
        QTest::newRow("replace, one file") << "replace" << 1 << "IMG_0001.jpg"
                                           << "Replace keyword in IMG_0001.jpg";
        QTest::newRow("replace, three files") << "replace" << 3 << ""
                                              << "Replace keyword in 3 files";
    }
    // A single file puts its name in the caption and several files put their count; note that the
    // delete constructor takes the count before the name, while the replace constructor takes the
    // name before the count.
    void captions() {
        QFETCH(QString, dialog);
        QFETCH(int, count);
        QFETCH(QString, name);
        QFETCH(QString, caption);
        std::unique_ptr<QDialog> window;
        if (dialog == QLatin1String("delete"))
            window = std::make_unique<TfmDeleteKeyword>(kVocabulary, count, name);
        else
            window = std::make_unique<TfmReplaceKeyword>(kVocabulary, name, count);
        QCOMPARE(window->windowTitle(), caption);
    }

    // ---- Add new keyword ----

    void addShowsSimilarKeywords_data() {
        // Matching ignores letter case and finds the text inside words, and results are sorted
        // ignoring case; a trailing blank is kept, so "sea " matches nothing, and erasing all the
        // text empties the list instead of showing every keyword.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("backspaces");
        QTest::addColumn<QStringList>("similar");
        QTest::newRow("sea") << "sea" << 0 << QStringList{"Overseas", "Sea", "seaside"};
        QTest::newRow("any case") << "SEA" << 0 << QStringList{"Overseas", "Sea", "seaside"};
        QTest::newRow("inside words") << "ea" << 0 << QStringList{"beach", "Overseas", "Sea", "seaside"};
        QTest::newRow("blank not trimmed") << "sea " << 0 << QStringList{};
        QTest::newRow("text erased") << "sea" << 3 << QStringList{};
        QTest::newRow("no match") << "x" << 0 << QStringList{};
    }
    void addShowsSimilarKeywords() {
        QFETCH(QString, typed);
        QFETCH(int, backspaces);
        QFETCH(QStringList, similar);
        TfmAddKeyword dialog(kVocabulary);
        dialog.show();
        QVERIFY(dialog.cbShowSimilar->isChecked()); // stored default
        QTest::keyClicks(dialog.edKeyword, typed);
        for (int i = 0; i < backspaces; ++i)
            QTest::keyClick(dialog.edKeyword, Qt::Key_Backspace);
        QCOMPARE(Entries(*dialog.ListBoxKeywords), similar);
    }

    // Clicking a similar entry copies it into the edit, narrows the list to that entry, and
    // returns the focus to the edit with the cursor after the last of the 7 letters of "seaside".
    void addClickOnSimilarEntryTakesIt() {
        TfmAddKeyword dialog(kVocabulary);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QTest::keyClicks(dialog.edKeyword, QStringLiteral("se"));
        QListWidgetItem* item = FindItem(*dialog.ListBoxKeywords, QStringLiteral("seaside"));
        QVERIFY(item);
        QTest::mouseClick(dialog.ListBoxKeywords->viewport(), Qt::LeftButton, {},
                          dialog.ListBoxKeywords->visualItemRect(item).center());
        QCOMPARE(dialog.edKeyword->text(), QStringLiteral("seaside"));
        QCOMPARE(Entries(*dialog.ListBoxKeywords), QStringList{"seaside"});
        QCOMPARE(dialog.edKeyword->cursorPosition(), 7);
        QCOMPARE(QApplication::focusWidget(), dialog.edKeyword);
    }

    // The box starts from the stored choice at every opening; unchecking hides the list and
    // shrinks the window to the upper panel; clicks are not stored.
    void addSimilarBoxFollowsStoredChoice_data() {
        QTest::addColumn<bool>("stored");
        QTest::newRow("stored on") << true;
        QTest::newRow("stored off") << false;
    }
    // Both openings cycle through stored, not stored, stored, checking that each opening starts
    // from the stored choice and that clicks never change it.
    void addSimilarBoxFollowsStoredChoice() {
        QFETCH(bool, stored);
        Settings().SetShowSimilarKeywordsOnAdd(stored);
        for (int opening = 0; opening < 2; ++opening) {
            TfmAddKeyword dialog(kVocabulary);
            dialog.show();
            // The window is 292 pixels high with the list panel shown and 88 with only the upper
            // panel.
            const int fullHeight = 292;
            for (bool checked : {stored, !stored, stored}) {
                QCOMPARE(dialog.cbShowSimilar->isChecked(), checked);
                QCOMPARE(dialog.PanelBottom->isVisible(), checked);
                QCOMPARE(dialog.height(), checked ? fullHeight : 88);
                // The click lands near the left edge at mid height, where the box itself is drawn.
                QTest::mouseClick(dialog.cbShowSimilar, Qt::LeftButton, {},
                                  QPoint(8, dialog.cbShowSimilar->height() / 2));
            }
            QCOMPARE(Settings().ShowSimilarKeywordsOnAdd(), stored);
        }
        // With the list hidden, typing does not fill it.
        Settings().SetShowSimilarKeywordsOnAdd(false);
        TfmAddKeyword dialog(kVocabulary);
        dialog.show();
        QTest::keyClicks(dialog.edKeyword, QStringLiteral("sea"));
        QCOMPARE(dialog.ListBoxKeywords->count(), 0);
    }

    // The keyword comes back trimmed; blanks alone, empty text, Esc and Cancel all give false, and
    // the result string is then emptied rather than left at its old value.
    void addResult_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("close");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("keyword");
        QTest::newRow("enter, trimmed") << "  Sky blue  "
                                        << "enter" << true << "Sky blue";
        QTest::newRow("OK button") << "Sky"
                                   << "ok" << true << "Sky";
        QTest::newRow("blanks only") << "   "
                                     << "enter" << false << "";
        QTest::newRow("empty") << ""
                               << "ok" << false << "";
        QTest::newRow("Esc") << "Sky"
                             << "esc" << false << "";
        QTest::newRow("Cancel") << "Sky"
                                << "cancel" << false << "";
    }
    void addResult() {
        QFETCH(QString, typed);
        QFETCH(QString, close);
        QFETCH(bool, ok);
        QFETCH(QString, keyword);
        // Capturing by reference is sound here because ExecuteAddKeyword runs the whole modal loop
        // before addResult returns.
        WhenShown<TfmAddKeyword>([&](TfmAddKeyword& dialog) {
            QTest::keyClicks(dialog.edKeyword, typed);
            if (close == QLatin1String("enter"))
                QTest::keyClick(dialog.edKeyword, Qt::Key_Return);
            else if (close == QLatin1String("esc"))
                QTest::keyClick(dialog.edKeyword, Qt::Key_Escape);
            else
                QTest::mouseClick(close == QLatin1String("ok") ? dialog.btOK : dialog.btCancel,
                                  Qt::LeftButton);
        });
        QString result = QStringLiteral("left over");
        QCOMPARE(ExecuteAddKeyword(result, kVocabulary), ok);
        QCOMPARE(result, keyword);
    }

    // ---- Delete keywords ----

    void deleteResult_data() {
        // The list shows sky, Sea and beach sorted as beach, Sea, sky; Delete Selected, Enter and
        // Alt+D return the checked entries, Delete All and Alt+A return every entry whatever is
        // checked, a double-click returns only the entry under the pointer, and Cancel or Esc
        // return nothing.
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("result");
        QTest::newRow("Delete Selected")
            << QStringList{"beach", "sky"} << "delete" << QStringList{"beach", "sky"};
        QTest::newRow("Enter") << QStringList{"Sea"} << "enter" << QStringList{"Sea"};
        QTest::newRow("Alt+D") << QStringList{"Sea"} << "alt+d" << QStringList{"Sea"};
        QTest::newRow("nothing checked") << QStringList{} << "delete" << QStringList{};
        QTest::newRow("Delete All") << QStringList{"Sea"} << "all" << QStringList{"beach", "Sea", "sky"};
        QTest::newRow("Alt+A") << QStringList{} << "alt+a" << QStringList{"beach", "Sea", "sky"};
        QTest::newRow("double-click") << QStringList{"beach", "Sea"} << "dblclick" << QStringList{"sky"};
        QTest::newRow("Cancel") << QStringList{"Sea"} << "cancel" << QStringList{};
        QTest::newRow("Esc") << QStringList{"Sea"} << "esc" << QStringList{};
    }
    void deleteResult() {
        QFETCH(QStringList, checked);
        QFETCH(QString, action);
        QFETCH(QStringList, result);
        WhenShown<TfmDeleteKeyword>([&](TfmDeleteKeyword& dialog) {
            QListWidget* list = dialog.CheckListBox;
            for (const QString& keyword : checked)
                FindItem(*list, keyword)->setCheckState(Qt::Checked);
            if (action == QLatin1String("delete"))
                QTest::mouseClick(dialog.btDelete, Qt::LeftButton);
            else if (action == QLatin1String("enter"))
                QTest::keyClick(list, Qt::Key_Return);
            else if (action == QLatin1String("alt+d"))
                QTest::keyClick(&dialog, Qt::Key_D, Qt::AltModifier);
            else if (action == QLatin1String("all"))
                QTest::mouseClick(dialog.btDeleteAll, Qt::LeftButton);
            else if (action == QLatin1String("alt+a"))
                QTest::keyClick(&dialog, Qt::Key_A, Qt::AltModifier);
            else if (action == QLatin1String("dblclick")) {
                // A single click before the double-click replays the full gesture a real user
                // makes, so the double-click acts on "sky" alone.
                const QPoint at = list->visualItemRect(FindItem(*list, QStringLiteral("sky"))).center();
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
            } else if (action == QLatin1String("esc"))
                QTest::keyClick(list, Qt::Key_Escape);
            else
                QTest::mouseClick(dialog.btCancel, Qt::LeftButton);
        });
        const TZpStringList keywords{QStringLiteral("sky"), QStringLiteral("Sea"), QStringLiteral("beach")};
        // The name is empty and the count is 2, so the caption shows the count.
        QCOMPARE(ExecuteDeleteKeyword(keywords, 2, QString()).ToStringList(), result);
    }

    // A double-click below the last entry deletes nothing and keeps the window open.
    void deleteDoubleClickOnEmptySpaceDoesNothing() {
        // A double-click below the only entry hits no item, so the dialog stays open with the
        // default Rejected result.
        TfmDeleteKeyword dialog(TZpStringList{QStringLiteral("Sea")}, 1, QStringLiteral("a.jpg"));
        dialog.show();
        QListWidget* list = dialog.CheckListBox;
        const QPoint entry = list->visualItemRect(list->item(0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, entry);
        const QPoint below(entry.x(), list->viewport()->height() - 5);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, below);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    // Checked entries are drawn in red even while current; more than 10 red pixels in a text area
    // count as red, and the unchecked entry must have none.
    void deleteCheckedEntriesAreRed() {
        TfmDeleteKeyword dialog(
            TZpStringList{QStringLiteral("beach"), QStringLiteral("Sea"), QStringLiteral("sky")}, 3,
            QString());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QListWidget* list = dialog.CheckListBox;
        FindItem(*list, QStringLiteral("Sea"))->setCheckState(Qt::Checked);
        // The current (highlighted) entry is checked too: red wins over the highlight colour.
        list->setCurrentItem(FindItem(*list, QStringLiteral("sky")));
        FindItem(*list, QStringLiteral("sky"))->setCheckState(Qt::Checked);
        const QImage image = list->viewport()->grab().toImage();
        const auto textRect = [&](const QString& keyword) {
            QRect r = list->visualItemRect(FindItem(*list, keyword));
            r.setLeft(r.left() + r.height() + 4); // past the check box
            return r.intersected(image.rect());
        };
        QVERIFY(RedPixels(image, textRect(QStringLiteral("Sea"))) > 10);
        QVERIFY(RedPixels(image, textRect(QStringLiteral("sky"))) > 10);
        QCOMPARE(RedPixels(image, textRect(QStringLiteral("beach"))), 0);
    }

    // Entry n of the column list gives n columns sharing the width, entries running down the first
    // column before the next; "1" gives one full-width column again.
    void deleteColumns() {
        // Zero-padded names such as "k007" make sorting keep numeric order, so item i is the i-th
        // keyword.
        TZpStringList keywords;
        for (int i = 0; i < 200; ++i)
            keywords.Add(QStringLiteral("k%1").arg(i, 3, 10, QLatin1Char('0')));
        TfmDeleteKeyword dialog(keywords, 3, QString());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        TColumnListBox* list = dialog.CheckListBox;
        const int viewportWidth = list->viewport()->width();
        // The column choice offers 1 to 20 columns and starts at 1.
        QCOMPARE(dialog.cbColumnCount->count(), 20);
        QCOMPARE(dialog.cbColumnCount->currentText(), QStringLiteral("1"));

        dialog.cbColumnCount->setFocus();
        QTest::keyClick(dialog.cbColumnCount, Qt::Key_End); // "20"
        QCOMPARE(list->Columns(), 20);
        const QRect first = list->visualItemRect(list->item(0));
        const QRect second = list->visualItemRect(list->item(1));
        QCOMPARE(second.left(), first.left());
        QVERIFY(second.top() > first.top());
        // Each of the 20 columns gets at most a twentieth of the viewport, plus one pixel for
        // rounding.
        QVERIFY(first.width() <= list->viewport()->width() / 20 + 1);
        // Counts the entries sharing the first column's left edge, which is the number of rows per
        // column; the column must be filled to at least the viewport height divided by the row
        // height, minus one.
        int perColumn = 1;
        while (perColumn < list->count() &&
               list->visualItemRect(list->item(perColumn)).left() == first.left())
            ++perColumn;
        QVERIFY(perColumn >= list->viewport()->height() / first.height() - 1);
        const QRect nextColumn = list->visualItemRect(list->item(perColumn));
        // The next entry starts a new column to the right of the first, back at the top.
        QVERIFY(nextColumn.left() >= first.right());
        QCOMPARE(nextColumn.top(), first.top());

        QTest::keyClick(dialog.cbColumnCount, Qt::Key_Home); // "1"
        QCOMPARE(list->Columns(), 1);
        // With one column again, an entry spans the viewport to within 30 pixels, and the entry
        // that began the second column falls back into the first.
        QVERIFY(list->visualItemRect(list->item(0)).width() >= viewportWidth - 30);
        QCOMPARE(list->visualItemRect(list->item(perColumn)).left(),
                 list->visualItemRect(list->item(0)).left());
    }

    // ---- Replace keyword ----

    // Valid only with a picked keyword and a new text that differs from it, letter case counting;
    // otherwise the caller's texts stay as they were.
    void replaceResult_data() {
        // The dialog sorts sky, sea, beach into beach, sea, sky; a change of letter case alone
        // counts as a new text, and on any failure the caller's "old" and "new" stay untouched.
        QTest::addColumn<int>("picked"); // index into {beach, sea, sky}, -1 for none
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("close");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("oldKeyword");
        QTest::addColumn<QString>("newKeyword");
        QTest::newRow("same text") << 1 << "sea"
                                   << "enter" << false << "old"
                                   << "new";
        QTest::newRow("case only") << 1 << "Sea"
                                   << "enter" << true << "sea"
                                   << "Sea";
        QTest::newRow("trimmed") << 2 << "  clouds "
                                 << "ok" << true << "sky"
                                 << "clouds";
        QTest::newRow("same after trim") << 1 << " sea "
                                         << "ok" << false << "old"
                                         << "new";
        QTest::newRow("nothing picked") << -1 << "Sea"
                                        << "enter" << false << "old"
                                        << "new";
        QTest::newRow("blank new") << 1 << "   "
                                   << "ok" << false << "old"
                                   << "new";
        QTest::newRow("Cancel") << 1 << "Sea"
                                << "cancel" << false << "old"
                                << "new";
        QTest::newRow("Esc") << 1 << "Sea"
                             << "esc" << false << "old"
                             << "new";
    }
    void replaceResult() {
        QFETCH(int, picked);
        QFETCH(QString, typed);
        QFETCH(QString, close);
        QFETCH(bool, ok);
        QFETCH(QString, oldKeyword);
        QFETCH(QString, newKeyword);
        WhenShown<TfmReplaceKeyword>([&](TfmReplaceKeyword& dialog) {
            if (picked >= 0)
                dialog.cbExistingKeywordList->setCurrentIndex(picked);
            QTest::keyClicks(dialog.edNewKeyword, typed);
            if (close == QLatin1String("enter"))
                QTest::keyClick(dialog.edNewKeyword, Qt::Key_Return);
            else if (close == QLatin1String("esc"))
                QTest::keyClick(dialog.edNewKeyword, Qt::Key_Escape);
            else
                QTest::mouseClick(close == QLatin1String("ok") ? dialog.btOK : dialog.btCancel,
                                  Qt::LeftButton);
        });
        const TZpStringList keywords{QStringLiteral("sky"), QStringLiteral("sea"), QStringLiteral("beach")};
        QString oldText = QStringLiteral("old");
        QString newText = QStringLiteral("new");
        // On success the entry function writes the picked keyword into oldText and the trimmed new
        // text into newText.
        QCOMPARE(ExecuteReplaceKeyword(keywords, oldText, newText, QString(), 2), ok);
        QCOMPARE(oldText, oldKeyword);
        QCOMPARE(newText, newKeyword);
    }

    // The list of keywords has the focus first; once its drop-down closes the new text's box has
    // it. Enter elsewhere than in that box does not close the window.
    void replaceFocusFollowsTheDropDown() {
        // At first nothing is picked (index -1) and Enter in the keyword list leaves the window
        // open; after its drop-down opens and closes, QTRY_COMPARE keeps processing events until
        // the focus has reached the new text's box.
        TfmReplaceKeyword dialog(TZpStringList{QStringLiteral("sea"), QStringLiteral("sky")}, QString(), 2);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(QApplication::focusWidget(), dialog.cbExistingKeywordList);
        QCOMPARE(dialog.cbExistingKeywordList->currentIndex(), -1);
        QTest::keyClick(dialog.cbExistingKeywordList, Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        dialog.cbExistingKeywordList->showPopup();
        dialog.cbExistingKeywordList->hidePopup();
        QTRY_COMPARE(QApplication::focusWidget(), dialog.edNewKeyword);
    }

private:
    std::unique_ptr<TUiTestEnvironment> fEnv;
};

// QTEST_MAIN supplies main, creating the application object and running every test slot of the
// class.
QTEST_MAIN(TestKeywordDialogs)
#include "tst_keyworddialogs.moc"
