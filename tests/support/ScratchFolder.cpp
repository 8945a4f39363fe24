/*
 * Builds folders inside the temporary scratch folder and points $XDG_CACHE_HOME at its cache
 * folder.
 */
#include "support/ScratchFolder.h"

#include <QDir>
#include <QFile>

// fDir is declared before fCacheHome, so it already exists when CacheHome() reads its path.
TScratchFolder::TScratchFolder() : fCacheHome("XDG_CACHE_HOME", QFile::encodeName(CacheHome())) {}

QString TScratchFolder::MakeFolder(const QString& name) const {
    const QString folder = FilePath(name);
    QDir().mkpath(folder);
    return folder + QLatin1Char('/');
}
