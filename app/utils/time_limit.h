#pragma once

#include <chrono>
#include <exception>

#include <QCoro/QCoroTask>

class QObject;

namespace norv {

struct LimitedOutcome {
    bool timedOut = false;
    // The operation's failure when it ended in time by failing.
    std::exception_ptr error;
};

// Waits for `task` at most `limit`. A task that is still running when the
// limit passes goes on by itself; its later outcome is dropped.
QCoro::Task<LimitedOutcome> awaitWithin(QCoro::Task<void> task, std::chrono::milliseconds limit);

// Sleeps for `duration`, or only until `owner` is destroyed if that comes
// first: work an owner leaves pending then ends with it instead of staying
// suspended on a timer that may never fire.
QCoro::Task<void> sleepWhileAlive(const QObject* owner, std::chrono::milliseconds duration);

} // namespace norv
