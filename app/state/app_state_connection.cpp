/*
 * Connection side of AppState: it builds a VpnSession from the selected profile, its subscription
 * and an optional mobile profile, then starts, reloads, switches or stops it through m_service.
 * Server changes go to the running core by tag when it already carries the server, and otherwise
 * to a full reconnect. Latency probes go to the core's URL test or to plain TCP connects, and
 * their results are merged into m_latencies and sent out in throttled batches. A health check that
 * runs after each connect can move a pinned, unresponsive server to a fallback. After every await,
 * the shared m_alive flag is read again, and once dispose() clears it no step touches the state
 * any more.
 */
#include "app_state.h"

#include <algorithm>
#include <stdexcept>

#include <QCoreApplication>
#include <QCoro/QCoroTimer>

#include "dispatcher.h"
#include "features/servers/server_display.h"
#include "l10n/l10n.h"
#include "services/auto_fallback.h"
#include "services/tunnel_message.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace norv {

namespace {

// Ends a signal connection when the step that made it ends, however it ends.
class ScopedConnection {
public:
    // Takes over the handle, and with copying deleted the destructor disconnects it exactly once.
    explicit ScopedConnection(QMetaObject::Connection connection) : m_connection(std::move(connection)) {}
    ~ScopedConnection() { QObject::disconnect(m_connection); }
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;

private:
    QMetaObject::Connection m_connection;
};

} // namespace

// With no selection the list is empty. A profile outside any subscription goes alone. A subscribed
// profile brings every profile of its subscription, and if that subscription lists none, the
// selected profile alone is used.
QList<Profile> AppState::serversForSession() const
{
    if (!m_selected)
        return {};
    if (!m_selected->subscriptionId)
        return {*m_selected};
    QList<Profile> servers = profilesOf(*m_selected->subscriptionId);
    if (servers.isEmpty())
        servers.append(*m_selected);
    return servers;
}

// Yields a routing profile only when the profile belongs to a subscription whose metadata enables
// routing; the header text comes from that subscription's meta.routing.
std::optional<RoutingProfile> AppState::routingProfileFor(const Profile& profile) const
{
    const std::optional<Subscription> subscription = subscriptionOf(profile);
    if (!subscription || !subscription->meta.routingEnabled)
        return std::nullopt;
    try {
        return RoutingProfile::parseHeader(subscription->meta.routing);
    } catch (const std::exception& error) {
        // A malformed header must not keep the user from connecting: route without it.
        logVpnError(u"Профиль маршрутизации подписки не прочитан"_s, error);
        return std::nullopt;
    }
}

std::optional<RoutingProfile> AppState::routingProfileForSession() const
{
    return m_selected ? routingProfileFor(*m_selected) : std::nullopt;
}

// Builds the secondary session for mobileProfile(). It returns nothing when auto-select is off and
// that profile is already the manual selection. The session always pins the mobile profile as
// selectedId and copies the main session's routing and kill-switch settings.
std::optional<VpnSession> AppState::mobileSession() const
{
    const std::optional<Profile> mobile = mobileProfile();
    if (!mobile)
        return std::nullopt;
    if (!m_autoSelect && m_selected && m_selected->id == mobile->id)
        return std::nullopt;
    VpnSession session;
    if (mobile->subscriptionId)
        session.servers = profilesOf(*mobile->subscriptionId);
    if (session.servers.isEmpty())
        session.servers.append(*mobile);
    session.selectedId = mobile->id;
    session.routingProfile = routingProfileFor(*mobile);
    session.routing = m_routing;
    session.killSwitch = m_killSwitch;
    return session;
}

