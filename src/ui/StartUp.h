// The first steps of the program, before the main window exists.
#pragma once

#include <QString>

// Chooses the folder of the settings file: the program's folder when it is writable, else the
// per-user configuration folder (created when missing). Sets DataFolder and returns true; tells
// the user and returns false when neither can be written.
bool ChooseDataFolder();
