/*
 * Makes a folder unwritable for the object's life and undoes it only when it worked.
 */
#include "support/ReadOnlyFolder.h"

#include <QFile>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

TReadOnlyFolder::TReadOnlyFolder(const QString& folder) : fName(QFile::encodeName(folder)) {
    // Others get mode 0500; root gets the immutable flag through ioctl.
    fOk = ::geteuid() != 0 ? ::chmod(fName.constData(), 0500) == 0 : SetImmutable(true);
}

TReadOnlyFolder::~TReadOnlyFolder() {
    // 0700 gives the owner write access back.
    if (!fOk)
        return;
    if (::geteuid() != 0)
        ::chmod(fName.constData(), 0700);
    else
        SetImmutable(false);
}

bool TReadOnlyFolder::SetImmutable(bool on) {
    const int fd = ::open(fName.constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        // Other attribute flags are kept; only the immutable bit changes.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}
