/*
 * Measures how long a direct TCP connection to a host takes, without blocking the interface
 * thread. `tcp` resolves and connects on a global thread-pool worker and hands the delay back
 * through a shared promise that the coroutine awaits. `tcpMany` runs up to kMaxInFlight `worker`
 * coroutines over one SharedRun. Each worker draws the next target from a shared index, records
 * its delay and reports it at once. Any failed or thrown attempt is recorded as -1.
 */
#include "latency_probe.h"

#include <cerrno>
#include <memory>

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <QUrl>

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace norv {
namespace {

using Clock = std::chrono::steady_clock;

// Whether the socket connects to `address` before `deadline`.
bool connects(const addrinfo& address, Clock::time_point deadline)
{
    // The socket is non-blocking so that connect returns at once and the wait can be bounded by
    // poll against the deadline.
    const int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
    if (fd < 0)
        return false;
    bool connected = ::connect(fd, address.ai_addr, address.ai_addrlen) == 0;
    // Any errno other than EINPROGRESS means connect failed outright, so `connected` stays false
    // and no wait happens.
    if (!connected && errno == EINPROGRESS) {
        pollfd waiting{fd, POLLOUT, 0};
        int ready = 0;
        // A poll interrupted by a signal is retried with the remaining time worked out again, so
        // retries never run past the deadline.
        do {
            // Rounding up keeps a sub-millisecond remainder from becoming a zero wait: 0.4 ms left
            // polls for 1 ms. Once nothing is left, `ready` is 0 and the attempt counts as timed
            // out.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            ready = left > 0 ? ::poll(&waiting, 1, static_cast<int>(left)) : 0;
        } while (ready < 0 && errno == EINTR);
        int error = 0;
        socklen_t length = sizeof error;
        // POLLOUT only says the handshake ended. SO_ERROR tells whether it succeeded or was
        // refused.
        connected = ready == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
    ::close(fd);
    return connected;
}

// The milliseconds from the start of the name look-up until a connection
// opened. It runs on a worker thread, so the time is taken when the
// handshake completes, not when a busy interface thread gets round to it.
std::optional<int> timedConnect(const QByteArray& host, int port)
{
    // The clock starts before the name look-up, so resolver time counts both in the reported delay
    // and against the three-second budget.
    const auto start = Clock::now();
    const auto deadline = start + LatencyProbe::kConnectTimeout;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    // An empty host fails without calling the resolver.
    if (host.isEmpty() || ::getaddrinfo(host.constData(), QByteArray::number(port).constData(), &hints, &found) != 0)
        return std::nullopt;
    // The resolver's list is freed on every return path from here on.
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);
    // Addresses are tried in resolver order and share one deadline, so a slow first address leaves
    // less time for the next. The loop stops once the deadline has passed.
    for (const addrinfo* address = found; address && Clock::now() < deadline; address = address->ai_next) {
        if (connects(*address, deadline))
            return static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    }
    return std::nullopt;
}

// State shared by every worker and by tcpMany. The shared_ptr keeps it alive until the last holder
// ends, and `next` is the index of the next unclaimed target.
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
        // The index moves on before the await, so another worker that resumes in the meantime
        // takes the following target.
        const LatencyProbe::Target target = run->targets.at(run->next++);
        std::optional<int> delay;
        // A throwing connector counts as no answer, so the worker goes on with the targets still
        // left instead of ending.
        try {
            delay = co_await run->connect(target.host, target.port);
        } catch (...) {
            delay.reset();
        }
        const int value = delay.value_or(-1);
        // A key that appears twice keeps the delay measured last.
        run->results.insert(target.key, value);
        if (run->onResult)
            run->onResult(target.key, value);
    }
}

} // namespace

QCoro::Task<std::optional<int>> LatencyProbe::tcp(QString host, int port)
{
    // Ports outside 1..65535 fail at once, without occupying a pool thread.
    if (port < 1 || port > 65535)
        co_return std::nullopt;
    // The promise is shared between the pool task and this coroutine. The awaited future completes
    // when the task calls finish.
    auto promise = std::make_shared<QPromise<std::optional<int>>>();
    QFuture<std::optional<int>> result = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, host = QUrl::toAce(host), port]() {
        promise->addResult(timedConnect(host, port));
        promise->finish();
    });
    co_return co_await result;
}

QCoro::Task<QHash<QString, int>> LatencyProbe::tcpMany(QList<Target> targets, ResultCallback onResult,
                                                       Connector connect)
{
    auto run = std::make_shared<SharedRun>();
    run->targets = std::move(targets);
    run->onResult = std::move(onResult);
    run->connect = connect ? std::move(connect) : Connector(&LatencyProbe::tcp);
    // Worker count is clamped to 1..kMaxInFlight. Three targets start three workers, twenty start
    // six, and an empty list starts one worker that ends at once.
    const qsizetype workers = std::max<qsizetype>(1, std::min<qsizetype>(kMaxInFlight, run->targets.size()));
    // Tasks start at once; awaiting them in turn waits for all of them.
    std::vector<QCoro::Task<void>> running;
    running.reserve(workers);
    for (qsizetype i = 0; i < workers; ++i)
        running.push_back(worker(run));
    for (auto& task : running)
        co_await std::move(task);
    // The map is returned only after every worker has ended, so it holds every target's key.
    co_return run->results;
}

} // namespace norv
