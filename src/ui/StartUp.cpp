#include "ui/StartUp.h"

#include "settings/Settings.h"
#include "util/ZpLowUtils.h"

#include <QCoreApplication>
#include <QFileInfo>

bool ChooseDataFolder() {
    // The settings file is named after the program file, as the settings object names it.
    const QString iniName =
        QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + QStringLiteral(".ini");
    DataFolder = ChooseSettingsFolder(GetProgramFolder(), GetVendorDataFolder(), iniName);
    return !DataFolder.isEmpty();
}
