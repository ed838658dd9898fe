#pragma once

#include <QCoro/QCoroTask>
#include <QLoggingCategory>

namespace norv::tunnel {

Q_DECLARE_LOGGING_CATEGORY(lcExtension)

// Starts a task nobody awaits; an exception escaping it is logged, never
// allowed to end the extension while it carries traffic.
void runInBackground(QCoro::Task<void> task);

} // namespace norv::tunnel
