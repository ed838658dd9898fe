/*
 * Drives the connection readout of a screen. It follows the bound AppState's changed signal,
 * starts a connected-time clock from the service's connect time, turns traffic samples into
 * megabit speeds and runs the power button. onStatus() is the hub: a connected status starts the
 * clock and the traffic subscription, any other status stops and zeroes them. The seconds timer
 * runs only while connected and on screen; speeds are stored quietly off screen. The power and
 * sheet coroutines keep QPointers, so their notices are skipped once the ticker is gone.
 */
#include "connection_ticker.h"

#include <exception>

#include <QQuickItem>

#include "dispatcher.h"
#include "features/servers/server_sheets.h"
#include "l10n/l10n.h"
#include "services/tunnel_message.h"
#include "services/vpn_service.h"
#include "theme/notice_center.h"
#include "utils/logger.h"
#include "utils/second_timer.h"

using namespace Qt::StringLiterals;

namespace norv {

namespace {

// Bytes per second to megabits per second, with 1024 x 1024 bytes to the megabyte.
double megabits(qint64 bytesPerSecond)
{
    // Example: 1,048,576 bytes per second gives 8.0.
    return static_cast<double>(bytesPerSecond) / 1024 / 1024 * 8;
}

QCoro::Task<void> appAddServerSheet(QObject* context)
{
    return showAddServerSheet(qobject_cast<QQuickItem*>(context));
}

} // namespace

PowerState powerStateOf(const AppState& state)
{
    // Having no profiles outranks any status, so the button offers to add a server.
    if (state.profileCount() == 0)
        return PowerState::empty;
    switch (state.status()) {
    case ConnectionStatus::connected: return PowerState::on;
    case ConnectionStatus::connecting: return PowerState::connecting;
    default: return PowerState::off;
    }
}

ConnectionTicker::ConnectionTicker(QObject* parent) : ConnectionTicker(Options{}, parent) {}

ConnectionTicker::ConnectionTicker(Options options, QObject* parent) : QObject(parent), m_options(std::move(options))
{
    setRepeat(m_timer, m_options.tick);
    connect(&m_timer, &QTimer::timeout, this, &ConnectionTicker::updateElapsed);
}

ConnectionTicker::~ConnectionTicker() = default;

void ConnectionTicker::bind(AppState* state)
{
    if (state == m_bound)
        return;
    // Only the first binding hooks the service's error signal; that connection is kept across
    // later rebinds.
    const bool first = !m_bound;
    disconnect(m_stateSubscription);
    disconnect(m_noticeSubscription);
    m_bound = state;
    if (state) {
        m_stateSubscription = connect(state, &AppState::changed, this, &ConnectionTicker::onStatus);
        // Notices follow the state in force, so a replaced state's notices still show.
        m_noticeSubscription = connect(state, &AppState::notice, this, &ConnectionTicker::snack);
        if (first && !m_errorSubscription) {
            m_errorSubscription = connect(service(), &VpnService::error, this, [](const QString& message) {
                const TunnelMessage told = tunnelMessage(message);
                NoticeCenter::instance()->show(L10n::instance().s().homeTunnelStopped(told.text), told.asksAction);
            });
        }
    }
    // Runs on unbinding too, so a null state stops the clock and zeroes the values.
    Q_EMIT appStateChanged();
    onStatus();
}

PowerState ConnectionTicker::powerState() const
{
    return m_bound ? powerStateOf(*m_bound) : PowerState::off;
}

VpnService* ConnectionTicker::service() const
{
    // Order: the injected service, then the bound state's, then the global instance.
    if (m_options.service)
        return m_options.service;
    return m_bound ? &m_bound->service() : &VpnService::instance();
}

QDateTime ConnectionTicker::now() const
{
    return m_options.now ? m_options.now() : QDateTime::currentDateTime();
}

void ConnectionTicker::onStatus()
{
    if (m_bound && m_bound->status() == ConnectionStatus::connected) {
        startTimer();
        // One subscription per connected stretch; repeated changed signals while connected reuse
        // it.
        if (!m_trafficSubscription) {
            m_trafficSubscription = connect(service(), &VpnService::traffic, this,
                                            [this](VpnTraffic sample) { onTraffic(sample.up, sample.down); });
        }
    } else {
        m_timer.stop();
        disconnect(m_trafficSubscription);
        // Cleared so the next connected status subscribes again.
        m_trafficSubscription = {};
        // Values are zeroed only when a clock was running, so a repeated non-connected status
        // changes nothing.
        if (m_connectedSince) {
            m_connectedSince.reset();
            m_elapsedSeconds = 0;
            m_downMbps = 0;
            m_upMbps = 0;
        }
    }
    Q_EMIT changed();
}

void ConnectionTicker::startTimer()
{
    // Already counting: later signals while connected keep the original start.
    if (m_connectedSince)
        return;
    // The service's own connect time lets a screen opened mid-connection show the full duration;
    // now() is the fallback.
    m_connectedSince = service()->connectedAt().value_or(now());
    updateElapsed();
    // Off screen only the start is set; setOnScreen(true) starts the timer later.
    if (m_onScreen)
        m_timer.start();
}

void ConnectionTicker::setOnScreen(bool onScreen)
{
    if (onScreen == m_onScreen)
        return;
    m_onScreen = onScreen;
    Q_EMIT onScreenChanged();
    if (!onScreen) {
        m_timer.stop();
        return;
    }
    if (m_connectedSince) {
        // Also shows the speeds that came meanwhile.
        updateElapsed();
        m_timer.start();
    }
}

void ConnectionTicker::updateElapsed()
{
    // A tick after the clock was cleared stops the timer instead of counting.
    if (!m_connectedSince) {
        m_timer.stop();
        return;
    }
    // A clock set back must not show a negative time.
    m_elapsedSeconds = static_cast<int>(std::max<qint64>(0, m_connectedSince->msecsTo(now()) / 1000));
    Q_EMIT changed();
}

void ConnectionTicker::onTraffic(qint64 up, qint64 down)
{
    m_downMbps = megabits(down);
    m_upMbps = megabits(up);
    // Nobody looks: a change would only have the window drawn for nothing.
    if (m_onScreen)
        Q_EMIT changed();
}

void ConnectionTicker::snack(const QString& text)
{
    NoticeCenter::instance()->show(text);
}

QCoro::Task<void> ConnectionTicker::togglePower(std::function<void()> onOpenServers)
{
    // The state is copied before any await, so a rebind during the call does not change which
    // state is acted on.
    const QPointer<AppState> state = m_bound;
    if (!state)
        co_return;
    // Lets notices after an await check that the ticker still exists.
    const QPointer<ConnectionTicker> self(this);
    switch (powerStateOf(*state)) {
    case PowerState::empty: co_await openAddServerSheet(); co_return;
    case PowerState::connecting: // the user changed their mind: the stop waits for the start
    case PowerState::on: {
        std::exception_ptr failure;
        try {
            co_await state->disconnect();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure && self)
            self->snack(L10n::instance().s().homeDisconnectError(toolkit::describeException(failure)));
        co_return;
    }
    case PowerState::off: break;
    }

    const std::optional<Profile>& selected = state->selected();
    // No selected server, or one without a key, means nothing to connect: the caller's servers
    // callback runs instead.
    if (!selected || selected->rawKey.isEmpty()) {
        if (onOpenServers)
            onOpenServers();
        co_return;
    }
    std::exception_ptr failure;
    try {
        co_await state->connect();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The exception text becomes a tunnel message, is logged, and is shown with its asksAction
        // flag.
        const TunnelMessage told = tunnelMessage(toolkit::describeException(failure));
        logVpnError(u"Connection failed"_s, told.text);
        if (self)
            NoticeCenter::instance()->show(L10n::instance().s().homeConnectionError(told.text), told.asksAction);
    }
}

QCoro::QmlTask ConnectionTicker::togglePower(const QJSValue& onOpenServers)
{
    return togglePower([onOpenServers]() mutable {
        // A non-function value from QML is ignored.
        if (onOpenServers.isCallable())
            onOpenServers.call();
    });
}

QCoro::QmlTask ConnectionTicker::addServer()
{
    return openAddServerSheet();
}

QCoro::Task<void> ConnectionTicker::openAddServerSheet()
{
    // An injected sheet wins; otherwise the application sheet opens over the parent, which reaches
    // it as null when it is not a QQuickItem.
    const AddServerSheet sheet = m_options.showAddServer ? m_options.showAddServer : AddServerSheet(appAddServerSheet);
    if (sheet)
        co_await sheet(parent());
}

} // namespace norv
