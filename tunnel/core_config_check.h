#pragma once

#include <optional>

#include <QCoro/QCoroTask>
#include <QProcessEnvironment>
#include <QString>

namespace norv::tunnel {

// Runs the core's test mode on a configuration file (`<core> run -test -c
// FILE`): it loads and checks the file without running anything, and gets no
// capability. None when the core accepts the file, else the core's error
// lines without its banner.
QCoro::Task<std::optional<QString>> coreRefusal(QString program, QString configFile, QProcessEnvironment environment);

} // namespace norv::tunnel
