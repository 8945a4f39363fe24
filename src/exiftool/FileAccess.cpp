/*
 * Answers, from stat() and the process's effective ids, what a keyword write needs to know about a
 * photo before ExifTool runs: whether the user may change it, which path to write when it is a
 * symbolic link, the file's version now, and the name of ExifTool's temporary file. The functions
 * share no state, and each looks at the file afresh, so a result holds only for the moment of the
 * call.
 */
#include "exiftool/FileAccess.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

// True when gid is the effective group or one of the supplementary groups. getgroups(0, nullptr)
// asks only for the count, and a count of zero or an error means there are no supplementary groups
// to search.
bool InGroup(gid_t gid) {
    if (gid == getegid())
        return true;
    const int count = getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = getgroups(count, groups.data());
    for (int i = 0; i < got; ++i)
        if (groups[static_cast<std::size_t>(i)] == gid)
            return true;
    return false;
}

} // namespace

bool UserMayWrite(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (stat(name.constData(), &st) != 0)
        return true;
    // Only one class of bits applies, picked in the kernel's order. An owner is judged by the
    // owner bits alone, so a file with mode 0070 owned by the user gives false, even though the
    // user is in its group.
    mode_t bit = S_IWOTH;
    if (st.st_uid == geteuid())
        bit = S_IWUSR;
    else if (InGroup(st.st_gid))
        bit = S_IWGRP;
    return (st.st_mode & bit) != 0 && access(name.constData(), W_OK) == 0;
}

QString WritePathOf(const QString& path) {
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString target = info.canonicalFilePath();
    return target.isEmpty() ? path : target;
}

TFileVersion FileVersionOf(const QString& path) {
    struct stat st {};
    if (stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    TFileVersion v;
    v.Device = static_cast<std::uint64_t>(st.st_dev);
    v.Inode = static_cast<std::uint64_t>(st.st_ino);
    v.Size = static_cast<std::int64_t>(st.st_size);
    v.Links = static_cast<std::uint64_t>(st.st_nlink);
    // For example, 5 s and 250 ns give 5000000250.
    v.ModifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    v.ChangedNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
    return v;
}

QString ExifToolTempFileOf(const QString& writePath) {
    return writePath + QStringLiteral("_exiftool_tmp");
}
