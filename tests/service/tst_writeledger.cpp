// The write ledger, and the file set's service with a queue that holds its jobs back: what a write that
// fails brings back to the records, and what it must leave alone (a later write, a new load, a service
// that is gone). No ExifTool runs here: the held jobs run a program that does not exist.
#include "catalogue/FileSet.h"
#include "exiftool/ExifToolRunner.h"
#include "exiftool/WriteKeywords.h"
#include "service/FileSetService.h"
#include "service/WriteLedger.h"
#include "support/RecordingUI.h"
#include "support/ScratchFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTest>

#include <memory>
#include <optional>
#include <span>
#include <thread>

namespace {

// Runs the jobs only when told, on a thread of their own as the real queue does, and tells their ends on
// this thread as the real queue does.
class THeldQueue : public IExifToolQueue {
public:
    void Queue(TExifToolJob job) override { fHeld.push_back(std::move(job)); }
    bool Busy() const override { return !fHeld.empty(); }
    int Held() const { return static_cast<int>(fHeld.size()); }
    // Ends the held jobs in order on another thread, then lets their results reach this one.
    void RunHeld() {
        std::vector<TExifToolJob> jobs = std::move(fHeld);
        fHeld.clear();
        std::thread worker([&jobs] {
            for (TExifToolJob& job : jobs) {
                RunExifToolCommandsHere(job.Commands);
                if (job.AfterRun)
                    job.AfterRun();
                if (job.WhenDone)
                    QMetaObject::invokeMethod(
                        QCoreApplication::instance(),
                        [whenDone = job.WhenDone, context = job.Context] {
                            if (context)
                                whenDone();
                        },
                        Qt::QueuedConnection);
            }
        });
        worker.join();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

private:
    std::vector<TExifToolJob> fHeld;
};

TKeywordState State(const QStringList& keywords) {
    TKeywordState state;
    state.Keywords = keywords;
    return state;
}

TWriteItem Item(const QString& path, const QStringList& before, const QStringList& asked) {
    TWriteItem item;
    item.Path = path;
    item.WritePath = path;
    item.Asked = State(asked);
    item.Before = State(before);
    return item;
}

QStringList KeywordsOf(const TFileInfo* FI) {
    return FI->KeywordList.ToStringList();
}

} // namespace

class TestWriteLedger : public QObject {
    Q_OBJECT
private slots:
    // What a failed write leaves the record showing: what the file was read back to hold, else what the
    // last finished write left, else what the record held before.
    void failureBringsBackWhatTheFileHolds_data() {
        QTest::addColumn<bool>("earlierWrite");
        QTest::addColumn<bool>("readBack");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("read back") << false << true << QStringList{"held"};
        QTest::newRow("not read, nothing earlier") << false << false << QStringList{"before"};
        QTest::newRow("not read, an earlier write") << true << false << QStringList{"earlier"};
    }
    void failureBringsBackWhatTheFileHolds() {
        QFETCH(bool, earlierWrite);
        QFETCH(bool, readBack);
        QFETCH(QStringList, shown);
        TFileSet set;
        TFileInfo* a = set.Add(QStringLiteral("/p/a.jpg"));
        TFileInfo* b = set.Add(QStringLiteral("/p/b.jpg"));
        TWriteLedger ledger(&set);
        // The earlier write is queued first and ends well while the later one waits behind it.
        const std::vector<TWriteItem> first{Item(a->JpgFullName, {"before"}, {"earlier"})};
        if (earlierWrite)
            ledger.Begin(first);
        const std::vector<TWriteItem> items{Item(a->JpgFullName, {"before"}, {"asked"}),
                                            Item(b->JpgFullName, {}, {"asked"})};
        a->KeywordList.Add(QStringLiteral("asked")); // the records change when the write is queued
        b->KeywordList.Add(QStringLiteral("asked"));
        const std::uint64_t load = ledger.Begin(items);
        QCOMPARE(ledger.PendingFiles(), 2);
        if (earlierWrite)
            ledger.End(load, first, {});
        std::optional<TKeywordState> holds;
        if (readBack)
            holds = State({"held"});
        ledger.End(load, items, {TWriteFailure{a->JpgFullName, QStringLiteral("failed"), holds}});
        QCOMPARE(ledger.PendingFiles(), 0);
        QCOMPARE(ledger.ApplyFixes(), 1);
        QCOMPARE(KeywordsOf(a), shown);
        QCOMPARE(KeywordsOf(b), QStringList{"asked"}); // it got what was asked
        QCOMPARE(ledger.ApplyFixes(), 0);              // a fix is applied once
    }

