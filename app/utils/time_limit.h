#pragma once

#include <chrono>
#include <exception>

#include <QCoro/QCoroTask>

namespace norv {

struct LimitedOutcome {
    bool timedOut = false;
    // The operation's failure when it ended in time by failing.
    std::exception_ptr error;
};

// Waits for `task` at most `limit`. A task that is still running when the
// limit passes goes on by itself; its later outcome is dropped.
QCoro::Task<LimitedOutcome> awaitWithin(QCoro::Task<void> task, std::chrono::milliseconds limit);

} // namespace norv
