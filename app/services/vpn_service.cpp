/*
 * Runs the tunnel's life cycle on top of one VpnEngine that is made on first need and kept
 * afterwards. Start, reload and stop each wait for a turn from m_operations, so they never
 * overlap. A start builds the Xray configuration, hands it to the engine, binds the engine's
 * signals and starts. Only then does it record the session and its server tags. The engine's
 * status stream keeps m_runningTags and m_current in step with stops and with a tunnel started
 * outside this process. Its other streams are relayed, queued, as the service's own signals.
 */
#include "services/vpn_service.h"

#include "services/xray/xray_config_builder.h"
#include "services/xray/xray_outbound.h"
#include "services/xray/xray_vpn_engine.h"
#include "utils/exception.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace norv {

// Tags are the server ids, and repeated ids collapse into one.
QSet<QString> VpnSession::tags() const
{
    QSet<QString> ids;
    for (const Profile& server : servers)
        ids.insert(server.id);
    return ids;
}

// Two optional layers: an empty outer value keeps selectedId, and an outer value holding none
// clears the pin.
VpnSession VpnSession::copyWith(std::optional<std::optional<QString>> newSelectedId) const
{
    VpnSession copy = *this;
    if (newSelectedId)
        copy.selectedId = *newSelectedId;
    return copy;
}

VpnService::VpnService(EngineFactory engineFactory, QObject* parent)
    : QObject(parent), m_engineFactory(std::move(engineFactory))
{
    if (!m_engineFactory)
        m_engineFactory = [] { return std::make_unique<XrayVpnEngine>(); };
}

VpnService::~VpnService() = default;

VpnService& VpnService::instance()
{
    // Never destroyed: a tunnel keeps running after the application exits.
    static auto* service = new VpnService();
    return *service;
}

void VpnService::ensureEngine()
{
    if (m_engine)
        return;
    m_engine = m_engineFactory();
    // The class name carries its namespace. "norv::XrayVpnEngine" is cut to "XrayVpnEngine" after
    // the last colon, and a name with no colon stays whole because lastIndexOf gives -1.
    QString type = QString::fromLatin1(m_engine->metaObject()->className());
    type = type.mid(type.lastIndexOf(u':') + 1);
    logVpnInfo(u"Created "_s + type);
}

void VpnService::configureEngine(const VpnSession& session)
{
    m_engine->configureApps(session.routing.effectiveAppMode(), session.routing.apps);
    // This service never hands the engine a mobile configuration.
    m_engine->setMobileConfigJson(std::nullopt);
    m_engine->configureKillSwitch(session.killSwitch, session.routing.bypassLan);
}

QCoro::Task<nlohmann::ordered_json> VpnService::buildSessionConfig(VpnSession session)
{
    XrayConfigBuilder builder(session.servers, session.selectedId, session.routingProfile, session.routing);
    XrayConfigBuilder::Json doc = builder.build();
    // The outbounds pass through XrayOutbound::pinAddresses before the document is returned, so
    // both the document and its encoded form carry that result.
    co_await XrayOutbound::pinAddresses(doc["outbounds"]);
    co_return doc;
}

QCoro::Task<QString> VpnService::buildSessionConfigJson(VpnSession session)
{
    const XrayConfigBuilder::Json doc = co_await buildSessionConfig(std::move(session));
    co_return QString::fromStdString(doc.dump());
}

QCoro::Task<void> VpnService::startSession(VpnSession session)
{
    logVpnInfo(u"startSession: %1 серверов, выбран=%2, режим=%3, профиль маршрутизации=%4"_s.arg(
        QString::number(session.servers.size()), session.selectedId.value_or(u"auto"_s),
        routingModeName(session.routing.mode), session.routingProfile ? u"есть"_s : u"нет"_s));
    // A start asked for again while one runs is the same request; after a
    // stop that waits its turn it is a new one.
    if (m_starting && m_operations.pending() == 1) {
        logVpnInfo(u"startSession skipped: already starting"_s);
        co_return;
    }
    // The Turn lives until the coroutine ends, even when startInTurn throws, so a failed start
    // still lets the next operation run.
    const OperationQueue::Turn turn = co_await m_operations.enter();
    co_await startInTurn(std::move(session));
}

QCoro::Task<void> VpnService::startInTurn(VpnSession session)
{
    // Cleared again on both the success and the failure path.
    m_starting = true;
    try {
        ensureEngine();
        // Handed over as a document: the engine adds its log paths before the
        // one encoding, instead of decoding a megabyte of text again.
        XrayConfigBuilder::Json config = co_await buildSessionConfig(session);
        const QString json = co_await m_engine->initDocument(std::move(config));
        logVpnInfo(u"Config built, length=%1"_s.arg(json.size()));
        // Streams are bound before start, so status events raised while starting reach the
        // service.
        bindEngineStreams();
        configureEngine(session);
        co_await m_engine->start();
        // Tags and session are recorded only after start succeeds. A failure leaves the previous
        // values in place.
        m_runningTags = session.tags();
        m_current = std::move(session);
        logVpnInfo(u"VPN start completed"_s);
        m_starting = false;
    } catch (...) {
        logVpnError(u"startSession failed"_s, std::current_exception());
        m_starting = false;
        throw;
    }
}

