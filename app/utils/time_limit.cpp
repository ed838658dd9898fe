/*
 * Bounds how long a caller waits for a coroutine, and sleeps until a timer fires or an owner is
 * destroyed. awaitWithin detaches the task into runToCompletion, which records success or the
 * caught exception in a shared Completion and emits finished. The waiter either finds done already
 * set or waits for that signal with a timeout. Shared ownership keeps the Completion alive for the
 * detached task after a timed-out waiter has returned.
 */
#include "time_limit.h"

#include <memory>

#include <QCoro/QCoroSignal>
#include <QObject>
#include <QTimer>

#include "callback_awaiter.h"

#include "dispatcher.h"

namespace norv {
namespace {

class Completion : public QObject {
    Q_OBJECT
public:
    bool done = false;
    std::exception_ptr error;
Q_SIGNALS:
    void finished();
};

// Catches everything so that a failing task still sets done and emits finished, with the exception
// kept for the waiter.
QCoro::Task<void> runToCompletion(QCoro::Task<void> task, std::shared_ptr<Completion> completion)
{
    try {
        co_await std::move(task);
    } catch (...) {
        completion->error = std::current_exception();
    }
    completion->done = true;
    Q_EMIT completion->finished();
}

} // namespace

QCoro::Task<LimitedOutcome> awaitWithin(QCoro::Task<void> task, std::chrono::milliseconds limit)
{
    auto completion = std::make_shared<Completion>();
    toolkit::detach(runToCompletion(std::move(task), completion));
    // A task that ends during detach has emitted finished before anyone listened, so the flag is
    // checked first; waiting then would only run into the limit.
    if (!completion->done) {
        auto finished = qCoro(completion.get(), &Completion::finished, limit);
        const auto signalled = co_await std::move(finished);
        // An empty optional means the limit passed before finished was emitted.
        if (!signalled.has_value())
            co_return LimitedOutcome{true, nullptr};
    }
    co_return LimitedOutcome{false, completion->error};
}

QCoro::Task<void> sleepWhileAlive(const QObject* owner, std::chrono::milliseconds duration)
{
    QTimer timer;
    timer.setSingleShot(true);
    QMetaObject::Connection elapsed;
    QMetaObject::Connection gone;
    toolkit::CallbackAwaiter<bool> woken([&](std::function<void(bool)> wake) {
        // Whichever comes first wakes the sleeper once.
        const auto wakeOnce = [&elapsed, &gone, wake] {
            QObject::disconnect(elapsed);
            QObject::disconnect(gone);
            wake(true);
        };
        elapsed = QObject::connect(&timer, &QTimer::timeout, &timer, wakeOnce);
        gone = QObject::connect(owner, &QObject::destroyed, &timer, wakeOnce);
        timer.start(duration);
    });
    co_await woken;
}

} // namespace norv

#include "time_limit.moc"
