#pragma once

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QImage>
#include <QList>

namespace norv {

// Pictures of the screens, to look for QR codes on them. On X11 the app
// grabs each screen itself; Wayland lets no client do that, so the desktop's
// screenshot portal takes the picture (and may ask the user first).
class ScreenCapture {
public:
    // Empty when the user declined; throws an Exception with a message for
    // the user when no picture could be had.
    static QCoro::Task<QList<QImage>> capture();

    // The portal's way, on `bus`; `limit` bounds the wait for its answer,
    // which includes the time the user takes to approve.
    static QCoro::Task<QList<QImage>> throughPortal(QDBusConnection bus, std::chrono::milliseconds limit);
};

} // namespace norv