    // The fixes of a big write come a slice at a time, each in a turn of its own, and wait while fixes are
    // held; every record gets its own in the end.
    void fixesComeInSlices() {
        TFileSet set;
        std::vector<TWriteItem> items;
        std::vector<TWriteFailure> failures;
        for (int i = 0; i < 300; ++i) {
            const QString name = QStringLiteral("/p/%1.jpg").arg(i);
            set.Add(name)->KeywordList.Add(QStringLiteral("asked"));
            items.push_back(Item(name, {"before"}, {"asked"}));
            failures.push_back({name, QStringLiteral("cut"), State({"half"})});
        }
        const auto ledger = std::make_shared<TWriteLedger>(&set);
        ledger->End(ledger->Begin(items), items, failures);
        const auto fixed = [&set] {
            int n = 0;
            for (const TFileInfo* FI : set.FilesAll())
                n += KeywordsOf(FI) == QStringList{"half"} ? 1 : 0;
            return n;
        };
        QCOMPARE(ledger->ApplyFixes(std::chrono::milliseconds(0)), 1); // the rest wait
        QCOMPARE(fixed(), 1);
        ledger->HoldFixes();
        ledger->ContinueFixes();
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents();
        QCOMPARE(fixed(), 1);
        ledger->ReleaseFixes();
        ledger->ContinueFixes();
        QTRY_COMPARE(fixed(), 300);
        QCOMPARE(ledger->ApplyFixes(), 0);
    }

    // Undo reaches every file whose bytes a write changed, whatever the check said: a file changed and
    // not put back, and one that got the change on top of another program's, but not one put back as it
    // was. The last shows what it was read back holding.
    void undoReachesEveryFileChanged() {
        TFileSet set;
        const QStringList names{"/p/written.jpg", "/p/altered.jpg", "/p/putback.jpg", "/p/whole.jpg"};
        std::vector<TWriteItem> items;
        for (const QString& name : names) {
            set.Add(name)->KeywordList.Add(QStringLiteral("asked"));
            items.push_back(Item(name, {"before"}, {"asked"}));
        }
        TWriteLedger ledger(&set);
        const std::uint64_t load = ledger.Begin(items);
        TWriteFailure altered{names[1], QStringLiteral("cut"), State({"half"})};
        altered.Altered = true;
        TWriteFailure putBack{names[2], QStringLiteral("refused; the file was left as it was"),
                              State({"before"})};
        TWriteFailure whole{names[3], QString(), State({"asked", "other"})};
        whole.Whole = true;
        ledger.End(load, items, {altered, putBack, whole});
        QVERIFY(ledger.VersionAfterWrite(names[0]).has_value());
        QVERIFY(ledger.VersionAfterWrite(names[1]).has_value());
        QVERIFY(!ledger.VersionAfterWrite(names[2]).has_value());
        QVERIFY(ledger.VersionAfterWrite(names[3]).has_value());
        ledger.ApplyFixes();
        QCOMPARE(KeywordsOf(set.GetFilesAll(1)), QStringList{"half"});
        QCOMPARE(KeywordsOf(set.GetFilesAll(2)), QStringList{"before"});
        QCOMPARE(KeywordsOf(set.GetFilesAll(3)), (QStringList{"asked", "other"}));
        QVERIFY(ledger.TakeWritten().contains(names[3])); // its pixels are as they were
    }

