#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJSValue>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include "power_state.h"
#include "state/app_state.h"

namespace norv {

class VpnService;

// `empty` without profiles, otherwise the connection status as a look.
PowerState powerStateOf(const AppState& state);

// What a screen showing the connection carries: it follows the application
// state's status, counts the connected time once a second, turns traffic
// samples into speeds, shows tunnel errors and notices, and runs the power
// button. Everything stops with the object (the screen going away).
class ConnectionTicker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(norv::AppState* appState READ appState WRITE bind NOTIFY appStateChanged)
    // A Power value.
    Q_PROPERTY(int powerState READ qmlPowerState NOTIFY changed)
    Q_PROPERTY(int elapsedSeconds READ elapsedSeconds NOTIFY changed)
    Q_PROPERTY(double downMbps READ downMbps NOTIFY changed)
    Q_PROPERTY(double upMbps READ upMbps NOTIFY changed)
    // Whether anyone sees the values (the screen shown in a window that is
    // not minimised). Off screen the count of seconds rests and samples are
    // kept quietly; back on screen everything catches up at once.
    Q_PROPERTY(bool onScreen READ onScreen WRITE setOnScreen NOTIFY onScreenChanged)

public:
    // Opens the add-server sheet over `context`; completes when it closes.
    using AddServerSheet = std::function<QCoro::Task<void>(QObject* context)>;

    struct Options {
        // None: the bound state's service.
        VpnService* service = nullptr;
        std::function<QDateTime()> now;
        std::chrono::milliseconds tick{1000};
        // None: the application's add-server sheet.
        AddServerSheet showAddServer;
    };

    explicit ConnectionTicker(QObject* parent = nullptr);
    explicit ConnectionTicker(Options options, QObject* parent = nullptr);
    ~ConnectionTicker() override;

    AppState* appState() const { return m_bound; }
    // Follows `state` from now on; binding the same state again does nothing.
    void bind(AppState* state);

    PowerState powerState() const;
    int qmlPowerState() const { return static_cast<int>(powerState()); }
    int elapsedSeconds() const { return m_elapsedSeconds; }
    double downMbps() const { return m_downMbps; }
    double upMbps() const { return m_upMbps; }
    const std::optional<QDateTime>& connectedSince() const { return m_connectedSince; }
    bool ticking() const { return m_timer.isActive(); }
    bool onScreen() const { return m_onScreen; }
    void setOnScreen(bool onScreen);

    // Connects, disconnects (also while connecting), opens the add-server
    // sheet, or runs `onOpenServers` when there is no usable server.
    // Failures become messages; it never throws.
    QCoro::Task<void> togglePower(std::function<void()> onOpenServers);
    // For QML: `onOpenServers` is a function.
    Q_INVOKABLE QCoro::QmlTask togglePower(const QJSValue& onOpenServers);
    // Opens the add-server sheet; completes when it closes.
    Q_INVOKABLE QCoro::QmlTask addServer();
    // A message at the bottom of the window for a few seconds.
    Q_INVOKABLE void snack(const QString& text);

Q_SIGNALS:
    void appStateChanged();
    void onScreenChanged();
    // After any shown value changed.
    void changed();

private:
    QCoro::Task<void> openAddServerSheet();
    VpnService* service() const;
    QDateTime now() const;
    void onStatus();
    void startTimer();
    void updateElapsed();
    void onTraffic(qint64 up, qint64 down);

    Options m_options;
    QPointer<AppState> m_bound;
    QMetaObject::Connection m_stateSubscription;
    QMetaObject::Connection m_trafficSubscription;
    QMetaObject::Connection m_errorSubscription;
    QMetaObject::Connection m_noticeSubscription;
    QTimer m_timer;
    std::optional<QDateTime> m_connectedSince;
    int m_elapsedSeconds = 0;
    double m_downMbps = 0;
    double m_upMbps = 0;
    bool m_onScreen = true;
};

} // namespace norv
