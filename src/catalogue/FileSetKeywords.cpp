// Reading keywords from the files into the records, and writing changed keywords back: both run
// ExifTool. They live in a file of their own because they belong with the ExifTool bridge.
#include "catalogue/FileSet.h"

#include "exiftool/ArgumentFile.h"
#include "exiftool/ReadKeywords.h"
#include "exiftool/WriteKeywords.h"
#include "exiftool/WriteLedger.h"
#include "settings/Settings.h"

#include <QHash>

namespace {

TRotateAngle RotateAngleOf(int orientation) {
    switch (orientation) {
    case 3:
        return rotAngle180;
    case 6:
        return rotAngle90;
    case 8:
        return rotAngle270;
    default: // upright, mirrored (not turned), or unknown
        return rotNone;
    }
}

TKeywordWriteSettings CurrentWriteSettings() {
    return {Settings().PreserveFileDateTime(), Settings().ConfirmKeywordDel(), ArgumentFileFolder()};
}

} // namespace

void TFileSet::PopulateKeywords() {
    QStringList names;
    names.reserve(static_cast<qsizetype>(fFileListAll.size()));
    for (const auto& FI : fFileListAll)
        names << FI->JpgFullName;

    // The read waits in the ExifTool queue for the writes before it, so it sees what they wrote; the
    // fixes those writes left are superseded by it.
    const QStringList rows = ReadKeywordsCsv(names);
    DropWriteFixes(this);

    // Rows are matched to records by the exact path; the first record with the path wins.
    QHash<QString, TFileInfo*> byPath;
    byPath.reserve(static_cast<qsizetype>(fFileListAll.size()));
    for (const auto& FI : fFileListAll)
        if (!byPath.contains(FI->JpgFullName))
            byPath.insert(FI->JpgFullName, FI.get());

    QStringList keywords;
    for (const QString& row : rows) {
        bool flag = false;
        int orientation = -1;
        const QString name = ParseCsvLine(row, flag, orientation, keywords);
        if (name.isEmpty())
            continue;
        TFileInfo* FI = byPath.value(name);
        if (!FI)
            continue;
        FI->KeywordList.Clear();
        FI->KeywordList.AddStrings(keywords);
        FI->IsEncodeFlagMissing = flag;
        FI->RotateAngle = RotateAngleOf(orientation);
    }
}

void TFileSet::ChangeKeywordsInSelectedFiles(const QStringList& KeywordsToChangeList, TKeywordOperation KO) {
    ChangeKeywordsInFiles(*this, KeywordsToChangeList, KO, CurrentWriteSettings());
}
