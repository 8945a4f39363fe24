// Reading keywords from the files into the records, and writing changed keywords back: both run
// ExifTool. They live in a file of their own because they belong with the ExifTool bridge.
#include "catalogue/FileSet.h"

// Not built yet: the ExifTool bridge comes later. Until then the records keep what they have
// (after a load: no keywords, rotNone, the character-set flag false).
void TFileSet::PopulateKeywords() {}

// Not built yet: the ExifTool bridge comes later. Until then nothing is changed or written.
void TFileSet::ChangeKeywordsInSelectedFiles(const QStringList& KeywordsToChangeList, TKeywordOperation KO) {
    (void)KeywordsToChangeList;
    (void)KO;
}
