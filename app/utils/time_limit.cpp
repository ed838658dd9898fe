#include "time_limit.h"

#include <memory>

#include <QCoro/QCoroSignal>
#include <QObject>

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
    if (!completion->done) {
        auto finished = qCoro(completion.get(), &Completion::finished, limit);
        const auto signalled = co_await std::move(finished);
        if (!signalled.has_value())
            co_return LimitedOutcome{true, nullptr};
    }
    co_return LimitedOutcome{false, completion->error};
}

} // namespace norv

#include "time_limit.moc"