    // A fix is dropped when a later write of the file is still pending (it decides), when the records
    // were loaded anew since the write was queued, and when the set is gone.
    void fixesThatNoLongerApply_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("later write pending") << "later";
        QTest::newRow("new load") << "load";
        QTest::newRow("detached") << "detach";
    }
    void fixesThatNoLongerApply() {
        QFETCH(QString, what);
        TFileSet set;
        TFileInfo* a = set.Add(QStringLiteral("/p/a.jpg"));
        a->KeywordList.Add(QStringLiteral("shown"));
        TWriteLedger ledger(&set);
        const std::vector<TWriteItem> items{Item(a->JpgFullName, {}, {"shown"})};
        const std::uint64_t load = ledger.Begin(items);
        if (what == "later")
            ledger.Begin(items);
        else if (what == "load")
            ledger.NewLoad();
        else
            ledger.Detach();
        ledger.End(load, items, {TWriteFailure{a->JpgFullName, QStringLiteral("failed"), State({"old"})}});
        QCOMPARE(ledger.ApplyFixes(), 0);
        if (what == "later") { // the later write ends well: still nothing to fix
            ledger.End(load, items, {});
            QCOMPARE(ledger.ApplyFixes(), 0);
        }
        QCOMPARE(KeywordsOf(a), QStringList{"shown"});
    }

    // A write that goes well after one of the same file that failed: the file holds the later change
    // made to what it held, not what the record showed, and so do all records of the file (a link).
    void laterChangeMadeToWhatTheFileHeld() {
        TFileSet set;
        TFileInfo* a = set.Add(QStringLiteral("/p/a.jpg"));
        TFileInfo* link = set.Add(QStringLiteral("/p/link.jpg"));
        TWriteLedger ledger(&set);
        TWriteItem first = Item(a->JpgFullName, {"x"}, {"x", "A"});
        const auto change = [](const QStringList& add, const QStringList& remove) {
            TWriteChange c;
            c.Edit.Add = add;
            c.Edit.Delete = remove;
            return std::make_shared<const TWriteChange>(c);
        };
        first.Changes = change({"A"}, {});
        first.Paths = QStringList{a->JpgFullName, link->JpgFullName};
        TWriteItem second = Item(a->JpgFullName, {"x", "A"}, {"A", "B"});
        second.Changes = change({"B"}, {"x"});
        second.Paths = first.Paths;
        for (TFileInfo* FI : {a, link})
            FI->KeywordList = TZpStringList{"A", "B"}; // as the user saw it after both changes
        const std::uint64_t load = ledger.Begin(std::span(&first, 1));
        ledger.Begin(std::span(&second, 1));
        ledger.End(load, {first}, {TWriteFailure{a->JpgFullName, QStringLiteral("failed"), std::nullopt}});
        QCOMPARE(ledger.ApplyFixes(), 0); // the second write is pending: it decides
        ledger.End(load, {second}, {});
        QCOMPARE(ledger.ApplyFixes(), 2);
        for (TFileInfo* FI : {a, link}) {
            QCOMPARE(KeywordsOf(FI), QStringList{"B"});
            QCOMPARE(FI->FileKeywords, QStringList{"B"});
        }
    }

    // Through the service: a background write that fails brings the record back and tells the user once.
    void serviceFailedWriteComesBack() {
        TRecordingUI ui;
        THeldQueue queue;
        auto service = MakeService(queue);
        TFileSet& set = service->FileSet();
        service->ChangeKeywordsInFiles({QStringLiteral("new")}, TKeywordOperation::koAddAppend,
                                       fWriteSettings);
        QCOMPARE(KeywordsOf(set.GetFilesAll(0)), (QStringList{"new", "old"})); // at once
        QCOMPARE(queue.Held(), 1);
        queue.RunHeld();
        QCOMPARE(KeywordsOf(set.GetFilesAll(0)), QStringList{"old"});
        QCOMPARE(ui.Results().size(), 1);
        QVERIFY(ui.Results().first().contains(QStringLiteral("Execute ExifTool failed.")));
    }

