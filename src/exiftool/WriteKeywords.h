// The pieces of a keyword write through ExifTool: the argument blocks that write a file's change, the
// command line, and the report of what went wrong. Which files a change writes, and the write itself
// (queue, ledger, progress), are the file set's service's.
//
// Every change goes to IPTC Keywords and, for files that hold XMP (or all files, when the settings ask
// for it), to XMP dc:subject as well, with the IPTC digest renewed so that programs reading XMP first
// trust it. Both lists get only the change. When they differ (another program let them drift apart, or
// the file has no XMP yet), the same ExifTool run first brings them in step from what the file holds at
// that moment, by the rule the file was read by: the list shown wins (IPTC when the digest says a
// program that knows no XMP changed it, XMP when the digest is current), and with no digest to tell,
// both get the union. So nothing another program wrote while the write waited is lost. Hierarchical
// entries (XMP lr:HierarchicalSubject) whose last level is a keyword deleted or replaced follow it.
#pragma once

#include "catalogue/CatalogueTypes.h"
#include "catalogue/FileInfo.h"
#include "catalogue/KeywordEdit.h"
#include "exiftool/WriteCheck.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// What a keyword write takes from the settings.
struct TKeywordWriteSettings {
    bool PreserveFileDateTime = false; // the files keep their modification time
    int ConfirmKeywordDel = 3;         // the deletion confirmation policy
    QString ArgumentFolder;            // where the argument files go (ending with "/")
    // Files without XMP get the keywords as XMP dc:subject too; files with XMP always get both.
    bool WriteXmp = false;
    // Keywords of the vocabulary's tree the change adds: what each writes beside it (parents, synonyms,
    // its hierarchical entry). Empty: every keyword is written alone.
    TKeywordHierarchy Hierarchy{};
};

// Appends the argument lines that make the edit to the tag (IPTC Keywords unless named); false (and
// nothing appended) when a keyword cannot be put into an argument file.
bool AddKeywordEditArguments(QStringList& Arguments, const TKeywordEdit& Edit,
                             const QString& Tag = QStringLiteral("keywords"));

// Appends the block that writes the file's change, when the file is selected and the change is not
// empty: the record is changed by KO and its missing-character-set flag is spent. WritePath, when given,
// is the path named in the block instead of the record's.
void AddWriteArguments(QStringList& Arguments, TFileInfo& FI, const QStringList& KeywordsToChangeList,
                       TKeywordOperation KO, bool PreserveFileDateTime, const QString& WritePath = QString());

// The lines of a write block that say how the file's IPTC text is encoded, and how ours is; spends
// the record's missing-character-set flag. Files whose lines are equal can share one write.
QStringList IptcCharsetArguments(TFileInfo& FI);

// The argument lines that write an item's change from what its file holds as the write starts, for a
// file another program changed while the write waited: lists in step first by the rule a reader of the
// file would then follow (an empty one filled from the other; IPTC when the digest is stale, XMP when
// it is current, both when there is none), each block running only where its condition holds as
// ExifTool finds the file; then the change alone on both. Empty when a keyword cannot be put into an
// argument file.
QStringList DivertedWriteLines(const TWriteItem& item, bool preserve);

// The lines of an argument file of write blocks without these files; a block left without a file goes.
QStringList WithoutFiles(const QStringList& lines, const QStringList& writePaths);

// The write command line for an argument file of blocks: program and tokens, in order.
QStringList WriteCommandLine(const QString& program, const QString& argumentFile);

// The progress title of a parallel write.
QString WriteProgressTitle(TKeywordOperation KO);

// One file a write changes, before it is dealt to a run.
struct TWriteEntry {
    TWriteItem Item;
    QString Group; // files with equal groups receive the same lines and share their blocks
    // The lines before the file names of each block the file goes through, in order: the last makes the
    // change; those before it, when any, first bring the file's IPTC and XMP lists in step, from what
    // the file holds when it is written.
    std::vector<QStringList> Heads;
};

