#include "ui/StartUp.h"

#include "settings/Settings.h"
#include "util/ZpLowUtils.h"
#include "util/ZpUserInterface.h"

#include <QDir>

bool ChooseDataFolder() {
    const QString programFolder = GetProgramFolder();
    if (IsFolderWritable(programFolder)) {
        DataFolder = programFolder;
        return true;
    }
    const QString vendorFolder = GetVendorDataFolder();
    QDir().mkpath(vendorFolder);
    DataFolder = vendorFolder;
    if (IsFolderWritable(vendorFolder))
        return true;
    UserInterface().ShowMessage(QStringLiteral("Error. Can't access folder ") + vendorFolder, TMessageKind::Error);
    return false;
}
