/*
 * Turns the raw argument list into a TCommandLine and answers the requests that need no window.
 * ParseCommandLine walks the arguments once, tracking whether "--" has ended the options and
 * whether the first path has been seen. Its closing steps then settle the --keywords form and
 * clear the fields the chosen action does not use. AnswerCommandLine maps the action to text on
 * out or err and an exit status. AnswerInformationRequest runs the same parse on argv before any
 * QApplication exists.
 */
#include "app/CommandLine.h"

#include <QDir>

TCommandLine ParseCommandLine(const QStringList& arguments, const QString& currentFolder) {
    TCommandLine line;
    bool optionsEnded = false;
    bool havePath = false;
    // Starts at 1 to skip the program's name, which arguments holds first.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (!optionsEnded &&
                   (argument == QLatin1String("--help") || argument == QLatin1String("-h"))) {
            // Returns at once and drops any error or path gathered so far, so "zephlo --bogus
            // --help" still prints the help.
            return TCommandLine{TCommandLineAction::Help, {}, {}, {}, false};
        } else if (!optionsEnded &&
                   (argument == QLatin1String("--version") || argument == QLatin1String("-v"))) {
            return TCommandLine{TCommandLineAction::Version, {}, {}, {}, false};
        } else if (!optionsEnded && argument == QLatin1String("--keywords")) {
            line.KeywordsForm = true;
        } else if (!optionsEnded && argument.size() > 1 && argument.startsWith(QLatin1Char('-'))) {
            // Keep looking: a later --help still answers.
            if (line.Action != TCommandLineAction::Error) {
                // Only the first unknown option is named; later ones leave Error as it is.
                line.Action = TCommandLineAction::Error;
                line.Error = QStringLiteral("unknown option '%1'").arg(argument);
            }
        } else {
            // Every path counts for --keywords (which may come after them); the first opens otherwise.
            const QString path = argument.isEmpty()
                                     ? QString()
                                     : QDir::cleanPath(QDir(currentFolder).absoluteFilePath(argument));
            // An empty argument is stored as a null QString, the mark the --keywords check below
            // looks for. For example, "a/../b.jpg" given in /home/u becomes /home/u/b.jpg.
            line.Paths << path;
            if (!havePath) {
                havePath = true;
                if (argument.isEmpty()) {
                    // An empty first path is an error, but the loop goes on, so a later --help or
                    // --version still wins.
                    line.Action = TCommandLineAction::Error;
                    line.Error = QStringLiteral("an empty path");
                } else {
                    line.Path = path;
                }
            }
        }
    }
    // Runs only when no error has been found yet. Path is cleared because this form reads Paths
    // alone.
    if (line.KeywordsForm && line.Action != TCommandLineAction::Error) {
        line.Path.clear();
        if (line.Paths.isEmpty()) {
            line.Action = TCommandLineAction::Error;
            line.Error = QStringLiteral("--keywords needs a photo or a folder");
        } else if (line.Paths.contains(QString())) {
            line.Action = TCommandLineAction::Error;
            line.Error = QStringLiteral("an empty path");
        } else {
            line.Action = TCommandLineAction::Keywords;
        }
    }
    // An error leaves both path fields empty, but KeywordsForm stays set. AnswerInformationRequest
    // relies on that flag to answer keyword-form errors early.
    if (line.Action == TCommandLineAction::Error) {
        line.Path.clear();
        line.Paths.clear();
    } else if (!line.KeywordsForm) {
        // Paths survives only for --keywords; a plain run uses Path.
        line.Paths.clear();
    }
    return line;
}

QString HelpText() {
    return QStringLiteral(
        "Usage: zephlo [OPTION] [FOLDER | PHOTO.jpg]\n"
        "       zephlo --keywords PATH...\n"
        "Tag JPEG photographs with IPTC keywords.\n"
        "\n"
        "  FOLDER         open the folder and show its photographs\n"
        "  PHOTO.jpg      open the photograph's folder with the photograph selected\n"
        "  --keywords     print the keywords of the photos and of the *.jpg and *.jpeg files of\n"
        "                 the folders given (not their subfolders), one JSON object a line:\n"
        "                 path, keywords (as shown), iptc, xmp, hierarchical, orientation,\n"
        "                 charset (utf8 or latin1) and reader (own or exiftool); no window.\n"
        "                 Exit status 1 when a file could not be read, 2 for bad usage\n"
        "  -h, --help     show this help and exit\n"
        "  -v, --version  show the version and exit\n"
        "  --             what follows is a path, even when it starts with '-'\n"
        "\n"
        "Settings are kept in $XDG_CONFIG_HOME/Brenmoor/ (by default ~/.config/Brenmoor/),\n"
        "or beside the program when its folder already holds zephlo.ini.\n");
}

QString VersionText() {
    return QStringLiteral("Zephlo " ZEPHLO_VERSION "\n");
}

std::optional<int> AnswerCommandLine(const TCommandLine& line, FILE* out, FILE* err) {
    switch (line.Action) {
    case TCommandLineAction::Run:
    case TCommandLineAction::Keywords:
        return std::nullopt;
    case TCommandLineAction::Help:
        std::fputs(HelpText().toLocal8Bit().constData(), out);
        return 0;
    case TCommandLineAction::Version:
        std::fputs(VersionText().toLocal8Bit().constData(), out);
        return 0;
    case TCommandLineAction::Error:
        std::fputs(QStringLiteral("zephlo: %1\nTry 'zephlo --help' for more information.\n")
                       .arg(line.Error)
                       .toLocal8Bit()
                       .constData(),
                   err);
        return 2;
    }
    // Reached only for a value outside the enumeration, since the switch covers every enumerator.
    return std::nullopt;
}

std::optional<int> AnswerInformationRequest(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const TCommandLine line = ParseCommandLine(arguments, QDir::currentPath());
    // Any other error is left for the parse of QApplication::arguments. Here -platform and similar
    // options would still be counted as unknown.
    if (line.Action == TCommandLineAction::Help || line.Action == TCommandLineAction::Version ||
        (line.Action == TCommandLineAction::Error && line.KeywordsForm))
        return AnswerCommandLine(line);
    return std::nullopt;
}
