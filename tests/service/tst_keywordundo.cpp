#include "catalogue/FileSet.h"
#include "exiftool/ExifToolRunner.h"
#include "exiftool/ExifToolTestEnv.h"
#include "exiftool/WriteKeywords.h"
#include "service/FileSetService.h"
#include "service/KeywordUndo.h"
#include "service/WriteLedger.h"
#include "support/ChildProcess.h"
#include "support/JobWait.h"
#include "support/RecordingUI.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(TKeywordOperation)

namespace {

// A file set over the paths, read from the files, all shown and selected.
std::unique_ptr<TFileSetService> MakeSet(const QString& program, const QStringList& paths) {
    auto service = std::make_unique<TFileSetService>(program);
    TFileSet& set = service->FileSet();
    for (const QString& p : paths)
        set.Add(p);
    set.ClearFilter();
    AwaitJob(service->PopulateKeywords());
    set.SelectAll();
    return service;
}

TKeywordWriteSettings WriteSettings(const TExifToolTestEnv& env) {
    return {false, 2, env.Args()};
}

void Settle() {
    QVERIFY(AwaitExifToolIdle());
    QCoreApplication::processEvents();
}

// Every spelling each file holds, in path order, each list sorted: read by ExifTool itself.
QList<QStringList> Held(const TExifToolTestEnv& env, const QStringList& paths) {
    const auto tags = env.Tags(paths);
    QList<QStringList> held;
    for (const QString& p : paths)
        held << Sorted(tags.value(p).Keywords);
    return held;
}

// What the records show, as Held gives it.
QList<QStringList> Shown(TFileSetService& service) {
    QList<QStringList> shown;
    for (TFileInfo* FI : service.FileSet().FilesAll())
        shown << Sorted(FI->FileKeywords);
    return shown;
}

// Another program adds a keyword to the file.
void OtherProgramAdds(const QString& path, const QString& keyword) {
    TChildProcess p;
    p.start(FindExifTool(),
            {"-q", "-overwrite_original", "-charset", "IPTC=utf8", "-keywords+=" + keyword, path});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
}

} // namespace

class TestKeywordUndo : public QObject {
    Q_OBJECT
private slots:
    // Each operation is taken back and made again, in files holding spellings that differ only in case
    // or width and in a Latin-1 file; a change of more than 16 files goes through the parallel runs.
    void undoAndRedoEachOperation_data() {
        QTest::addColumn<TKeywordOperation>("ko");
        QTest::addColumn<QStringList>("change");
        QTest::addColumn<int>("copies");
        QTest::newRow("add") << TKeywordOperation::koAddAppend << QStringList{"sea", "Paris"} << 1;
        QTest::newRow("add, parallel") << TKeywordOperation::koAddAppend << QStringList{"sea"} << 7;
        QTest::newRow("override") << TKeywordOperation::koAddOverride << QStringList{"sea", "sky"} << 1;
        QTest::newRow("delete some") << TKeywordOperation::koDeleteSome << QStringList{"paris", "ABC"} << 1;
        QTest::newRow("delete all") << TKeywordOperation::koDeleteAll << QStringList{} << 1;
        QTest::newRow("replace") << TKeywordOperation::koReplace << QStringList{"paris", "Rome"} << 1;
        QTest::newRow("replace spelling")
            << TKeywordOperation::koReplace << QStringList{"paris", "PARIS"} << 1;
    }
    void undoAndRedoEachOperation() {
        QFETCH(TKeywordOperation, ko);
        QFETCH(QStringList, change);
        QFETCH(int, copies);
        TExifToolTestEnv env;
        QVERIFY(env.HasExifTool());
        TRecordingUI ui;
        QStringList paths;
        for (int i = 0; i < copies; ++i)
            for (const char* fixture : {"nocharset.jpg", "keyword-pairs.jpg", "latin1.jpg"})
                paths << env.Copy(fixture, QStringLiteral("%1-%2").arg(i).arg(QString::fromLatin1(fixture)));
        auto service = MakeSet(env.Program(), paths);
        const QList<QStringList> before = Held(env, paths); // as ExifTool reads them
        const QList<QStringList> shownBefore = Shown(*service);

        QVERIFY(AwaitJob(service->ChangeKeywordsInFiles(change, ko, WriteSettings(env))));
        const QList<QStringList> shownAfter = Shown(*service);
        QVERIFY(shownAfter != shownBefore);
        // Undone at once: the undo waits for the change's own write.
        QVERIFY(Ran(service->UndoKeywordChange(WriteSettings(env))));
        QCOMPARE(Shown(*service), shownBefore);
        Settle();
        QCOMPARE(Held(env, paths), before);
        QCOMPARE(Shown(*MakeSet(env.Program(), paths)), shownBefore);
        QVERIFY(!service->KeywordUndo().CanUndo());

        QVERIFY(Ran(service->RedoKeywordChange(WriteSettings(env))));
        Settle();
        QCOMPARE(Shown(*service), shownAfter);
        QCOMPARE(Shown(*MakeSet(env.Program(), paths)), shownAfter); // read back from the files

        QVERIFY(Ran(service->UndoKeywordChange(WriteSettings(env))));
        Settle();
        QCOMPARE(Held(env, paths), before);
        QVERIFY(!service->UndoKeywordChange(WriteSettings(env))); // nothing left
        QVERIFY(ui.Told().isEmpty());
    }

