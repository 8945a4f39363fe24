/*
 * Tests the cascade filter dialog, where each column of keyword lists narrows the files to those
 * carrying every keyword picked so far, and the next column offers the keywords those files still
 * carry. Each test gets a fresh scratch environment with four columns and auto-focus on, plus six
 * in-memory files whose paths only carry keywords. Open builds the dialog from the known keywords,
 * fFilter, the file set and an optional keyword tree, then waits until it is shown. The tests
 * click and type as a user would, then check the columns, the info line, the focus, the settings
 * that are kept and the filter the dialog writes back.
 */
#include "ui/UiTestSupport.h"

#include "catalogue/FileSet.h"
#include "catalogue/KeywordFilter.h"
#include "catalogue/KeywordTree.h"
#include "settings/Settings.h"
#include "ui/dialogs/CascadeFilter.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace {

// sea: f0 f1 f2 f3; sea+boat: f0 f1 f2; sea+boat+sky: f0 f1; whale only in f4; unicorn in no file.
const QList<QStringList> kFiles{
    {"sea", "boat", "sky"}, {"sea", "boat", "sky", "gull"},
    {"sea", "boat"},        {"Sea", "sky"},
    {"boat", "whale"},      {},
};
// Unicorn is carried by no file, so the first column lists every known keyword whether or not a
// file carries it.
const TZpStringList kKnown{"boat", "gull", "sea", "sky", "unicorn", "whale"};

QStringList Items(const QListWidget* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

// Clicks the keyword in column k as the user would.
void Pick(TfmCascadeFilter& dialog, int k, const QString& keyword) {
    // Narrowing is case-insensitive elsewhere (f3's "Sea" counts as sea), but the lookup here
    // needs the exact displayed text.
    QListWidget* lb = dialog.Cascade(k).LB;
    const QList<QListWidgetItem*> found = lb->findItems(keyword, Qt::MatchExactly);
    // A failed check returns from Pick only; the calling test goes on and is reported as failed.
    QVERIFY2(found.size() == 1, qPrintable(QStringLiteral("%1 in column %2").arg(keyword).arg(k)));
    // The item is scrolled into view so the click at its rectangle's centre lands on it.
    lb->scrollToItem(found.first());
    QTest::mouseClick(lb->viewport(), Qt::LeftButton, {}, lb->visualItemRect(found.first()).center());
    QVERIFY(found.first()->isSelected());
}

// Every column's entries, "|"-joined, columns ";"-joined.
QString Columns(const TfmCascadeFilter& dialog) {
    // Empty columns still add their separator: four columns with only the first filled end in
    // ";;;".
    QStringList columns;
    for (int i = 0; i < dialog.CascadeCount(); ++i)
        columns << Items(dialog.Cascade(i).LB).join(QLatin1Char('|'));
    return columns.join(QLatin1Char(';'));
}

} // namespace

class TestCascadeFilter : public QObject {
    Q_OBJECT
private slots:
    void init() {
        // A fresh environment per test keeps setting changes, such as the column count, from
        // reaching the next test.
        fEnv = std::make_unique<TUiTestEnvironment>();
        Settings().SetCascadeCount(4);
        Settings().SetAutoFocusNextCascade(true);
        fFiles = std::make_unique<TFileSet>();
        for (int i = 0; i < kFiles.size(); ++i)
            fFiles->Add(QStringLiteral("/photos/f%1.jpg").arg(i))->KeywordList = TZpStringList(kFiles[i]);
        fFilter = TKeywordFilter();
        // The tree and known-keyword pointers are cleared because branchesOfTheTree points them at
        // its own locals.
        fTree = nullptr;
        fKnown = nullptr;
    }
    void cleanup() {
        // The dialog goes first, before the file set it was built from and before the environment
        // frees the settings.
        fDialog.reset();
        fFiles.reset();
        fEnv.reset();
    }

    void opensWithFirstColumnFilled() {
        Open();
        QCOMPARE(fDialog->windowTitle(), QStringLiteral("Cascade Filter"));
        QCOMPARE(fDialog->CascadeCount(), 4);
        QCOMPARE(Columns(*fDialog), QStringLiteral("boat|gull|sea|sky|unicorn|whale;;;"));
        QCOMPARE(fDialog->lbInfo->text(), QStringLiteral("Keywords: [  ]"));
        QCOMPARE(fDialog->focusWidget(), fDialog->Cascade(0).Edit);
        QVERIFY(fDialog->cbAutoFocus->isChecked());
        // Equal shares of the width, side by side.
        const int w = fDialog->PanelMain->width() / 4;
        for (int i = 0; i < 4; ++i)
            QCOMPARE(fDialog->Cascade(i).CascadePanel->geometry(),
                     QRect(i * w, 0, w, fDialog->PanelMain->height()));
    }

