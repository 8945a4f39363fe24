#include "UiTestSupport.h"

#include "catalogue/FileSet.h"
#include "settings/Settings.h"
#include "ui/KeywordListBox.h"
#include "ui/MainWindow.h"
#include "ui/ThumbGrid.h"
#include "ui/dialogs/Preview.h"
#include "ui/dialogs/ReplaceKeyword.h"
#include "ui/dialogs/SelectFromFile.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// The keywords ExifTool reads from a file, sorted as the program sorts them.
QStringList KeywordsInFile(const QString& path) {
    QProcess exiftool;
    exiftool.start(QStringLiteral("exiftool"),
                   {QStringLiteral("-s3"), QStringLiteral("-sep"), QStringLiteral("*|*"),
                    QStringLiteral("-charset"), QStringLiteral("iptc=UTF8"), QStringLiteral("-IPTC:Keywords"),
                    path});
    exiftool.waitForFinished(30000);
    const QString out = QString::fromUtf8(exiftool.readAllStandardOutput()).trimmed();
    return out.isEmpty() ? QStringList() : TZpStringList(out.split(QStringLiteral("*|*"))).ToStringList();
}

void SelectPositions(TfmMain& window, const QList<int>& positions) {
    window.FileSet().ClearSelection();
    for (int p : positions)
        window.FileSet().GetFilesFiltered(p)->Selected = true;
}

void SelectListEntries(QListWidget* list, const QStringList& entries) {
    list->clearSelection();
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setSelected(entries.contains(list->item(i)->text()));
}

QStringList ListTexts(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Drops keywords onto the grid at a position of the filtered view (-1: an empty cell).
void DropOnGrid(TfmMain& window, const QStringList& keywords, int position) {
    TThumbGrid* grid = window.DrawGrid;
    // Without a position, a point below the last row, where there is no cell.
    const QPoint at =
        position < 0 ? grid->viewport()->rect().bottomLeft() + QPoint(10, -10)
                     : grid->CellRect(grid->ColOfPosition(position), grid->RowOfPosition(position)).center();
    QMimeData data;
    data.setData(QStringLiteral("application/x-zephlo-keywords"), keywords.join(QLatin1Char('\n')).toUtf8());
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid->viewport(), &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid->viewport(), &drop);
}

// Gives the selected files keywords the way a user does: paste with the grid focused.
void PasteIntoSelected(TfmMain& window, const QStringList& keywords) {
    QApplication::clipboard()->setText(keywords.join(QStringLiteral("\r\n")));
    window.DrawGrid->setFocus();
    window.aPasteKeywords->trigger();
}

} // namespace

