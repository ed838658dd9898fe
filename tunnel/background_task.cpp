/*
 * Runs a coroutine that nobody awaits. Any std::exception escaping it is caught and logged under
 * lcExtension instead of propagating.
 */
#include "background_task.h"

namespace norv::tunnel {
namespace {

QCoro::Task<void> guarded(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (const std::exception& error) {
        qCWarning(lcExtension) << "background task failed:" << error.what();
    }
}

} // namespace

void runInBackground(QCoro::Task<void> task)
{
    guarded(std::move(task));
}

} // namespace norv::tunnel
