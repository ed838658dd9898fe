#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>

#include "cli_command.h"

namespace cli {

// Puts the language in force for texts norvctl prints itself: the one chosen
// in the app, else the desktop's. Reads the store without writing to it.
void loadLanguage();

// One line on `err` for each piece of saved data the open store could not
// read, with where its copy is kept.
void reportStoreDamage(QTextStream& err);

// Opens the app's store for a command that only reads it but needs the
// device id: read-only when the id is stored; else the id is made under the
// app's single-instance lock, which stays held until norvctl exits. Throws
// when the app holds the lock and has stored none.
QCoro::Task<void> openStoreWithDeviceId();

// Runs one control command (its name first): hands it to the running app, or,
// when none runs, takes the app's single-instance lock and carries it out on
// the store itself. Returns the exit code.
QCoro::Task<int> runControlCommand(QStringList arguments, CliIo io);

} // namespace cli
