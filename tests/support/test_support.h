#pragma once

#include <chrono>
#include <csignal>
#include <optional>
#include <stdexcept>
#include <sys/resource.h>
#include <type_traits>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

namespace testsupport {

// Files may grow no larger than `bytes` while it lives, as on a full disk:
// a write beyond it fails with EFBIG, also for root.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, m_previous.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_previous{};
    void (*m_handler)(int) = nullptr;
};

template <typename T>
using TaskValue = std::conditional_t<std::is_void_v<T>, bool, T>;

// Awaits `task` and records its outcome; parameters, not captures, so that
// nothing dangles once the caller's expression ends.
template <typename T>
QCoro::Task<void> recordTask(QCoro::Task<T> task, std::optional<TaskValue<T>>* value, std::exception_ptr* error,
                             bool* finished)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            *value = true;
        } else {
            *value = co_await std::move(task);
        }
    } catch (...) {
        *error = std::current_exception();
    }
    *finished = true;
}

// Runs a task to completion on the event loop, failing after `limit`.
template <typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    bool finished = false;
    std::exception_ptr error;
    std::optional<TaskValue<T>> value;
    auto recorder = recordTask(std::move(task), &value, &error, &finished);
    QDeadlineTimer deadline(limit);
    while (!finished && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    if (!finished)
        throw std::runtime_error("task did not finish in time");
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*value);
}

// Spins the event loop until `condition` holds or `limit` passes.
template <typename Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(5))
{
    QDeadlineTimer deadline(limit);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

} // namespace testsupport
