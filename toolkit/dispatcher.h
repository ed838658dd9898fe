#pragma once

#include <exception>
#include <functional>

#include <QCoro/QCoroTask>
#include <QString>

namespace toolkit {

// Receives errors that escape detached tasks, with whatever stack text exists.
using UncaughtErrorHandler = std::function<void(std::exception_ptr error, const QString& stack)>;

void setUncaughtErrorHandler(UncaughtErrorHandler handler);
void reportUncaughtError(std::exception_ptr error);

// Text of an exception for messages: what() for standard exceptions.
QString describeException(std::exception_ptr error);

// Starts a task nobody awaits. An exception escaping it goes to the
// uncaught-error handler instead of being lost.
template <typename T>
void detach(QCoro::Task<T> task)
{
    [](QCoro::Task<T> inner) -> QCoro::Task<void> {
        try {
            co_await std::move(inner);
        } catch (...) {
            reportUncaughtError(std::current_exception());
        }
    }(std::move(task));
}

} // namespace toolkit
