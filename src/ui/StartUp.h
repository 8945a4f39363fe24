// The first steps of the program, before the main window exists.
#pragma once

#include <QString>

// Chooses the folder of the settings file: the program's folder when it is writable, else the
// per-user configuration folder (created when missing). Returns the folder chosen; tells the user
// and returns an empty text when neither can be written.
QString ChooseDataFolder();