    void picks_data() {
        QTest::addColumn<QStringList>("picks"); // "k:keyword", in order
        QTest::addColumn<QString>("info");
        QTest::addColumn<QString>("columns");
        QTest::addColumn<int>("focusColumn"); // the column whose filter text has the focus; 0: not checked
        const QString first = "boat|gull|sea|sky|unicorn|whale";
        // sea matches f0 to f3 (f3's "Sea" included); those files also carry boat, gull and sky,
        // while whale sits only in f4.
        QTest::newRow("one pick") << QStringList{"0:sea"} << "Keywords: [sea] = ( 4 files )"
                                  << first + ";boat|gull|sky;;" << 1;
        // sea and boat leave f0, f1 and f2, whose remaining keywords are gull and sky.
        QTest::newRow("two picks") << QStringList{"0:sea", "1:boat"}
                                   << "Keywords: [sea] + [boat] = ( 3 files )"
                                   << first + ";boat|gull|sky;gull|sky;" << 2;
        QTest::newRow("one matching file leaves the next column empty")
            << QStringList{"0:whale"} << "Keywords: [whale] = ( 1 file )" << first + ";;;" << 0;
        QTest::newRow("no matching file")
            << QStringList{"0:unicorn"} << "Keywords: [unicorn] = ( 0 files )" << first + ";;;" << 0;
        // All four picks leave f1 alone, and no column follows the last to be filled.
        QTest::newRow("pick in the last column updates the info only")
            << QStringList{"0:sea", "1:boat", "2:sky", "3:gull"}
            << "Keywords: [sea] + [boat] + [sky] + [gull] = ( 1 file )"
            << first + ";boat|gull|sky;gull|sky;gull" << 0;
        // boat matches f0, f1, f2 and f4, so column 1 offers gull, sea, sky and whale, and the
        // later columns are emptied.
        QTest::newRow("re-pick in the first column starts again")
            << QStringList{"0:sea", "1:boat", "2:sky", "0:boat"} << "Keywords: [boat] = ( 4 files )"
            << first + ";gull|sea|sky|whale;;" << 1;
        // Replacing boat with sky leaves f0, f1 and f3, whose other keywords are boat and gull.
        QTest::newRow("re-pick in the middle")
            << QStringList{"0:sea", "1:boat", "2:sky", "1:sky"} << "Keywords: [sea] + [sky] = ( 3 files )"
            << first + ";boat|gull|sky;boat|gull;" << 2;
    }
    void picks() {
        QFETCH(QStringList, picks);
        QFETCH(int, focusColumn);
        Open();
        for (const QString& pick : picks)
            Pick(*fDialog, pick.section(':', 0, 0).toInt(), pick.section(':', 1));
        QTEST(fDialog->lbInfo->text(), "info");
        QTEST(Columns(*fDialog), "columns");
        if (focusColumn > 0)
            QCOMPARE(fDialog->focusWidget(), fDialog->Cascade(focusColumn).Edit);
    }

    void typingInSecondColumnDropsItsPick() {
        Open();
        Pick(*fDialog, 0, "sea");
        Pick(*fDialog, 1, "boat");
        Pick(*fDialog, 2, "sky");
        // Typing "S" narrows column 1's list to sky, the only entry out of boat, gull and sky that
        // holds an s. It also drops that column's pick and every pick to its right.
        QTest::keyClicks(fDialog->Cascade(1).Edit, "S");
        QCOMPARE(Items(fDialog->Cascade(1).LB), QStringList{"sky"});
        QCOMPARE(fDialog->PickedKeywords(), QStringList{"sea"});
        QCOMPARE(fDialog->lbInfo->text(), QStringLiteral("Keywords: [sea] = ( 4 files )"));
        QVERIFY(Items(fDialog->Cascade(2).LB).isEmpty());
        QVERIFY(Items(fDialog->Cascade(3).LB).isEmpty());
        // The clear button brings the column's whole list back.
        QTest::mouseClick(fDialog->Cascade(1).ButtonClear, Qt::LeftButton);
        QCOMPARE(Items(fDialog->Cascade(1).LB), (QStringList{"boat", "gull", "sky"}));
        QCOMPARE(fDialog->focusWidget(), fDialog->Cascade(1).Edit);
    }

