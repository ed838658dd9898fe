#pragma once

#include <chrono>
#include <memory>

#include <QObject>
#include <QTimer>

#include <QCoro/QCoroTask>

#include "callback_awaiter.h"

namespace corelink {

// Waits for the first of several signals of `object`: answers the index of
// the signal that fired, or -1 when `limit` passes or the object goes away.
// Unlike a plain signal await, a destroyed object never leaves the caller
// suspended for good.
template <typename Object, typename... Signals>
QCoro::Task<int> firstSignal(Object* object, std::chrono::milliseconds limit, Signals... signals)
{
    // Named, not a temporary: g++ 12 destroys a temporary awaiter twice.
    toolkit::CallbackAwaiter<int> fired([object, limit, signals...](std::function<void(int)> done) {
        auto* watch = new QObject;
        auto finished = std::make_shared<bool>(false);
        auto finish = [watch, finished, done](int index) {
            if (*finished)
                return;
            *finished = true;
            watch->deleteLater();
            done(index);
        };
        int index = 0;
        (QObject::connect(object, signals, watch, [finish, which = index++] { finish(which); }), ...);
        QObject::connect(object, &QObject::destroyed, watch, [finish] { finish(-1); });
        QTimer::singleShot(limit, watch, [finish] { finish(-1); });
    });
    const int index = co_await fired;
    co_return index;
}

} // namespace corelink
