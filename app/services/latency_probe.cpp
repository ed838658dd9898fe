#include "latency_probe.h"

#include <memory>

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>

#include "callback_awaiter.h"

namespace norv {
namespace {

// Resolves with true once `socket` connects, false on its first error or when
// `timer` fires, whichever comes first.
toolkit::CallbackAwaiter<bool> connectedOrFailed(QTcpSocket* socket, QTimer* timer)
{
    return toolkit::CallbackAwaiter<bool>([socket, timer](std::function<void(bool)> done) {
        auto settle = std::make_shared<std::function<void(bool)>>(std::move(done));
        auto once = [socket, timer, settle](bool ok) {
            if (!*settle)
                return;
            auto finish = std::move(*settle);
            *settle = nullptr;
            timer->stop();
            QObject::disconnect(socket, nullptr, timer, nullptr);
            QObject::disconnect(timer, nullptr, socket, nullptr);
            // Resumed from the event loop, not from inside the socket's own
            // signal: the probe then aborts and destroys the socket, and Qt
            // went on using it after the signal returned.
            QTimer::singleShot(0, timer, [finish = std::move(finish), ok]() { finish(ok); });
        };
        QObject::connect(socket, &QAbstractSocket::connected, timer, [once]() { once(true); });
        QObject::connect(socket, &QAbstractSocket::errorOccurred, timer, [once]() { once(false); });
        QObject::connect(timer, &QTimer::timeout, socket, [once]() { once(false); });
        timer->start();
    });
}

struct SharedRun {
    QList<LatencyProbe::Target> targets;
    qsizetype next = 0;
    QHash<QString, int> results;
    LatencyProbe::ResultCallback onResult;
    LatencyProbe::Connector connect;
};

QCoro::Task<void> worker(std::shared_ptr<SharedRun> run)
{
    while (run->next < run->targets.size()) {
        const LatencyProbe::Target target = run->targets.at(run->next++);
        std::optional<int> delay;
        try {
            delay = co_await run->connect(target.host, target.port);
        } catch (...) {
            delay.reset();
        }
        const int value = delay.value_or(-1);
        run->results.insert(target.key, value);
        if (run->onResult)
            run->onResult(target.key, value);
    }
}

} // namespace

QCoro::Task<std::optional<int>> LatencyProbe::tcp(QString host, int port)
{
    if (port < 1 || port > 65535)
        co_return std::nullopt;
    QTcpSocket socket;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setInterval(kConnectTimeout);
    QElapsedTimer stopwatch;
    stopwatch.start();
    socket.connectToHost(host, static_cast<quint16>(port));
    // An address literal can fail or connect inside connectToHost itself.
    bool connected = socket.state() == QAbstractSocket::ConnectedState;
    if (!connected && socket.state() != QAbstractSocket::UnconnectedState) {
        auto waiting = connectedOrFailed(&socket, &timer);
        connected = co_await waiting;
    }
    const qint64 elapsed = stopwatch.elapsed();
    socket.abort();
    if (!connected)
        co_return std::nullopt;
    co_return static_cast<int>(elapsed);
}

QCoro::Task<QHash<QString, int>> LatencyProbe::tcpMany(QList<Target> targets, ResultCallback onResult,
                                                       Connector connect)
{
    auto run = std::make_shared<SharedRun>();
    run->targets = std::move(targets);
    run->onResult = std::move(onResult);
    run->connect = connect ? std::move(connect) : Connector(&LatencyProbe::tcp);
    const qsizetype workers = std::max<qsizetype>(1, std::min<qsizetype>(kMaxInFlight, run->targets.size()));
    // Tasks start at once; awaiting them in turn waits for all of them.
    std::vector<QCoro::Task<void>> running;
    running.reserve(workers);
    for (qsizetype i = 0; i < workers; ++i)
        running.push_back(worker(run));
    for (auto& task : running)
        co_await std::move(task);
    co_return run->results;
}

} // namespace norv
