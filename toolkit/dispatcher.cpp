/*
 * Holds one process-wide handler for errors that escape detached tasks, and passes each such error
 * to it with a text backtrace, or logs a warning naming the error when no handler is set.
 */
#include "dispatcher.h"

#include <execinfo.h>

#include <QDebug>

namespace toolkit {
namespace {

UncaughtErrorHandler& handlerSlot()
{
    static UncaughtErrorHandler handler;
    return handler;
}

QString currentStack()
{
    void* frames[64];
    // At most 64 frames are captured. backtrace_symbols returns one malloc'd block, released by
    // free; a null result leaves the text empty.
    const int count = backtrace(frames, 64);
    char** symbols = backtrace_symbols(frames, count);
    QStringList lines;
    for (int i = 0; symbols && i < count; ++i)
        lines << QString::fromLocal8Bit(symbols[i]);
    free(symbols);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

void setUncaughtErrorHandler(UncaughtErrorHandler handler)
{
    handlerSlot() = std::move(handler);
}

QString describeException(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

void reportUncaughtError(std::exception_ptr error)
{
    // The stack is taken here, when the error is reported, not where it was thrown.
    if (handlerSlot())
        handlerSlot()(error, currentStack());
    else
        qWarning().noquote() << "Uncaught error:" << describeException(error);
}

} // namespace toolkit
