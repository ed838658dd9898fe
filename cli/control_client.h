#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>

#include "cli_command.h"

namespace cli {

// Puts the language in force for texts norvctl prints itself: the one chosen
// in the app, else the desktop's. Reads the store without writing to it.
void loadLanguage();

// Runs one control command (its name first): hands it to the running app, or,
// when none runs, takes the app's single-instance lock and carries it out on
// the store itself. Returns the exit code.
QCoro::Task<int> runControlCommand(QStringList arguments, CliIo io);

} // namespace cli
