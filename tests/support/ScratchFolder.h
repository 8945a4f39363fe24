// Scratch space for tests: a temporary folder that is removed with the object, and the user's cache folder
// ($XDG_CACHE_HOME) pointed inside it, so that nothing a test makes reaches the real user's folders.
#pragma once

#include "support/EnvVar.h"

#include <QString>
#include <QTemporaryDir>

// Nothing is made inside the folder until a test asks for it: a test can check that the code under test
// left it empty. Scratch folders, like TEnvVar, must end in the reverse order of their start.
class TScratchFolder {
public:
    TScratchFolder();
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

    bool IsValid() const { return fDir.isValid(); }
    // The folder, without a trailing "/".
    QString Path() const { return fDir.path(); }
    // The folder with a trailing "/".
    QString Root() const { return fDir.path() + QLatin1Char('/'); }
    QString FilePath(const QString& name) const { return fDir.filePath(name); }
    // A folder below the root, made with its parents; with a trailing "/".
    QString MakeFolder(const QString& name) const;
    // What $XDG_CACHE_HOME names while the object lives: "cache" below the root, not made beforehand.
    QString CacheHome() const { return FilePath(QStringLiteral("cache")); }
    // A folder for the settings file, made on the first call; with a trailing "/".
    QString SettingsFolder() const { return MakeFolder(QStringLiteral("settings")); }

private:
    QTemporaryDir fDir;
    TEnvVar fCacheHome;
};
