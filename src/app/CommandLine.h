// The program's command line: zephlo [--help | --version] [FOLDER | PHOTO.jpg], or zephlo --keywords PATH...
#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>

enum class TCommandLineAction { Run, Help, Version, Keywords, Error };

struct TCommandLine {
    TCommandLineAction Action = TCommandLineAction::Run;
    // The folder or photograph to open, made absolute and clean; empty when none was given.
    QString Path;
    // What was wrong, for Action == Error.
    QString Error;
    // --keywords: the files and folders to print the keywords of, made absolute and clean. Keywords is
    // set for an error of that form of the command line too, which is answered without a display.
    QStringList Paths;
    bool KeywordsForm = false;
};

// Reads arguments (the program's name first). --help and --version win over everything else
// before "--"; an unknown option is an error; the first other argument is the path, relative ones
// taken from currentFolder; further arguments are ignored, as a file manager passes one. With --keywords
// every other argument is a path to read (at least one).
TCommandLine ParseCommandLine(const QStringList& arguments, const QString& currentFolder);

QString HelpText();
QString VersionText();

// Prints the help or the version on out, or the error on err; returns the exit status then, and
// nothing when the program is to run.
std::optional<int> AnswerCommandLine(const TCommandLine& line, FILE* out = stdout, FILE* err = stderr);

// --help and --version answered from the raw arguments, before the application (and a display)
// exists. Errors wait: Qt's own options (-platform, -style) are taken out only by the application; those
// of the --keywords form, which never opens a window, are answered here.
std::optional<int> AnswerInformationRequest(int argc, char* argv[]);
