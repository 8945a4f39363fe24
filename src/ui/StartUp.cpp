#include "ui/StartUp.h"

#include "util/ZpLowUtils.h"

#include <QCoreApplication>
#include <QFileInfo>

QString ChooseDataFolder() {
    // The settings file is named after the program file, as the settings object names it.
    const QString iniName =
        QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + QStringLiteral(".ini");
    return ChooseSettingsFolder(GetProgramFolder(), GetVendorDataFolder(), iniName);
}