QCoro::Task<void> VpnService::reloadSession(VpnSession session)
{
    const OperationQueue::Turn turn = co_await m_operations.enter();
    // With no engine yet, a reload becomes a start inside the turn already held. Going through
    // startSession would wait for a turn this call owns.
    if (!m_engine) {
        co_await startInTurn(std::move(session));
        co_return;
    }
    XrayConfigBuilder::Json config = co_await buildSessionConfig(session);
    // The engine is configured before the reload, so kill-switch and app settings apply to this
    // reload.
    configureEngine(session);
    co_await m_engine->reloadDocument(std::move(config));
    m_runningTags = session.tags();
    m_current = std::move(session);
    logVpnInfo(u"reloadSession done"_s);
}

QCoro::Task<void> VpnService::stopVpn()
{
    logVpnInfo(u"stopVpn called"_s);
    const OperationQueue::Turn turn = co_await m_operations.enter();
    // The engine object is kept after a stop, so a later start reuses it and its bindings are
    // renewed.
    if (m_engine)
        co_await m_engine->stop();
    m_runningTags.clear();
    m_current.reset();
}

QCoro::Task<void> VpnService::selectServer(QString id)
{
    // Both checks throw before a turn is taken, so a refused selection never delays queued
    // operations.
    if (!m_engine)
        throw Exception(u"Туннель не запущен"_s);
    if (!m_current)
        throw Exception(u"Нет текущей сессии"_s);
    // "auto" clears the pin and any other id pins that server. An id the builder did not accept
    // leads to balancing with two or more servers, or to the only one.
    const std::optional<QString> pinned = id == u"auto"_s ? std::nullopt : std::optional<QString>(id);
    co_await reloadSession(m_current->copyWith(pinned));
    logVpnInfo(u"selectServer: %1"_s.arg(id));
}

bool VpnService::adoptSession(const VpnSession& session)
{
    // A session already held always wins, and the candidate is not compared.
    if (m_current)
        return true;
    // Adoption needs the same set of server ids the running tunnel reports, for example tags read
    // from the engine after a started status.
    if (session.tags() != m_runningTags)
        return false;
    m_current = session;
    logVpnInfo(u"adoptSession: %1 серверов"_s.arg(session.servers.size()));
    return true;
}

void VpnService::attach()
{
    if (m_engine)
        return;
    ensureEngine();
    bindEngineStreams();
}

QCoro::Task<void> VpnService::urlTestAll()
{
    if (m_engine)
        co_await m_engine->urlTest();
}

std::optional<QDateTime> VpnService::connectedAt() const
{
    return m_engine ? m_engine->connectedAt() : std::nullopt;
}

QCoro::Task<std::optional<QString>> VpnService::lastError()
{
    if (!m_engine)
        co_return std::nullopt;
    co_return co_await m_engine->lastError();
}

QCoro::Task<bool> VpnService::checkBlocking()
{
    // Without an engine there is nothing to ask, so the last known value is returned unchanged.
    if (!m_engine)
        co_return m_blocking;
    const bool blocks = co_await m_engine->checkBlocking();
    setBlocking(blocks);
    co_return blocks;
}

void VpnService::setBlocking(bool blocking)
{
    // The signal fires only on a real change, so repeated equal reports stay silent.
    if (blocking == m_blocking)
        return;
    m_blocking = blocking;
    Q_EMIT blockingChanged(blocking);
}

void VpnService::setRunning(std::optional<VpnSession> current, QSet<QString> tags)
{
    m_current = std::move(current);
    m_runningTags = std::move(tags);
}

void VpnService::bindEngineStreams()
{
    // Earlier connections are dropped first, so binding again never delivers a signal twice.
    for (const auto& connection : std::as_const(m_engineSubscriptions))
        disconnect(connection);
    m_engineSubscriptions.clear();
    if (!m_engine)
        return;
    // Queued: listeners hear of an event after the step that caused it went on.
    VpnEngine* e = m_engine.get();
    m_engineSubscriptions = {
        connect(e, &VpnEngine::tunnelError, this, &VpnService::error, Qt::QueuedConnection),
        connect(e, &VpnEngine::traffic, this, &VpnService::traffic, Qt::QueuedConnection),
        connect(e, &VpnEngine::delay, this, &VpnService::delay, Qt::QueuedConnection),
        connect(e, &VpnEngine::status, this, &VpnService::onEngineStatus, Qt::QueuedConnection),
        connect(e, &VpnEngine::statusError, this, &VpnService::statusError, Qt::QueuedConnection),
        connect(e, &VpnEngine::blocking, this, &VpnService::setBlocking, Qt::QueuedConnection),
    };
}

void VpnService::onEngineStatus(VpnConnectionStatus s)
{
    m_lastStatus = s;
    switch (s) {
    case VpnConnectionStatus::started:
        // When no tags are known, as for a tunnel that was already running when the service
        // attached, they are read back from the engine.
        if (m_runningTags.isEmpty()) {
            m_runningTags = m_engine->runningServerTags();
            if (!m_runningTags.isEmpty())
                logVpnInfo(u"Подхвачен работающий туннель: %1 серверов"_s.arg(m_runningTags.size()));
        }
        break;
    case VpnConnectionStatus::stopped:
        // A stop, whatever caused it, forgets the session and tags, so a later adoptSession can
        // take a new one.
        m_runningTags.clear();
        m_current.reset();
        break;
    case VpnConnectionStatus::starting:
    case VpnConnectionStatus::stopping: break;
    }
    // Relayed after the state update, so listeners already see the new current() and
    // runningTags().
    Q_EMIT status(s);
}

} // namespace norv