// The files of one write: what each receives, grouped, and the files left out. Their items are dealt to
// the runs as the files are added, round-robin (file i goes to run i % runs): a hundred thousand items are
// then never held twice on their way to the runs.
struct TWritePlan {
    // The group of a file and the lines before its file name in each block (TWriteEntry's).
    struct TBlocks {
        QString Group;
        std::vector<QStringList> Heads;
    };
    std::vector<TBlocks> Files;                 // in the order of the filtered view
    std::vector<std::vector<TWriteItem>> Items; // by run: file i is Items[i % runs][i / runs]
    QStringList LeftOut;                        // "path: reason" of the files left untouched

    explicit TWritePlan(int runs = 1);
    int Count() const { return static_cast<int>(Files.size()); }
    int Runs() const { return static_cast<int>(Items.size()); }
    void Add(TWriteEntry&& entry);
    TWriteItem& Item(std::size_t i) { return Items[i % Items.size()][i / Items.size()]; }
    const TWriteItem& Item(std::size_t i) const { return Items[i % Items.size()][i / Items.size()]; }
    // Room for count files.
    void Reserve(std::size_t count);
    // Deals the files again, to runs runs (a few files planned for several runs go to one).
    void Redeal(int runs);
};

// The argument lines and files of one run.
struct TWriteRunPlan {
    QStringList Lines;
    std::vector<TWriteItem> Items; // in block order
};

// The entry that writes a file's change: edit to the keywords (hierarchicalEdit to the hierarchical
// entries) of the file of FI, named writePath and at version now, which holds before and is to hold held.
// The entry's item names FI's path but none of the paths of its records (Paths is empty); FI's
// missing-character-set flag is spent when the write adds the record. Null, with the reason in reason
// and FI left as it was, when the edit cannot be written.
std::optional<TWriteEntry> WriteEntryOf(TFileInfo& FI, const QString& writePath, const TFileVersion& now,
                                        const TKeywordState& before, const QStringList& held,
                                        const TKeywordEdit& edit, const TKeywordEdit& hierarchicalEdit,
                                        const TKeywordWriteSettings& s, QString& reason);

// Makes the plan's runs (as many as it has files, at most); the files of one group in one run share one
// block with many file names. The plan's items move to the runs.
std::vector<TWriteRunPlan> DealWritePlan(TWritePlan&& plan);

// The same a part at a time: a hundred thousand files take a while to deal.
class TWriteDealer {
public:
    explicit TWriteDealer(TWritePlan&& plan);
    // Deals up to about count more files; true once every file is dealt.
    bool Deal(std::size_t count);
    std::vector<TWriteRunPlan> TakeRuns();

private:
    struct TRun {
        std::vector<std::vector<std::size_t>> Groups; // the files of each group, in order of first file
        QHash<QString, std::size_t> GroupOf;
        std::size_t Last = 0; // the group of the file dealt last
        std::size_t Files = 0;
        TWriteRunPlan Plan;
    };
    std::vector<TWritePlan::TBlocks> fFiles;
    std::vector<TRun> fRuns;
    std::size_t fNext = 0; // the next file to deal to its run's groups
    // Where the runs' lines are made: the run, its group, the block of the group (one past its last
    // block: the run's items are put in block order), and the file of the group.
    std::size_t fRun = 0;
    std::size_t fGroup = 0;
    std::size_t fBlock = 0;
    std::size_t fMember = 0;
};

// One text for everything that went wrong in a write, or empty when nothing did.
QString WriteReport(const QStringList& leftOut, const std::vector<TWriteFailure>& failures, bool started,
                    const QString& extra = QString());

// The longest keyword IPTC holds, in bytes of UTF-8.
constexpr int kMaxKeywordBytes = 64;

// Keywords the operation would write that cannot be written, each as "keyword: why": a line break, more
// than kMaxKeywordBytes bytes, or a character IPTC text or XML cannot carry (a control character other
// than tab, a lone surrogate, a non-character).
QStringList RefusedKeywords(const QStringList& change, TKeywordOperation KO);
