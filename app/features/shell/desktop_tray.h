// Dormant in this edition: the hook creates no tray and follows no window events.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QCoro/QCoroTask>

namespace norv {

// The application's hook into the desktop's tray and window events. This
// edition shows no tray icon and follows no window events: `start` gives none
// and `reveal` leaves the window where it is. The orderly exit is kept for a
// tray that reports window closes.
class DesktopTray {
public:
    struct Platform {
        std::function<QCoro::Task<void>()> stopVpn;
        std::function<void()> destroyWindow;
        std::chrono::milliseconds stopLimit{6000};
    };

    explicit DesktopTray(Platform platform) : m_platform(std::move(platform)) {}

    static QCoro::Task<std::unique_ptr<DesktopTray>> start();
    static QCoro::Task<void> reveal();

    // A close of the window: starts the exit without waiting for it.
    void onWindowClose();
    // Stops the VPN (waiting at most `stopLimit`), then destroys the window;
    // runs once however often it is asked.
    QCoro::Task<void> exit();

private:
    Platform m_platform;
    bool m_exiting = false;
};

} // namespace norv
