// The first steps of the program, before the main window exists.
#pragma once

#include <QString>

// Chooses the folder of the settings file: the program's folder when it already holds the file (a
// portable copy), else the per-user configuration folder (created when missing). Returns the folder
// chosen; tells the user and returns an empty text when it cannot be written.
QString ChooseDataFolder();