    void withoutAutoFocusTheNextFilterTextStays() {
        // Must be set before Open, since the checkbox takes its state from the settings when the
        // dialog is built.
        Settings().SetAutoFocusNextCascade(false);
        Open();
        QVERIFY(!fDialog->cbAutoFocus->isChecked());
        // Text typed before any pick stays and filters the list that the pick in column 0 fills:
        // boat, gull and sky leave gull.
        fDialog->Cascade(1).Edit->setText("g");
        Pick(*fDialog, 0, "sea");
        QCOMPARE(fDialog->Cascade(1).Edit->text(), QStringLiteral("g"));
        QCOMPARE(Items(fDialog->Cascade(1).LB), QStringList{"gull"});
        // With auto-focus off, the focus stays on the list that was clicked.
        QCOMPARE(fDialog->focusWidget(), fDialog->Cascade(0).LB);
        // Toggling the checkbox writes the setting at once, without OK.
        QTest::mouseClick(fDialog->cbAutoFocus, Qt::LeftButton);
        QVERIFY(Settings().AutoFocusNextCascade());
    }

    void restoresTheChain_data() {
        QTest::addColumn<int>("cascades");
        QTest::addColumn<QStringList>("chain");
        QTest::addColumn<QStringList>("restored");
        QTest::addColumn<QString>("info");
        // "SEA" is found case-insensitively and comes back in its known spelling; sea, boat and
        // sky leave f0 and f1.
        QTest::newRow("three of three")
            << 4 << QStringList{"SEA", "boat", "sky"} << QStringList{"sea", "boat", "sky"}
            << "Keywords: [sea] + [boat] + [sky] = ( 2 files )";
        // The chain is cut to the number of columns.
        QTest::newRow("three with two columns")
            << 2 << QStringList{"sea", "boat", "sky"} << QStringList{"sea", "boat"}
            << "Keywords: [sea] + [boat] = ( 3 files )";
        // No file carrying sea carries whale, so restoring stops after sea.
        QTest::newRow("stops where a keyword no longer goes with the others")
            << 4 << QStringList{"sea", "whale", "boat"} << QStringList{"sea"}
            << "Keywords: [sea] = ( 4 files )";
        QTest::newRow("first keyword unknown")
            << 4 << QStringList{"kite", "sea"} << QStringList{} << "Keywords: [  ]";
    }
    void restoresTheChain() {
        QFETCH(int, cascades);
        QFETCH(QStringList, chain);
        QFETCH(QStringList, restored);
        Settings().SetCascadeCount(cascades);
        // The chain is placed both in ContainAll and in ContainCascade, in chain order.
        fFilter.ContainAll.AddStrings(chain);
        fFilter.ContainCascade = chain;
        Open();
        QCOMPARE(fDialog->PickedKeywords(), restored);
        QTEST(fDialog->lbInfo->text(), "info");
        QCOMPARE(fDialog->focusWidget(), fDialog->Cascade(0).Edit);
        TKeywordFilter out;
        // ContainNone and UseCount are set before WriteResult; the checks below show that the
        // result clears them.
        out.ContainNone = {"gull"};
        out.UseCount = true;
        fDialog->WriteResult(out);
        QCOMPARE(out.ContainCascade, restored);
        // ContainAll keeps its own order, so both sides are compared after TZpStringList orders
        // them.
        QCOMPARE(out.ContainAll.ToStringList(), TZpStringList(restored).ToStringList());
        QVERIFY(out.ContainNone.IsEmpty());
        QVERIFY(!out.UseCount);
    }

    void addAndRemoveCascadeWithinBoundsAndRemembered() {
        Open();
        // Eight clicks from four would reach twelve, but the count stops at ten and the add button
        // is disabled.
        for (int i = 0; i < 8; ++i)
            QTest::mouseClick(fDialog->btAddCascade, Qt::LeftButton);
        QCOMPARE(fDialog->CascadeCount(), 10);
        QVERIFY(!fDialog->btAddCascade->isEnabled());
        QCOMPARE(Settings().CascadeCount(), 10);
        // A direct call at the maximum changes nothing.
        fDialog->AddCascade();
        QCOMPARE(fDialog->CascadeCount(), 10);
        QCOMPARE(fDialog->Cascade(9).LB->objectName(), QStringLiteral("LB9"));

        Pick(*fDialog, 0, "sea");
        Pick(*fDialog, 1, "boat");
        // Nine clicks from ten would reach one, but the count stops at two; the picks in the two
        // columns left are kept.
        for (int i = 0; i < 9; ++i)
            QTest::mouseClick(fDialog->btRemoveCascade, Qt::LeftButton);
        QCOMPARE(fDialog->CascadeCount(), 2);
        QVERIFY(!fDialog->btRemoveCascade->isEnabled());
        QVERIFY(fDialog->btAddCascade->isEnabled());
        QCOMPARE(Settings().CascadeCount(), 2);
        QCOMPARE(fDialog->lbInfo->text(), QStringLiteral("Keywords: [sea] + [boat] = ( 3 files )"));
        QCOMPARE(fDialog->Cascade(1).CascadePanel->width(), fDialog->PanelMain->width() / 2);
        fDialog->reject();

        // The next opening starts with the count reached, although the dialog was cancelled.
        Open();
        QCOMPARE(fDialog->CascadeCount(), 2);
    }

