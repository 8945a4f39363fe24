#include "ui/StartUp.h"

#include "util/ZpLowUtils.h"
#include "util/ZpUserInterface.h"

#include <QDir>

QString ChooseDataFolder() {
    const QString programFolder = GetProgramFolder();
    if (IsFolderWritable(programFolder))
        return programFolder;
    const QString vendorFolder = GetVendorDataFolder();
    QDir().mkpath(vendorFolder);
    if (IsFolderWritable(vendorFolder))
        return vendorFolder;
    UserInterface().ShowMessage(QStringLiteral("Error. Can't access folder ") + vendorFolder, TMessageKind::Error);
    return QString();
}