    // A file another program changed after our write is left as it is and named; the others are undone,
    // and a redo makes the change again only where the undo took it back.
    void undoLeavesFilesChangedElsewhere() {
        TExifToolTestEnv env;
        TRecordingUI ui;
        const QStringList paths{env.Copy("nocharset.jpg", "a.jpg"), env.Copy("plain.jpg", "b.jpg"),
                                env.Copy("latin1.jpg", "c.jpg")};
        auto service = MakeSet(env.Program(), paths);
        const QList<QStringList> before = Held(env, paths);
        QVERIFY(AwaitJob(
            service->ChangeKeywordsInFiles({"sea"}, TKeywordOperation::koAddAppend, WriteSettings(env))));
        QCOMPARE(service->KeywordUndo().UndoName(), QStringLiteral("add \"sea\" (3 photos)"));
        Settle();
        const QList<QStringList> after = Held(env, paths);
        OtherProgramAdds(paths[1], "boat");

        QVERIFY(Ran(service->UndoKeywordChange(WriteSettings(env))));
        Settle();
        const QList<QStringList> undone = Held(env, paths);
        QCOMPARE(undone[0], before[0]);
        QCOMPARE(undone[1], (QStringList{"boat", "sea"}));
        QCOMPARE(undone[2], before[2]);
        QCOMPARE(ui.Told().size(), 1);
        const QString told = ui.Told().front();
        QVERIFY2(told.contains(paths[1]) && !told.contains(paths[0]) && !told.contains(paths[2]),
                 qPrintable(told));
        QVERIFY2(told.contains("Undo add \"sea\" (3 photos)"), qPrintable(told));

        QCOMPARE(service->KeywordUndo().RedoName(), QStringLiteral("add \"sea\" (3 photos)"));
        QVERIFY(Ran(service->RedoKeywordChange(WriteSettings(env))));
        Settle();
        const QList<QStringList> redone = Held(env, paths);
        QCOMPARE(redone[0], after[0]);
        QCOMPARE(redone[1], (QStringList{"boat", "sea"}));
        QCOMPARE(redone[2], after[2]);
        QCOMPARE(ui.Told().size(), 1);

        // A new change after an undo leaves nothing to redo.
        QVERIFY(Ran(service->UndoKeywordChange(WriteSettings(env))));
        QVERIFY(service->KeywordUndo().CanRedo());
        QVERIFY(AwaitJob(
            service->ChangeKeywordsInFiles({"sky"}, TKeywordOperation::koAddAppend, WriteSettings(env))));
        QVERIFY(!service->KeywordUndo().CanRedo());
        QCOMPARE(service->KeywordUndo().UndoName(), QStringLiteral("add \"sky\" (3 photos)"));
        Settle();
    }

    // An undo of many files is planned over several turns; a folder opened meanwhile ends it unwritten,
    // and the change stays in the history to be undone later.
    void stepEndedByAFolderOpenedStaysInTheHistory() {
        TExifToolTestEnv env;
        TRecordingUI ui;
        QStringList paths;
        for (int i = 0; i < 150; ++i)
            paths << env.Copy("plain.jpg", QStringLiteral("p%1.jpg").arg(i));
        auto service = MakeSet(env.Program(), paths);
        const QList<QStringList> before = Held(env, paths);
        QVERIFY(AwaitJob(
            service->ChangeKeywordsInFiles({"sea"}, TKeywordOperation::koAddAppend, WriteSettings(env))));
        Settle();
        const QList<QStringList> after = Held(env, paths);
        const QString name = service->KeywordUndo().UndoName();

        QTemporaryDir other;
        QPointer<TServiceJob> undo = service->UndoKeywordChange(WriteSettings(env));
        QVERIFY(undo);
        int told = 0;
        connect(undo, &TServiceJob::RecordsChanged, this, [&] {
            if (told++ == 0) // the first records shown undone: the write is not queued yet
                service->LoadJpgFilesFromFolder(other.path(), false, false);
        });
        QVERIFY(AwaitJob(undo));
        QVERIFY(told > 0);
        Settle();
        QCOMPARE(Held(env, paths), after);
        QCOMPARE(service->Ledger().PendingFiles(), 0);
        QVERIFY(!service->WritesPending());
        QCOMPARE(env.LeftInArgs(), QStringList());
        QCOMPARE(service->KeywordUndo().UndoName(), name);
        QVERIFY(!service->KeywordUndo().CanRedo());

        // Undone now, outside the folder shown.
        QVERIFY(Ran(service->UndoKeywordChange(WriteSettings(env))));
        Settle();
        QCOMPARE(Held(env, paths), before);
        QCOMPARE(service->KeywordUndo().RedoName(), name);
        QVERIFY(ui.Told().isEmpty());
    }

    // The history is kept to its depth, oldest first out, and is named after each change.
    void historyDepthAndNames() {
        TKeywordUndo undo;
        int changed = 0;
        undo.Changed = [&changed] { ++changed; };
        for (int i = 0; i < TKeywordUndo::kDepth + 5; ++i)
            undo.Record({QString::number(i), {TUndoFile{"/p/a.jpg", {}, {"x"}}}});
        QCOMPARE(changed, TKeywordUndo::kDepth + 5);
        int count = 0;
        while (undo.CanUndo()) {
            const TKeywordChange c = undo.TakeUndo();
            QCOMPARE(c.Name, QString::number(TKeywordUndo::kDepth + 4 - count));
            ++count;
        }
        QCOMPARE(count, TKeywordUndo::kDepth);
        QCOMPARE(KeywordChangeName({"a", "b"}, TKeywordOperation::koAddAppend, 1),
                 QStringLiteral("add 2 keywords (1 photo)"));
        QCOMPARE(KeywordChangeName({}, TKeywordOperation::koDeleteAll, 4),
                 QStringLiteral("delete all keywords (4 photos)"));
        QCOMPARE(KeywordChangeName({"a", "B"}, TKeywordOperation::koReplace, 2),
                 QStringLiteral("replace \"a\" by \"B\" (2 photos)"));
    }
};

QTEST_GUILESS_MAIN(TestKeywordUndo)
#include "tst_keywordundo.moc"