// selectedId is left empty in auto-select mode, and selectRunningServer reads a running session
// without it as auto. The mobile session, when there is one, rides along as a shared const
// pointer.
std::optional<VpnSession> AppState::buildSession() const
{
    QList<Profile> servers = serversForSession();
    if (servers.isEmpty())
        return std::nullopt;
    VpnSession session;
    session.servers = std::move(servers);
    if (!m_autoSelect && m_selected)
        session.selectedId = m_selected->id;
    session.routingProfile = routingProfileForSession();
    session.routing = m_routing;
    session.killSwitch = m_killSwitch;
    if (std::optional<VpnSession> mobile = mobileSession())
        session.mobile = std::make_shared<const VpnSession>(std::move(*mobile));
    return session;
}

// On success the status stays connecting here, and onVpnStatus moves it on from the service's
// status events. m_autoSwitches is reset, so each connect gives the health check a fresh budget of
// fallbacks.
QCoro::Task<void> AppState::connect()
{
    std::optional<VpnSession> session = buildSession();
    if (!session)
        throw std::logic_error("Нет выбранного сервера");
    // While connected, a start goes to the running tunnel as a reload, which
    // it may refuse and then keep the configuration it runs.
    const bool wasRunning = m_status == ConnectionStatus::connected && m_service->current();
    m_autoSwitches = 0;
    m_status = ConnectionStatus::connecting;
    notify();

    // Copied before the await so the flag can still be read after dispose() has cleared it.
    const std::shared_ptr<bool> alive = m_alive;
    // The error is held, not left to propagate, so the status can be restored before the caller
    // sees it.
    std::exception_ptr failure;
    try {
        co_await m_service->startSession(std::move(*session));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    // After dispose nothing is changed, but the error still reaches the caller.
    if (*alive) {
        // The service forgets the session when the tunnel stops, so a session
        // still there is the one that carries the traffic.
        if (wasRunning && m_service->current()) {
            // A refused reload left the old tunnel running, so the state goes back to connected
            // and the selection is aligned with what actually runs.
            m_status = ConnectionStatus::connected;
            selectRunningServer();
        } else {
            m_status = ConnectionStatus::disconnected;
        }
        notify();
    }
    std::rethrow_exception(failure);
}

// Requires m_service->current() to be set, because it is dereferenced at once. A pinned running
// session selects that profile when the repository knows it and turns auto-select off. Otherwise
// auto-select is turned on, the current selection is kept if its id is a running tag, and if not,
// the first running server found in the repository is selected.
void AppState::selectRunningServer()
{
    const VpnSession& running = *m_service->current();
    if (running.selectedId) {
        if (const std::optional<Profile> pinned = profileById(*running.selectedId)) {
            m_selected = pinned;
            m_profileRepository.setActiveId(pinned->id);
        }
        setAutoSelect(false);
        return;
    }
    if (!m_selected || !running.tags().contains(m_selected->id)) {
        for (const Profile& server : running.servers) {
            if (const std::optional<Profile> known = profileById(server.id)) {
                m_selected = known;
                m_profileRepository.setActiveId(known->id);
                break;
            }
        }
    }
    setAutoSelect(true);
}

// The status becomes disconnected even when stopping failed, and only then is the error rethrown.
QCoro::Task<void> AppState::disconnect()
{
    const std::shared_ptr<bool> alive = m_alive;
    std::exception_ptr failure;
    try {
        co_await m_service->stopVpn();
    } catch (...) {
        failure = std::current_exception();
    }
    if (*alive) {
        m_status = ConnectionStatus::disconnected;
        notify();
    }
    if (failure)
        std::rethrow_exception(failure);
}

// Acts only while connected. If the selection no longer yields a session, the tunnel is stopped. A
// failed reload falls back to a full connect, and that connect's errors reach the caller.
QCoro::Task<void> AppState::reloadIfConnected()
{
    if (m_status != ConnectionStatus::connected)
        co_return;
    std::optional<VpnSession> session = buildSession();
    if (!session) {
        co_await disconnect();
        co_return;
    }
    const std::shared_ptr<bool> alive = m_alive;
    bool reloaded = true;
    try {
        co_await m_service->reloadSession(std::move(*session));
    } catch (...) {
        logVpnError(u"reload не удался, переподключаемся"_s, std::current_exception());
        reloaded = false;
    }
    if (!reloaded && *alive)
        co_await connect();
}

QCoro::Task<void> AppState::switchToProfile(Profile profile)
{
    // Read before the selection changes. A profile whose id is among the running core's tags can
    // be switched to without a restart.
    const bool inCore = m_service->runningTags().contains(profile.id);
    LibraryChange change(*this);
    m_selected = profile;
    m_profileRepository.setActiveId(profile.id);
    setAutoSelect(false);
    // The new selection and the manual mode are committed and announced even when disconnected,
    // and only then is the tunnel touched.
    change.commit();
    notify();
    if (m_status != ConnectionStatus::connected)
        co_return;
    // Named first: g++ 12 destroys temporaries of a co_await expression twice.
    const std::optional<QString> tag = inCore ? std::optional<QString>(profile.id) : std::nullopt;
    const QString reason = u"switchToProfile"_s;
    co_await switchRunning(tag, reason);
}

// A subscription with no profiles changes nothing. The check is false when the core runs nothing,
// so an idle core never gets the auto tag.
QCoro::Task<void> AppState::selectAuto(QString subscriptionId)
{
    const QList<Profile> servers = profilesOf(subscriptionId);
    if (servers.isEmpty())
        co_return;
    const QSet<QString>& running = m_service->runningTags();
    const bool allInCore = !running.isEmpty() && std::all_of(servers.cbegin(), servers.cend(), [&](const Profile& p) {
        return running.contains(p.id);
    });
    LibraryChange change(*this);
    // A selection already inside this subscription is kept; otherwise the subscription's first
    // profile becomes the selection.
    if (!m_selected || m_selected->subscriptionId != subscriptionId) {
        m_selected = servers.first();
        m_profileRepository.setActiveId(servers.first().id);
    }
    setAutoSelect(true);
    change.commit();
    notify();
    if (m_status != ConnectionStatus::connected)
        co_return;
    // The core is told to pick by itself only when it already carries every server of the
    // subscription; otherwise a reconnect rebuilds the session without a selectedId.
    const std::optional<QString> tag = allInCore ? std::optional<QString>(u"auto"_s) : std::nullopt;
    const QString reason = u"selectAuto"_s;
    co_await switchRunning(tag, reason);
}

// Does nothing unless connected with a selection. The detached task catches its own failures
// inside switchRunning, so nothing reaches the caller.
void AppState::followSelection(const QString& reason)
{
    if (m_status != ConnectionStatus::connected || !m_selected)
        return;
    const std::optional<QString> tag = m_service->runningTags().contains(m_selected->id)
                                           ? std::optional<QString>(m_selected->id)
                                           : std::nullopt;
    // Started at once, so the switch shows before the screen is drawn again;
    // the import that caused it does not wait for the tunnel.
    toolkit::detach(switchRunning(tag, reason));
}

// With a tag, the core is asked to select it, and a refusal falls back to a reconnect. Without a
// tag, it reconnects straight away. Reconnect errors are logged and never rethrown.
QCoro::Task<void> AppState::switchRunning(std::optional<QString> tag, QString reason)
{
    const std::shared_ptr<bool> alive = m_alive;
    if (tag) {
        bool switched = true;
        try {
            co_await m_service->selectServer(*tag);
        } catch (...) {
            logVpnError(reason + u": смена в ядре не удалась, переподключаемся"_s, std::current_exception());
            switched = false;
        }
        // No reconnect is tried after dispose.
        if (switched || !*alive)
            co_return;
    }
    std::exception_ptr failure;
    try {
        co_await connect();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    logVpnError(reason, failure);
    // Refused while the tunnel kept running: say why the server did not change.
    // A tunnel that went down says so itself.
    if (*alive && m_status == ConnectionStatus::connected && m_noticesOpen)
        Q_EMIT notice(L10n::instance().s().switchRefused(tunnelMessage(toolkit::describeException(failure)).text));
}

// Every profile is marked as probing, and that is announced before any result arrives. A profile
// goes to the core only while connected and only if its id is a running tag; all others get a TCP
// connect.
QCoro::Task<void> AppState::probeLatencies(QList<Profile> profiles)
{
    if (profiles.isEmpty())
        co_return;
    for (const Profile& profile : profiles)
        m_probing.insert(profile.id);
    notify();
    const QSet<QString> running = m_service->runningTags();
    QList<Profile> viaCore;
    QList<Profile> viaTcp;
    for (const Profile& profile : profiles) {
        if (m_status == ConnectionStatus::connected && running.contains(profile.id))
            viaCore.append(profile);
        else
            viaTcp.append(profile);
    }
    // Both groups run at once; tasks start when called.
    QCoro::Task<void> core = probeCore(std::move(viaCore));
    QCoro::Task<void> tcp = probeTcp(std::move(viaTcp));
    // Both were already started, so the whole run takes about as long as the slower group.
    co_await std::move(core);
    co_await std::move(tcp);
}

// A failed URL test is only logged. After the settle delay, each profile still marked as probing
// with no latency on record gets -1. One whose delay event arrived was already taken off m_probing
// by onVpnDelay. One still probing but holding an older latency keeps that value.
QCoro::Task<void> AppState::probeCore(QList<Profile> profiles)
{
    if (profiles.isEmpty())
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    try {
        co_await m_service->urlTestAll();
    } catch (...) {
        logVpnError(u"URL-test ядра не удался"_s, std::current_exception());
    }
    if (!*alive)
        co_return;
    // Results come as delay events; give them time to arrive.
    co_await wait(m_options.coreTestSettle);
    if (!*alive)
        co_return;
    for (const Profile& profile : profiles) {
        if (m_probing.remove(profile.id) && !m_latencies.contains(profile.id))
            m_latencies.insert(profile.id, -1);
    }
    notify();
}

QCoro::Task<void> AppState::probeTcp(QList<Profile> profiles)
{
    if (profiles.isEmpty())
        co_return;
    QList<LatencyProbe::Target> targets;
    QSet<QString> udpServers;
    for (const Profile& profile : profiles) {
        // Hysteria2 listens on UDP; its host's HTTPS port tells whether the host is up.
        const bool hysteria2 = profile.protocol == ProfileProtocol::hysteria2;
        if (hysteria2)
            udpServers.insert(profile.id);
        // The port swap touches only the probe target; the profile's own port stays as it is.
        targets.append({profile.id, profile.host, hysteria2 ? kHysteria2ProbePort : profile.port});
    }
    const std::shared_ptr<bool> alive = m_alive;
    // The callback holds alive and the UDP set by value, and each result goes through the
    // throttled notifyLatencies instead of a full notify.
    const LatencyProbe::ResultCallback onResult = [this, alive, udpServers](const QString& id, int ms) {
        if (!*alive)
            return;
        // A closed TCP port says nothing about a UDP server: unknown, not failed.
        if (ms < 0 && udpServers.contains(id))
            m_latencies.remove(id);
        else
            m_latencies.insert(id, ms);
        m_probing.remove(id);
        notifyLatencies({id});
    };
    const LatencyProbe::Connector connector = m_options.tcpConnect;
    co_await LatencyProbe::tcpMany(std::move(targets), onResult, connector);
    // The last results are shown now, not an interval later, and the run's end.
    if (*alive)
        notify();
}

// Throttles latency updates. Ids pile up in m_latencyChanges, and while m_latencyNotify runs they
// only wait, with m_latenciesPending set. Otherwise the whole batch is emitted and the timer
// restarts. Example: results for a, b and c inside one interval mean a is emitted at once while b
// and c wait together. An empty batch still restarts the timer.
void AppState::notifyLatencies(const QStringList& profileIds)
{
    m_latencyChanges.unite(QSet<QString>(profileIds.cbegin(), profileIds.cend()));
    if (m_latencyNotify.isActive()) {
        m_latenciesPending = true;
        return;
    }
    m_latenciesPending = false;
    const QStringList changedIds(m_latencyChanges.cbegin(), m_latencyChanges.cend());
    m_latencyChanges.clear();
    m_latencyNotify.start();
    if (changedIds.isEmpty())
        return;
    Q_EMIT latenciesChanged(changedIds);
    // The selected server's latency is shown through the general state as well, so changed()
    // follows.
    if (m_selected && changedIds.contains(m_selected->id))
        Q_EMIT changed();
}

// Runs once; repeat calls return early. The status handler is connected before attach(), so a
// status the service reports while attaching already has a receiver.
void AppState::bindVpnStatus()
{
    if (m_statusBound)
        return;
    m_statusBound = true;
    m_statusSubscription = QObject::connect(m_service, &VpnService::status, this, &AppState::onVpnStatus);
    m_service->attach();
    m_delaySubscription = QObject::connect(m_service, &VpnService::delay, this, &AppState::onVpnDelay);
    m_blockingSubscription = QObject::connect(m_service, &VpnService::blockingChanged, this, [this] { notify(); });
}

bool AppState::blocked() const
{
    return m_status == ConnectionStatus::disconnected && m_service->isBlocking();
}

// A tunnel that was already running is adopted only when the session built from the current
// selection matches it. A health check is scheduled only on entering connected, not on repeated
// connected events.
void AppState::onVpnStatus(VpnConnectionStatus serviceStatus)
{
    if (serviceStatus == VpnConnectionStatus::started && !m_service->current()) {
        // A tunnel that was running before we looked: take it over if it carries our servers.
        if (const std::optional<VpnSession> session = buildSession()) {
            if (!m_service->adoptSession(*session))
                logVpnInfo(u"AppState: работающий туннель не совпал с активным сервером"_s);
        }
    }
    const ConnectionStatus previous = m_status;
    m_status = connectionStatusFor(serviceStatus);
    if (m_status == ConnectionStatus::connected && previous != ConnectionStatus::connected)
        scheduleHealthCheck();
    logVpnInfo(u"AppState: vpnStatus=VpnConnectionStatus.%1 -> status=ConnectionStatus.%2"_s.arg(
        vpnConnectionStatusName(serviceStatus), connectionStatusName(m_status)));
    notify();
}

// Delays for ids the repository does not hold are not stored.
void AppState::onVpnDelay(const VpnDelays& delays)
{
    for (auto it = delays.cbegin(); it != delays.cend(); ++it) {
        if (!m_profileRepository.containsId(it.key()))
            continue;
        m_latencies.insert(it.key(), it.value());
        m_probing.remove(it.key());
    }
    notifyLatencies(delays.keys());
}

// Each call bumps m_healthGeneration, so any check scheduled earlier finds itself stale and stops.
// The coroutine lambda takes its values as parameters, not captures, because parameters are copied
// into the coroutine frame, while the temporary lambda object is gone once the call returns.
void AppState::scheduleHealthCheck()
{
    const int generation = ++m_healthGeneration;
    const std::shared_ptr<bool> alive = m_alive;
    toolkit::detach([](AppState* self, std::shared_ptr<bool> alive, int generation) -> QCoro::Task<void> {
        co_await self->wait(self->m_options.healthCheckDelay);
        if (*alive)
            co_await self->checkSelectedServer(generation);
    }(this, alive, generation));
}

// Runs only for the latest generation, while connected, in manual mode and under kMaxAutoSwitches.
// It needs a running session with no mobile part, a pinned server and at least one alternative.
QCoro::Task<void> AppState::checkSelectedServer(int generation)
{
    const auto stillWanted = [this, generation] {
        return generation == m_healthGeneration && m_status == ConnectionStatus::connected && !m_autoSelect;
    };
    if (!stillWanted() || m_autoSwitches >= kMaxAutoSwitches)
        co_return;
    if (!m_service->current())
        co_return;
    // A copy, because the service's session can change across the awaits below.
    const VpnSession session = *m_service->current();
    if (session.mobile || !session.selectedId || session.servers.size() < 2)
        co_return;
    const auto pinned = std::find_if(session.servers.cbegin(), session.servers.cend(),
                                     [&](const Profile& p) { return p.id == *session.selectedId; });
    if (pinned == session.servers.cend())
        co_return;
    const Profile current = *pinned;

    const std::shared_ptr<bool> alive = m_alive;
    QHash<QString, int> results;
    bool measured = true;
    {
        // This second listener gathers the delays of this measurement alone, and it lives only for
        // the block, including across the await.
        ScopedConnection collecting(
            QObject::connect(m_service, &VpnService::delay, this, [&results](const VpnDelays& d) {
                for (auto it = d.cbegin(); it != d.cend(); ++it)
                    results.insert(it.key(), it.value());
            }));
        try {
            co_await m_service->urlTestAll();
        } catch (...) {
            logVpnError(u"Автонастройка: замер не удался"_s, std::current_exception());
            measured = false;
        }
        // The service hands events on through the event queue, and a zero
        // timer can fire before them: deliver those already on their way
        // before the collecting stops.
        if (measured && *alive)
            QCoreApplication::sendPostedEvents(m_service, QEvent::MetaCall);
    }
    // Stops if the measurement failed, the state was disposed, or a newer check, a disconnect or
    // auto mode took over during the await.
    if (!measured || !*alive || !stillWanted())
        co_return;
    // Another server picked meanwhile restarts the core under the measurement:
    // its results say nothing about the server pinned before.
    if (!m_selected || m_selected->id != current.id)
        co_return;

    const auto result = results.constFind(current.id);
    // A switch happens only when the pinned server reported a negative delay; a missing or
    // non-negative result leaves it alone.
    if (result == results.cend() || *result >= 0)
        co_return;
    const std::optional<Profile> fallback = pickFallback(current, session.servers, results);
    if (!fallback) {
        logVpnInfo(u"Автонастройка: %1 не отвечает, замены нет"_s.arg(profileLogName(current.name, current.id)));
        co_return;
    }
    // Counted before the switch, so repeated failures stop at kMaxAutoSwitches until the next
    // connect resets the count.
    ++m_autoSwitches;
    logVpnInfo(u"Автонастройка: %1 не отвечает → %2"_s.arg(profileLogName(current.name, current.id),
                                                           profileLogName(fallback->name, fallback->id)));
    co_await switchToProfile(*fallback);
    if (!*alive)
        co_return;
    if (m_noticesOpen) {
        Q_EMIT notice(L10n::instance().s().serverSwitchedNotice(displayNameFor(current), displayNameFor(*fallback)));
        Q_EMIT serverSwitched(displayNameFor(current), displayNameFor(*fallback));
    }
    // The fallback is checked again in its turn, under a new generation.
    scheduleHealthCheck();
}

// Cuts the service's signals, closes notices, clears the shared flag that pending coroutines read,
// and detaches every receiver of changed and notice.
void AppState::dispose()
{
    QObject::disconnect(m_statusSubscription);
    QObject::disconnect(m_delaySubscription);
    QObject::disconnect(m_blockingSubscription);
    m_noticesOpen = false;
    // Pending steps (refreshes, health checks) end at their next wait.
    *m_alive = false;
    QObject::disconnect(this, &AppState::changed, nullptr, nullptr);
    QObject::disconnect(this, &AppState::notice, nullptr, nullptr);
}

} // namespace norv
