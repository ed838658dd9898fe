#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include "control/app_control.h"
#include "features/account/account_controller.h"
#include "features/shell/desktop_tray.h"
#include "features/update/update_controller.h"
#include "state/app_state.h"

class QWindow;

namespace toolkit {
class AppLinks;
}

namespace norv {

// The application root: owns the application state and the account and
// update controllers for the life of the interface, takes incoming links and
// the commands of norvctl,
// refreshes due subscriptions every 30 minutes and when the application comes
// back to the foreground, and offers updates. The window's QML frame reads
// the controllers from it and hosts the notices and the update sheet.
class App : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The start-up sequence creates the application root")
    Q_PROPERTY(norv::AppState* appState READ appState CONSTANT)
    Q_PROPERTY(norv::AccountController* account READ account CONSTANT)
    Q_PROPERTY(norv::UpdateController* updates READ updates NOTIFY updatesChanged)
    // The tray and window hook; always there, with a tray icon only where the desktop has a tray.
    Q_PROPERTY(norv::DesktopTray* tray READ tray CONSTANT)
    // Set by the frame while it can show the update sheet.
    Q_PROPERTY(bool sheetHostReady MEMBER m_sheetHostReady NOTIFY sheetHostReadyChanged)

public:
    static constexpr std::chrono::minutes kRefreshInterval{30};

    struct Options {
        // Each none: the real one (process-wide service and store, desktop
        // account link, this edition's update controller).
        std::function<std::unique_ptr<AppState>()> makeAppState;
        std::function<std::unique_ptr<AccountController>(AccountAppState&)> makeAccount;
        std::function<QCoro::Task<std::unique_ptr<UpdateController>>(UpdateController::StopVpn)> makeUpdates;
        // The incoming-link source; none when the process serves no links.
        toolkit::AppLinks* appLinks = nullptr;
        QString webConnectHost;
        std::chrono::milliseconds refreshInterval = kRefreshInterval;
        // The application window; none: the parent, when it is a window.
        QWindow* window = nullptr;
    };

    // Mounts at once: creates the state and controllers and starts the
    // background work.
    explicit App(Options options, QObject* parent = nullptr);
    // Unmounts.
    ~App() override;

    AppState* appState() const { return m_appState.get(); }
    AccountController* account() const { return m_account.get(); }
    UpdateController* updates() const { return m_updates.get(); }
    DesktopTray* tray() const { return m_tray.get(); }
    bool mounted() const { return m_mounted; }

    QCoro::Task<void> handleUri(QUrl link);
    QCoro::Task<void> importKey(QString keyText);
    QCoro::Task<void> signInFromLink();
    QCoro::Task<void> checkUpdates();
    // The application came back to the foreground.
    void onResumed();
    // The desktop's languages changed.
    void onSystemLocaleChanged();
    // Stops the timer and the link stream and disposes the controllers, in
    // that order; later calls do nothing.
    void unmount();

    // The frame closed the sheet it was asked to show.
    Q_INVOKABLE void updateSheetClosed();

Q_SIGNALS:
    void updatesChanged();
    void sheetHostReadyChanged();
    // The frame shows the update sheet, then calls updateSheetClosed().
    void updateSheetRequested();
    void updateSheetFinished();
    // The account controller finished loading.
    void accountReady();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void mount();
    QCoro::Task<void> loadAccount();
    QCoro::Task<void> createUpdates();
    QCoro::Task<void> initDeepLinks();
    void serveControl();
    void startTray();
    void followLifecycle();
    void onApplicationStateChanged(Qt::ApplicationState state);

    Options m_options;
    std::unique_ptr<AppState> m_appState;
    // Outlives unmounting: commands under way finish against the state.
    std::unique_ptr<AppControl> m_control;
    std::unique_ptr<AccountAppState> m_accountLink;
    std::unique_ptr<AccountController> m_account;
    std::unique_ptr<UpdateController> m_updates;
    std::unique_ptr<DesktopTray> m_tray;
    bool m_accountLoaded = false;
    bool m_updatePrompted = false;
    bool m_updateSheetOpen = false;
    bool m_sheetHostReady = false;
    bool m_mounted = false;
    bool m_wasActive = false;
    bool m_leftForeground = false;
    QTimer m_refreshTimer;
    QMetaObject::Connection m_linkSubscription;
    QMetaObject::Connection m_lifecycleSubscription;
    // Turned false on unmount: pending steps stop touching the root.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace norv
