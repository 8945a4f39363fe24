// The program's command line: zephlo [--help | --version] [FOLDER | PHOTO.jpg].
#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>

enum class TCommandLineAction { Run, Help, Version, Error };

struct TCommandLine {
    TCommandLineAction Action = TCommandLineAction::Run;
    // The folder or photograph to open, made absolute and clean; empty when none was given.
    QString Path;
    // What was wrong, for Action == Error.
    QString Error;
};

// Reads arguments (the program's name first). --help and --version win over everything else
// before "--"; an unknown option is an error; the first other argument is the path, relative ones
// taken from currentFolder; further arguments are ignored, as a file manager passes one.
TCommandLine ParseCommandLine(const QStringList& arguments, const QString& currentFolder);

QString HelpText();
QString VersionText();

// Prints the help or the version on out, or the error on err; returns the exit status then, and
// nothing when the program is to run.
std::optional<int> AnswerCommandLine(const TCommandLine& line, FILE* out = stdout, FILE* err = stderr);

// --help and --version answered from the raw arguments, before the application (and a display)
// exists. Errors wait: Qt's own options (-platform, -style) are taken out only by the application.
std::optional<int> AnswerInformationRequest(int argc, char* argv[]);
