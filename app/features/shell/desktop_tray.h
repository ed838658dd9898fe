#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include "notification_rules.h"
#include "tray_view.h"

class QMenu;
class QAction;
class QSystemTrayIcon;
class QWindow;

namespace norv {

class AppState;
class DesktopNotifier;
class KvStore;

// What closing the window does.
enum class CloseAction {
    // A tray holds the app: the window only hides.
    hideToTray,
    // No tray and the VPN is on: the user chooses whether it stays on.
    ask,
    close,
};

// The application's hook into the desktop: the tray icon with its menu,
// closes of the window, and desktop notifications. Where the desktop has a
// tray (StatusNotifierItem or XEmbed), closing the window hides it there;
// without one, closing while the VPN is on asks first. Quitting stops the VPN.
class DesktopTray : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application root starts the tray hook")

public:
    struct Platform {
        std::function<QCoro::Task<void>()> stopVpn;
        std::function<void()> destroyWindow;
        std::chrono::milliseconds stopLimit{6000};
    };

    struct Options {
        AppState* state = nullptr;
        QWindow* window = nullptr;
        KvStore* store = nullptr;
        Platform platform = {};
        // Whether the desktop shows tray icons now; none: asks Qt's tray support.
        std::function<bool()> trayAvailable = {};
        // Shows a desktop notification; none: over D-Bus.
        std::function<void(const DesktopEvent&)> notify = {};
    };

    // Set once the user has been told that closing the window leaves the app in the tray.
    static constexpr auto kTrayHintShownKey = "tray_hint_shown";

    // The exit alone, following nothing.
    explicit DesktopTray(Platform platform, QObject* parent = nullptr);
    ~DesktopTray() override;

    // The live hook for the application's window and state. The tray icon
    // appears only in a widgets application (QApplication) on a desktop with a tray.
    static std::unique_ptr<DesktopTray> start(Options options);

    // Shows the window, unminimised, raised and focused.
    Q_INVOKABLE void reveal();
    // Ctrl+W: as the window's close button.
    Q_INVOKABLE void closeWindow();
    // Answers to the question asked without a tray.
    Q_INVOKABLE void keepVpnAndClose();
    Q_INVOKABLE void disconnectAndClose();
    // Quit from the tray menu and Ctrl+Q.
    Q_INVOKABLE void quit();

    // A close of the window: starts the exit without waiting for it.
    void onWindowClose();
    // Stops the VPN (waiting at most `stopLimit`), then destroys the window;
    // runs once however often it is asked.
    QCoro::Task<void> exit();

    bool hasTrayIcon() const { return m_icon != nullptr; }
    const TrayView& view() const { return m_view; }
    CloseAction closeAction() const;

Q_SIGNALS:
    // Without a tray and with the VPN on, the window asks what closing means.
    void closeQuestionRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit DesktopTray(Options options);
    void createIcon();
    void follow();
    void refresh();
    void applyView(const TrayView& view);
    void rebuildServers();
    void onTunnelError(const QString& message);
    void tell(const DesktopEvent& event, bool quiet = false);
    WindowView windowView() const;
    bool trayAvailable() const;
    void hideToTray();
    QCoro::Task<void> toggleConnection();
    QCoro::Task<void> pickServer(QString id);
    QCoro::Task<void> pickAuto();

    Options m_options;
    AppState* m_state = nullptr;
    QPointer<QWindow> m_window;
    bool m_exiting = false;
    // Set while the window closes for good, past the hook.
    bool m_closing = false;
    std::optional<QString> m_error;
    ConnectionStatus m_lastStatus = ConnectionStatus::disconnected;
    bool m_wasBlocked = false;
    bool m_primed = false;
    TrayView m_view;
    NotificationRules m_rules;
    DesktopNotifier* m_notifier = nullptr;
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon* m_icon = nullptr;
    QAction* m_stateAction = nullptr;
    QAction* m_serverAction = nullptr;
    QAction* m_toggleAction = nullptr;
    QMenu* m_serversMenu = nullptr;
    QAction* m_showAction = nullptr;
    QAction* m_quitAction = nullptr;
};

} // namespace norv