    // A write still queued when the folder is loaded again, or when the service is gone, ends without
    // touching any record.
    void serviceReloadedOrGoneWhileQueued_data() {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("reloaded") << false;
        QTest::newRow("destroyed") << true;
    }
    void serviceReloadedOrGoneWhileQueued() {
        QFETCH(bool, destroy);
        TRecordingUI ui;
        THeldQueue queue;
        auto service = MakeService(queue);
        service->ChangeKeywordsInFiles({QStringLiteral("new")}, TKeywordOperation::koAddAppend,
                                       fWriteSettings);
        QCOMPARE(queue.Held(), 1);
        std::weak_ptr<TWriteLedger> ledger;
        if (destroy) {
            service.reset();
        } else {
            service->LoadJpgFilesFromFolder(fDir.Path(), false, false); // keywords unread: no ExifTool
            QTRY_VERIFY(!service->Listing());                           // the folder is listed off-thread
            service->FileSet().GetFilesAll(0)->KeywordList.Add(QStringLiteral("reloaded"));
        }
        queue.RunHeld();
        if (!destroy) {
            QCOMPARE(KeywordsOf(service->FileSet().GetFilesAll(0)), QStringList{"reloaded"});
            QCOMPARE(service->Ledger().PendingFiles(), 0);
        }
        QCOMPARE(ui.Results().size(), 1); // the failure is still told
    }

    // A folder opened while a big change's write is being made ready ends the change unwritten: nothing
    // is queued, undone or pending (the files it had marked pending are taken back), and no argument file
    // is left behind.
    void serviceReloadedWhileWriteIsReadied() {
        TRecordingUI ui;
        THeldQueue queue;
        auto service = std::make_unique<TFileSetService>(fDir.FilePath(QStringLiteral("no-exiftool")), queue);
        TFileSet& set = service->FileSet();
        for (int i = 0; i < 300; ++i) {
            QFile f(fDir.FilePath(QStringLiteral("big%1.jpg").arg(i)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            set.Add(f.fileName())->KeywordList.Add(QStringLiteral("old"));
        }
        set.ClearFilter();
        set.SelectAll();
        QPointer<TServiceJob> job = service->ChangeKeywordsInFiles(
            {QStringLiteral("new")}, TKeywordOperation::koAddAppend, fWriteSettings);
        QVERIFY(job && !job->IsFinished());
        const QDir arguments(fWriteSettings.ArgumentFolder);
        // The files are marked pending last, once the argument files are written.
        for (int turn = 0; turn < 1000 && service->Ledger().PendingFiles() < 300; ++turn)
            QCoreApplication::processEvents();
        QVERIFY(!arguments.entryList(QDir::Files).isEmpty()); // made ready...
        QCOMPARE(service->Ledger().PendingFiles(), 300);      // ...its files marked...
        QCOMPARE(queue.Held(), 0);                            // ...not queued yet
        service->LoadJpgFilesFromFolder(fDir.Path(), false, false);
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents();
        QCOMPARE(queue.Held(), 0);
        QVERIFY(job && job->IsFinished());
        QCOMPARE(arguments.entryList(QDir::Files), QStringList());
        QCOMPARE(service->Ledger().PendingFiles(), 0);
        QVERIFY(!service->KeywordUndo().CanUndo());
        QVERIFY(!service->WritesPending());
    }

    void init() {
        QVERIFY(fDir.IsValid());
        QFile f(fDir.FilePath(QStringLiteral("a.jpg")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        fWriteSettings = {false, 2, fDir.Path() + QStringLiteral("/args/")};
    }

private:
    // A service whose one record, a.jpg, shows "old" and is selected; ExifTool is nowhere.
    std::unique_ptr<TFileSetService> MakeService(IExifToolQueue& queue) {
        auto service = std::make_unique<TFileSetService>(fDir.FilePath(QStringLiteral("no-exiftool")), queue);
        TFileSet& set = service->FileSet();
        set.Add(fDir.FilePath(QStringLiteral("a.jpg")))->KeywordList.Add(QStringLiteral("old"));
        set.ClearFilter();
        set.SelectAll();
        return service;
    }

    TScratchFolder fDir; // the load's thumbnails go to its cache, never the user's
    TKeywordWriteSettings fWriteSettings;
};

QTEST_GUILESS_MAIN(TestWriteLedger)
#include "tst_writeledger.moc"
