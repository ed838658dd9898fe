#pragma once

#include <chrono>

#include <QTimer>

namespace norv {

// Sets `timer` to repeat every `interval`. Whole seconds fire on the full
// second of the event loop's clock, so that the once-a-second timers (the
// connection time, the traffic sampler) share one wake instead of each
// waking the process at a moment of its own. Other intervals (tests) keep
// the usual timer.
inline void setRepeat(QTimer& timer, std::chrono::milliseconds interval)
{
    timer.setInterval(interval);
    timer.setTimerType(interval.count() > 0 && interval.count() % 1000 == 0 ? Qt::VeryCoarseTimer : Qt::CoarseTimer);
}

} // namespace norv
