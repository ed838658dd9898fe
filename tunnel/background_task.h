#pragma once

#include <QCoro/QCoroTask>

#include "log_categories.h"

namespace norv::tunnel {

// Starts a task nobody awaits; an exception escaping it is logged, never
// allowed to end the extension while it carries traffic.
void runInBackground(QCoro::Task<void> task);

} // namespace norv::tunnel