    void okAndCancelThroughTheEntryFunction_data() {
        QTest::addColumn<QStringList>("picks");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("cascade");
        QTest::addColumn<QStringList>("all");
        QTest::newRow("two picks, OK")
            << QStringList{"sea", "sky"} << true << QStringList{"sea", "sky"} << QStringList{"sea", "sky"};
        QTest::newRow("nothing picked, OK: empty filter")
            << QStringList{} << true << QStringList{} << QStringList{};
        QTest::newRow("Esc keeps the filter")
            << QStringList{"boat"} << false << QStringList{"sky", "sea"} << QStringList{"sea", "sky"};
    }
    void okAndCancelThroughTheEntryFunction() {
        QFETCH(QStringList, picks);
        QFETCH(bool, ok);
        fFilter.ContainAll = {"sea", "sky"};
        fFilter.ContainCascade = {"sky", "sea"};
        fFilter.ContainSome = {"whale"};
        // ExecuteCascadeFilter blocks in the dialog's modal loop, so the steps run from a zero
        // timer that fires once that loop is running.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<TfmCascadeFilter*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // The restored chain is replaced by the picks.
            QCOMPARE(dialog->PickedKeywords(), (QStringList{"sky", "sea"}));
            for (int i = 0; i < picks.size(); ++i)
                Pick(*dialog, i, picks[i]);
            if (picks.isEmpty())
                dialog->FilterCascade(0, QStringLiteral("a"));
            // Enter means nothing here.
            QTest::keyClick(dialog->Cascade(0).LB, Qt::Key_Return);
            QVERIFY(dialog->isVisible());
            if (ok)
                QTest::mouseClick(dialog->btOK, Qt::LeftButton);
            else
                QTest::keyClick(dialog->Cascade(0).Edit, Qt::Key_Escape);
        });
        // The result is true for OK and false for Esc; Esc leaves fFilter as it was, ContainSome
        // included.
        QCOMPARE(ExecuteCascadeFilter(kKnown, fFilter, *fFiles), ok);
        QTEST(fFilter.ContainCascade, "cascade");
        QTEST(fFilter.ContainAll.ToStringList(), "all");
        QCOMPARE(fFilter.ContainSome.IsEmpty(), ok);
        if (ok && picks.isEmpty())
            QVERIFY(fFilter.IsFilterEmpty());
    }

    void branchesOfTheTree_data() {
        QTest::addColumn<QStringList>("picks");
        QTest::addColumn<QString>("info");
        QTest::addColumn<QString>("next"); // the columns right of the first
        QTest::addColumn<QStringList>("files");
        // Places reaches img01 (Paris) and img02 (Lyon); Texas is offered because its child Paris
        // is a keyword img01 carries.
        QTest::newRow("a branch offers its children that the photos carry")
            << QStringList{"0:Places"} << "Keywords: [Places] = ( 2 files )"
            << "France|Texas;;" << QStringList{"img01.jpg", "img02.jpg"};
        QTest::newRow("a child branch narrows it")
            << QStringList{"0:Places", "1:France"} << "Keywords: [Places] > [France] = ( 2 files )"
            << "France|Texas;Lyon|Paris;" << QStringList{"img01.jpg", "img02.jpg"};
        // Texas holds only Paris, which only img01 carries.
        QTest::newRow("a child the same keyword as elsewhere")
            << QStringList{"0:Places", "1:Texas"} << "Keywords: [Places] > [Texas] = ( 1 file )"
            << "France|Texas;;" << QStringList{"img01.jpg"};
        QTest::newRow("down to a keyword") << QStringList{"0:Places", "1:France", "2:Lyon"}
                                           << "Keywords: [Places] > [France] > [Lyon] = ( 1 file )"
                                           << "France|Texas;Lyon|Paris;" << QStringList{"img02.jpg"};
        // Birds matches img04 through itself and img03 through its child Eagle; Fish is carried by
        // no photo.
        QTest::newRow("a grouping is a branch too; an uncarried child is not offered")
            << QStringList{"0:Animals", "1:Birds"} << "Keywords: [Animals] > [Birds] = ( 2 files )"
            << "Birds;Eagle;" << QStringList{"img03.jpg", "img04.jpg"};
        // Paris has no children, so it is joined with "+" as a plain keyword; the sea photos img01
        // to img03 carry Eagle, Lyon and Paris.
        QTest::newRow("a keyword, then a keyword of the tree that has no children")
            << QStringList{"0:sea", "1:Paris"} << "Keywords: [sea] + [Paris] = ( 1 file )"
            << "Eagle|Lyon|Paris;;" << QStringList{"img01.jpg"};
    }
    void branchesOfTheTree() {
        QFETCH(QStringList, picks);
        const QString folder = fEnv->MakePhotoFolder(QStringLiteral("Photos"), 5);
        // img05 stays untagged and so matches no row.
        QVERIFY(TagPhotos(folder, {{"img01.jpg", {"Paris", "sea"}},
                                   {"img02.jpg", {"Lyon", "sea"}},
                                   {"img03.jpg", {"Eagle", "sea"}},
                                   {"img04.jpg", {"Birds"}}}));
        fFiles = ReadPhotoFolder(folder);
        TKeywordTree tree;
        QVERIFY(DecodeLightroomKeywords("Places\n\tFrance\n\t\tParis\n\t\tLyon\n\tTexas\n\t\tParis\n[Animals]"
                                        "\n\tBirds\n\t\tEagle\n\tFish\n",
                                        tree));
        // sea is not in the tree, so it is added to the known keywords by hand.
        TZpStringList known = tree.WrittenKeywords();
        known.Add(QStringLiteral("sea"));
        // Both point at locals of this test; init clears them before the next test.
        fTree = &tree;
        fKnown = &known;
        Open();
        // The tree's groupings with children stand beside the keywords.
        const QString first = "Animals|Birds|Eagle|Fish|France|Lyon|Paris|Places|sea|Texas;";
        QCOMPARE(Columns(*fDialog), first + ";;");
        for (const QString& pick : picks)
            Pick(*fDialog, pick.section(':', 0, 0).toInt(), pick.section(':', 1));
        QTEST(fDialog->lbInfo->text(), "info");
        QFETCH(QString, next);
        QCOMPARE(Columns(*fDialog), first + next);

        TKeywordFilter out;
        fDialog->WriteResult(out);
        QStringList names;
        // The written filter, applied to the files, must select the photos counted in the info
        // line, in folder order.
        fFiles->ApplyFilter(out);
        for (int i = 0; i < fFiles->CountFiltered(); ++i)
            names << QFileInfo(fFiles->GetFilesFiltered(i)->JpgFullName).fileName();
        QTEST(names, "files");

        // The chain comes back when the dialog opens again.
        QStringList chain;
        for (const QString& pick : picks)
            chain << pick.section(':', 1);
        QCOMPARE(out.ContainCascade, chain);
        // Reopening with the written filter must bring back the same picks, info line and columns.
        fFilter = out;
        Open();
        QCOMPARE(fDialog->PickedKeywords(), chain);
        QTEST(fDialog->lbInfo->text(), "info");
        QCOMPARE(Columns(*fDialog), first + next);
    }

private:
    void Open() {
        fDialog =
            std::make_unique<TfmCascadeFilter>(fKnown ? *fKnown : kKnown, fFilter, *fFiles, nullptr, fTree);
        fDialog->show();
        // Waits until the dialog is on screen, so clicks and geometry checks work on real widgets.
        QVERIFY(QTest::qWaitForWindowExposed(fDialog.get()));
    }

    std::unique_ptr<TUiTestEnvironment> fEnv;
    std::unique_ptr<TFileSet> fFiles;
    // Not owned; points at locals of branchesOfTheTree while it runs, otherwise nullptr.
    const TKeywordTree* fTree = nullptr;
    const TZpStringList* fKnown = nullptr;
    TKeywordFilter fFilter;
    std::unique_ptr<TfmCascadeFilter> fDialog;
};

QTEST_MAIN(TestCascadeFilter)
#include "tst_cascadefilter.moc"
