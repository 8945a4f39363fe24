// zephlo --keywords PATH...: the keywords of photos printed for scripts, without a window.
#pragma once

#include <QStringList>

#include <cstdio>

// Prints one JSON object a line for every photo of paths (files as given; of a folder, its *.jpg and
// *.jpeg files, any letter case, not those of its subfolders), in name order within each folder. Our own
// reader reads what it can vouch for, ExifTool (found as the program finds it) the rest in one read.
// Returns 0; 1 when a path or file could not be read (each named on err); ExifTool missing counts so for
// the files it was to read.
int AnswerKeywords(const QStringList& paths, FILE* out = stdout, FILE* err = stderr);