class TestTagging : public QObject {
    Q_OBJECT
private slots:
    void init() {
        fEnv = std::make_unique<TUiTestEnvironment>();
        fFolder = fEnv->MakePhotoFolder(QStringLiteral("Photos"), 6);
        fWindow = std::make_unique<TfmMain>();
        fWindow->resize(1400, 1000);
        fWindow->show();
        fWindow->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(fWindow.get()));
        fWindow->OpenFolder(fFolder, false);
    }
    void cleanup() {
        fWindow.reset();
        fEnv.reset();
    }

    void copyTakesTheFocusedList() {
        fWindow->GlobalKeywordList() = TZpStringList{"beach", "Sea", "sky"};
        fWindow->FillKeywordListBox();
        fWindow->ListBoxKeywords->setFocus();
        SelectListEntries(fWindow->ListBoxKeywords, {"sky", "Sea"});
        fWindow->aCopyKeywords->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Sea\r\nsky\r\n"));
        // Without a focused list the selected files give the keywords; none selected gives nothing.
        fWindow->DrawGrid->setFocus();
        fWindow->FileSet().ClearSelection();
        fWindow->aCopyKeywords->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QString());
    }

    void pasteIntoTheVocabularyAddsNewEntriesOnly() {
        fWindow->GlobalKeywordList() = TZpStringList{"a"};
        fWindow->FillKeywordListBox();
        // Blanks around a pasted keyword are dropped, and so is a blank line.
        QApplication::clipboard()->setText(QStringLiteral("b\r\nA\na\n  c \t\n \r\n"));
        fWindow->ListBoxKeywords->setFocus();
        fWindow->aPasteKeywords->trigger();
        QCOMPARE(fWindow->GlobalKeywordList().ToStringList(), (QStringList{"a", "b", "c"}));
        QCOMPARE(ListTexts(fWindow->ListBoxKeywords), (QStringList{"a", "b", "c"}));
        QCOMPARE(fWindow->StatusPanelKeywords->text(), QStringLiteral("Keywords: 3"));
    }

    void shortcutsActFromTheFilterBox() {
        fWindow->FileSet().GetFilesFiltered(1)->KeywordList = TZpStringList{"sea", "boat"};
        SelectPositions(*fWindow, {1});
        fWindow->edFilter->setFocus();
        QApplication::clipboard()->clear();
        QTest::keyClick(fWindow->edFilter, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("boat\r\nsea\r\n"));
    }

    void recentListKeepsTheBestScores() {
        Settings().SetRecentCount(2);
        fWindow->AddToRecentList(TZpStringList{"a", "b"});
        QCOMPARE(ListTexts(fWindow->ListBoxRecent), (QStringList{"a", "b"}));
        fWindow->AddToRecentList(TZpStringList{"c"});
        const QStringList afterC = ListTexts(fWindow->ListBoxRecent);
        QCOMPARE(afterC.size(), 2);
        QVERIFY(afterC.contains("c"));
        // A keyword dropped again gains one point and stays ahead of a newcomer of equal score.
        Settings().SetRecentCount(15);
        fWindow->ListBoxRecent->clear();
        for (int i = 0; i < 3; ++i)
            fWindow->AddToRecentList(TZpStringList{"x", "y"});
        fWindow->AddToRecentList(TZpStringList{"z"});
        QCOMPARE(ListTexts(fWindow->ListBoxRecent), (QStringList{"x", "y", "z"}));
        QCOMPARE(fWindow->ListBoxRecent->item(0)->data(Qt::UserRole + 1).toInt(), 3);
        QCOMPARE(fWindow->ListBoxRecent->item(2)->data(Qt::UserRole + 1).toInt(), 4);
        Settings().SetRecentCount(0);
        fWindow->AddToRecentList(TZpStringList{"w"});
        QCOMPARE(fWindow->ListBoxRecent->count(), 0);
    }

    void filterCommandsChangeTheFilesCount() {
        fWindow->FileSet().GetFilesFiltered(0)->KeywordList = TZpStringList{"Sea"};
        fWindow->FileSet().GetFilesFiltered(3)->KeywordList = TZpStringList{"sky"};
        fWindow->FileSet().GetFilesFiltered(4)->KeywordList = TZpStringList{"boat"};
        fWindow->aRefreshKeywordsFromImages->trigger();
        // Nothing selected: Filter Only Selected changes nothing.
        fWindow->aFilterBySelected->trigger();
        QCOMPARE(fWindow->StatusPanelFiles->text(), QStringLiteral("Files: 6"));
        SelectPositions(*fWindow, {1, 2, 5});
        fWindow->btFilterBySelected->click();
        QCOMPARE(fWindow->StatusPanelFiles->text(), QStringLiteral("Files: 3"));
        fWindow->aClearFilter->trigger();
        QCOMPARE(fWindow->StatusPanelFiles->text(), QStringLiteral("Files: 6"));
        SelectListEntries(fWindow->ListBoxKeywords, {"Sea", "sky"});
        QTest::keyClick(fWindow->ListBoxKeywords, Qt::Key_F3);
        QCOMPARE(fWindow->StatusPanelFiles->text(), QStringLiteral("Files: 2"));
        fWindow->aClearFilter->trigger();
        fWindow->aRefreshFilter->trigger();
        QCOMPARE(fWindow->StatusPanelFiles->text(), QStringLiteral("Files: 2"));
    }

    void filterBoxNarrowsTheVocabulary() {
        fWindow->GlobalKeywordList() = TZpStringList{"beach", "Sea", "Sky"};
        fWindow->FillKeywordListBox();
        QTest::keyClicks(fWindow->edFilter, QStringLiteral("ea"));
        QCOMPARE(ListTexts(fWindow->ListBoxKeywords), (QStringList{"beach", "Sea"}));
        QCOMPARE(fWindow->StatusPanelKeywords->text(), QStringLiteral("Keywords: 2"));
        QTest::keyClick(fWindow->edFilter, Qt::Key_Escape);
        QCOMPARE(fWindow->edFilter->text(), QString());
        QCOMPARE(fWindow->ListBoxKeywords->count(), 3);
    }

    void dropsGoToTheRightFiles_data() {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("dropAt");
        QTest::addColumn<QList<int>>("tagged");
        QTest::newRow("onto one file, nothing selected") << QList<int>{} << 2 << QList<int>{2};
        QTest::newRow("onto another file, one selected") << QList<int>{1} << 4 << QList<int>{4};
        QTest::newRow("onto an unselected file, three selected")
            << QList<int>{0, 1, 3} << 5 << QList<int>{0, 1, 3};
        QTest::newRow("onto an empty cell, one selected") << QList<int>{3} << -1 << QList<int>{3};
    }
    void dropsGoToTheRightFiles() {
        QFETCH(QList<int>, selected);
        QFETCH(int, dropAt);
        QFETCH(QList<int>, tagged);
        SelectPositions(*fWindow, selected);
        DropOnGrid(*fWindow, {"Sea", "Ünïcode 日本"}, dropAt);
        QCOMPARE(fWindow->LastDragDropKeywordList.ToStringList(), (QStringList{"Sea", "Ünïcode 日本"}));
        QVERIFY(fWindow->ListBoxRecent->count() == 2);
        TFileSet& files = fWindow->FileSet();
        for (int p = 0; p < files.CountFiltered(); ++p) {
            const QStringList expected =
                tagged.contains(p) ? QStringList{"Sea", "Ünïcode 日本"} : QStringList{};
            QCOMPARE(files.GetFilesFiltered(p)->KeywordList.ToStringList(), expected);
        }
        // What the window shows is in the files.
        fWindow->OpenFolder(fFolder, false);
        for (int p = 0; p < files.CountFiltered(); ++p)
            QCOMPARE(KeywordsInFile(files.GetFilesFiltered(p)->JpgFullName),
                     files.GetFilesFiltered(p)->KeywordList.ToStringList());
    }

    void replaceRespellsInFilesAndVocabulary() {
        TFileSet& files = fWindow->FileSet();
        SelectPositions(*fWindow, {0, 2});
        PasteIntoSelected(*fWindow, {"sea", "boat"});
        fWindow->aRefreshKeywordsFromImages->trigger();
        QCOMPARE(ListTexts(fWindow->ListBoxKeywords), (QStringList{"boat", "sea"}));
        bool dialogSeen = false;
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<TfmReplaceKeyword*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialogSeen = true;
            dialog->cbExistingKeywordList->setCurrentIndex(dialog->cbExistingKeywordList->findText("sea"));
            dialog->edNewKeyword->setText(QStringLiteral("Sea"));
            QTest::mouseClick(dialog->btOK, Qt::LeftButton);
        });
        QTest::keyClick(fWindow->DrawGrid, Qt::Key_R, Qt::ControlModifier);
        QVERIFY(dialogSeen);
        // The vocabulary holds the new spelling once.
        QCOMPARE(ListTexts(fWindow->ListBoxKeywords), (QStringList{"boat", "Sea"}));
        QCOMPARE(fWindow->GlobalKeywordList().ToStringList(), (QStringList{"boat", "Sea"}));
        fWindow->OpenFolder(fFolder, false);
        for (int p = 0; p < files.CountFiltered(); ++p) {
            const QStringList expected = (p == 0 || p == 2) ? QStringList{"boat", "Sea"} : QStringList{};
            QCOMPARE(files.GetFilesFiltered(p)->KeywordList.ToStringList(), expected);
            QCOMPARE(KeywordsInFile(files.GetFilesFiltered(p)->JpgFullName), expected);
        }
    }

    void deletingAsksAsTheSettingsSay_data() {
        QTest::addColumn<int>("policy");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("always, one file, yes") << 1 << QList<int>{1} << true << "Delete keywords?" << true;
        QTest::newRow("always, three files, no")
            << 1 << QList<int>{1, 3, 4} << false << "Delete keywords from 3 files?" << false;
        QTest::newRow("never, three files") << 2 << QList<int>{1, 3, 4} << false << QString() << true;
        QTest::newRow("more than one, one file") << 3 << QList<int>{3} << false << QString() << true;
        QTest::newRow("more than one, two files, yes")
            << 3 << QList<int>{1, 4} << true << "Delete keywords from 2 files?" << true;
        QTest::newRow("more than one, two files, no")
            << 3 << QList<int>{1, 4} << false << "Delete keywords from 2 files?" << false;
    }
    void deletingAsksAsTheSettingsSay() {
        QFETCH(int, policy);
        QFETCH(QList<int>, selected);
        QFETCH(bool, answer);
        QFETCH(QString, question);
        QFETCH(bool, deleted);
        TFileSet& files = fWindow->FileSet();
        SelectPositions(*fWindow, selected);
        PasteIntoSelected(*fWindow, {"sea", "boat"});
        Settings().SetConfirmKeywordDel(policy);
        fEnv->UI.Questions.clear();
        fEnv->UI.Answer = answer;
        fWindow->aDeleteAllKeyWords->trigger();
        QCOMPARE(fEnv->UI.Questions, question.isEmpty() ? QStringList() : QStringList{question});
        fWindow->OpenFolder(fFolder, false);
        for (int p : selected) {
            const QStringList expected = deleted ? QStringList{} : QStringList{"boat", "sea"};
            QCOMPARE(files.GetFilesFiltered(p)->KeywordList.ToStringList(), expected);
            QCOMPARE(KeywordsInFile(files.GetFilesFiltered(p)->JpgFullName), expected);
        }
    }

    void f2TogglesThePopupOverOneTaggedFile() {
        TFileSet& files = fWindow->FileSet();
        files.GetFilesFiltered(1)->KeywordList = TZpStringList{"sea", "boat"};
        // Two selected files, or one without keywords: nothing opens.
        SelectPositions(*fWindow, {1, 2});
        QTest::keyClick(fWindow->DrawGrid, Qt::Key_F2);
        QVERIFY(!IsSelectFromFileVisible());
        SelectPositions(*fWindow, {2});
        QTest::keyClick(fWindow->DrawGrid, Qt::Key_F2);
        QVERIFY(!IsSelectFromFileVisible());
        SelectPositions(*fWindow, {1});
        QTest::keyClick(fWindow->DrawGrid, Qt::Key_F2);
        QVERIFY(IsSelectFromFileVisible());
        // The popup lies over the file's cell.
        TThumbGrid* grid = fWindow->DrawGrid;
        const QRect cell = grid->CellRect(grid->ColOfPosition(1), grid->RowOfPosition(1));
        QCOMPARE(fmSelectFromFile()->geometry().topLeft(), grid->viewport()->mapToGlobal(cell.topLeft()));
        // F2 pressed while the popup is the active window closes it.
        QTest::keyClick(fmSelectFromFile(), Qt::Key_F2);
        QVERIFY(!IsSelectFromFileVisible());
    }

    void previewLeavesTheLastShownFileSelected() {
        TFileSet& files = fWindow->FileSet();
        SelectPositions(*fWindow, {0, 1, 2});
        fWindow->DrawGrid->MoveCurrentCellTo(1);
        int shownFirst = -1;
        QTimer::singleShot(0, this, [&] {
            auto* view = qobject_cast<TfmView*>(QApplication::activeModalWidget());
            QVERIFY(view);
            shownFirst = view->CurrentIndex();
            QTest::keyClick(view, Qt::Key_Right);
            QTest::keyClick(view, Qt::Key_Right);
            QTest::keyClick(view, Qt::Key_Right);
            QTest::keyClick(view, Qt::Key_Escape);
        });
        QTest::keyClick(fWindow->DrawGrid, Qt::Key_Return);
        QCOMPARE(shownFirst, 1);
        for (int p = 0; p < files.CountFiltered(); ++p)
            QCOMPARE(files.GetFilesFiltered(p)->Selected, p == 4);
        TThumbGrid* grid = fWindow->DrawGrid;
        QCOMPARE(grid->Row() * grid->ColCount() + grid->Col(), 4);
    }

private:
    std::unique_ptr<TUiTestEnvironment> fEnv;
    std::unique_ptr<TfmMain> fWindow;
    QString fFolder;
};

QTEST_MAIN(TestTagging)
#include "tst_tagging.moc"
