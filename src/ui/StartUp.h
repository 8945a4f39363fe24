// The first steps of the program, before the main window exists.
#pragma once

#include <QString>

// Chooses the folder of the settings file: the program's folder when it already holds the file (a
// portable copy), else the per-user configuration folder (created when missing). Sets DataFolder
// and returns true; tells the user and returns false when the folder cannot be written.
bool ChooseDataFolder();
