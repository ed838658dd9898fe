/*
 * Tracks one tunnel configuration's connection to its extension process over a local control
 * socket. attach opens a ControlClient on the identifier's socket path and keeps it as m_client.
 * Its status events and its closing feed onSnapshot and onClosed, which update the last error, a
 * pending stop and a block left by a killed extension. status() combines the attached snapshot
 * with the launching and stop-pending flags. schedulePublish coalesces changes into one queued
 * statusChanged that fires only when the status, connected date or blocking differs from what was
 * last published.
 */
#include "tunnel_session.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>

#include <QCoro/QCoroTimer>

#include "control_client.h"
#include "control_protocol.h"
#include "dispatcher.h"
#include "extension_query.h"
#include "json_text.h"
#include "log_categories.h"
#include "private_file.h"
#include "process_state.h"
#include "runtime_paths.h"
#include "signal_wait.h"
#include "tunnel_error.h"
#include "tunnel_failure.h"

namespace corelink {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {

// A local socket answers at once or not at all; the limits are generous
// for a loaded machine.
constexpr auto kAttachLimit = 1s;
// The total time launchExtension keeps polling for a freshly started extension to answer.
constexpr auto kLaunchLimit = 10s;
constexpr auto kStartLimit = 30s;
constexpr auto kStopLimit = 10s;
constexpr auto kDisconnectingLimit = 15s;
// A reload restarts the core and may roll back to the previous configuration.
constexpr auto kMessageLimit = 120s;

TunnelError releasedError()
{
    return TunnelError(QStringLiteral("The tunnel session was released"));
}

} // namespace

TunnelSession::TunnelSession(ExtensionLocator locator, QObject* parent) : QObject(parent), m_locator(std::move(locator))
{
}

TunnelSession::~TunnelSession() = default;

VpnStatus TunnelSession::status() const
{
    // A configuration that is not saved, or that names an invalid identifier, reads as invalid
    // whether or not an extension runs.
    if (!m_saved || !norv::tunnel::isValidIdentifier(m_identifier))
        return VpnStatus::invalid;
    if (isAttached()) {
        const VpnStatus reported = m_client->snapshot().status;
        // A freshly launched extension reports disconnected until it is told to start.
        if (m_launching && reported == VpnStatus::disconnected)
            return VpnStatus::connecting;
        // Asked to stop but not yet heard from: the tunnel is on its way down,
        // and a start must not take it for one that runs.
        if (m_stopPending && isActive(reported))
            return VpnStatus::disconnecting;
        return reported;
    }
    return m_launching ? VpnStatus::connecting : VpnStatus::disconnected;
}

std::optional<QDateTime> TunnelSession::connectedDate() const
{
    if (status() != VpnStatus::connected)
        return std::nullopt;
    // m_client is reached only when status() is connected, which requires being attached.
    return m_client->snapshot().connectedDate;
}

bool TunnelSession::isBlocking() const
{
    // While detached, the answer is the last result recorded by checkBlocking, endLeftBlock or
    // onClosed, not a live value.
    return isAttached() ? m_client->snapshot().blocking : m_leftBlock;
}

QCoro::Task<bool> TunnelSession::checkBlocking()
{
    QPointer<TunnelSession> self(this);
    const bool attached = co_await attach(kAttachLimit);
    if (!self)
        co_return false;
    if (!attached) {
        // Named and moved in: g++ 12 destroys temporaries of a co_await expression twice.
        ExtensionLocator locator = m_locator;
        const bool left = co_await blockInPlace(std::move(locator));
        if (!self)
            co_return false;
        // A connection that opened during the query takes precedence, since its snapshot is then
        // the answer.
        if (!isAttached()) {
            m_leftBlock = left;
            schedulePublish();
        }
    }
    co_return isBlocking();
}

QCoro::Task<void> TunnelSession::endLeftBlock()
{
    QPointer<TunnelSession> self(this);
    const bool attached = co_await attach(kAttachLimit);
    // An answering extension owns its block, so nothing is removed while one is attached.
    if (!self || attached)
        co_return;
    ExtensionLocator locator = m_locator;
    co_await removeBlock(std::move(locator));
    if (!self)
        co_return;
    m_leftBlock = false;
    schedulePublish();
}

qint64 TunnelSession::extensionPid() const
{
    return isAttached() ? m_client->extensionPid() : 0;
}

bool TunnelSession::isAttached() const
{
    return m_client && m_client->isOpen();
}

void TunnelSession::configure(const QString& identifier, bool saved, bool enabled)
{
    // A changed identifier drops the connection to the old extension; an unchanged one keeps it
    // even when the saved or enabled state changes.
    if (identifier != m_identifier && m_client) {
        m_client->close();
        m_client->deleteLater();
        m_client = nullptr;
    }
    m_identifier = identifier;
    m_saved = saved;
    m_enabled = enabled;
    schedulePublish();
}

QCoro::Task<void> TunnelSession::refresh()
{
    co_await attach(kAttachLimit);
}

QCoro::Task<bool> TunnelSession::attach(std::chrono::milliseconds limit)
{
    if (isAttached())
        co_return true;
    if (!m_saved || !norv::tunnel::isValidIdentifier(m_identifier))
        co_return false;
    QPointer<TunnelSession> self(this);
    // The identifier is copied so that a configure during the await can be detected and the stale
    // connection discarded.
    const QString identifier = m_identifier;
    auto* client = new ControlClient(this);
    const bool opened = co_await client->open(norv::tunnel::socketPath(identifier), identifier, limit);
    if (!self)
        co_return false;
    if (!opened || identifier != m_identifier) {
        client->deleteLater();
        co_return false;
    }
    if (isAttached()) {
        // Another attach won meanwhile.
        client->close();
        client->deleteLater();
        co_return true;
    }
    if (m_client)
        m_client->deleteLater();
    m_client = client;
    connect(client, &ControlClient::statusEvent, this, &TunnelSession::onSnapshot);
    // Capturing the client lets onClosed ignore a close from a client that has already been
    // replaced.
    connect(client, &ControlClient::closed, this, [this, client] { onClosed(client); });
    // Reading the first snapshot at once makes the last error and the published state reflect the
    // new connection.
    onSnapshot();
    co_return true;
}

void TunnelSession::onSnapshot()
{
    if (m_client) {
        m_lastError = m_client->snapshot().lastError;
        // A snapshot that is no longer active confirms the stop, which ends the disconnecting
        // override in status().
        if (!isActive(m_client->snapshot().status))
            m_stopPending = false;
    }
    schedulePublish();
}

void TunnelSession::onClosed(ControlClient* client)
{
    if (client != m_client)
        return;
    // The last reported status decides whether the close counts as unexpected; an extension that
    // was disconnected or invalid closing is normal.
    const VpnStatus last = client->snapshot().status;
    m_client = nullptr;
    m_stopPending = false;
    client->deleteLater();
    if (last != VpnStatus::disconnected && last != VpnStatus::invalid)
        m_lastError = norv::tunnel::failureMessage(QStringLiteral("EXTENSION_STOPPED"), {},
                                                   QStringLiteral("The tunnel extension stopped unexpectedly"));
    // A killed extension leaves its block behind; one that stopped cleanly took it away.
    m_leftBlock = client->snapshot().blocking;
    if (m_leftBlock)
        toolkit::detach(checkBlocking());
    schedulePublish();
}

void TunnelSession::schedulePublish()
{
    // Many changes in one pass of the event loop give a single queued publish.
    if (m_publishScheduled)
        return;
    m_publishScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_publishScheduled = false;
            const VpnStatus current = status();
            const auto date = connectedDate();
            const bool blocking = isBlocking();
            // Comparing with what was last published means a change and its reversal within one
            // pass emit nothing.
            if (current == m_publishedStatus && date == m_publishedDate && blocking == m_publishedBlocking)
                return;
            m_publishedStatus = current;
            m_publishedDate = date;
            m_publishedBlocking = blocking;
            Q_EMIT statusChanged();
        },
        Qt::QueuedConnection);
}

QCoro::Task<void> TunnelSession::startTunnel(Json options)
{
    if (!m_saved)
        throw TunnelError(QStringLiteral("The VPN configuration is not saved"));
    if (!norv::tunnel::isValidIdentifier(m_identifier))
        throw TunnelError(QStringLiteral("The VPN configuration names no valid tunnel provider"));
    if (!m_enabled)
        throw TunnelError(QStringLiteral("The VPN configuration is disabled"));
    if (m_launching)
        throw TunnelError(QStringLiteral("The tunnel is already starting"));

    QPointer<TunnelSession> self(this);
    const QString identifier = m_identifier;
    m_launching = true;
    m_stopRequested = false;
    schedulePublish();
    // The guard clears m_launching on every exit from the coroutine, normal or by exception, as
    // long as the session still exists.
    const auto finishLaunch = qScopeGuard([self] {
        if (self) {
            self->m_launching = false;
            self->schedulePublish();
        }
    });

    bool attached = co_await attach(kAttachLimit);
    if (!self)
        throw releasedError();
    // An extension that is winding down would refuse a start, so wait for it; once it has closed,
    // attached turns false and a new extension is launched.
    if (isWindingDown()) {
        co_await waitWhileWindingDown();
        if (!self)
            throw releasedError();
        attached = isAttached();
    }
    // Disconnected is the only reported state that accepts a start on an existing connection.
    if (attached && m_client->snapshot().status != VpnStatus::disconnected)
        throw TunnelError(QStringLiteral("The tunnel is already running"));
    if (!attached) {
        try {
            co_await launchExtension(identifier);
        } catch (const TunnelError& error) {
            if (self)
                m_lastError = error.message();
            throw;
        }
        if (!self)
            throw releasedError();
    }
    // A stopTunnel during the launch set this flag; the start is then not sent, and a stop goes to
    // the extension instead.
    if (m_stopRequested) {
        toolkit::detach(requestStop());
        co_return;
    }
    // A guarded pointer, because the client may close and be deleted during the request.
    QPointer<ControlClient> client = m_client;
    if (!client)
        throw TunnelError(QStringLiteral("The tunnel extension closed the connection"));
    Json arguments = Json::object();
    arguments["options"] = std::move(options);
    try {
        co_await client->request(norv::tunnel::method::start, std::move(arguments), kStartLimit);
    } catch (const TunnelError& error) {
        if (self)
            m_lastError = error.message();
        throw;
    }
}

bool TunnelSession::isWindingDown() const
{
    if (!isAttached())
        return false;
    // Once its tunnel is down an extension removes its socket file and exits;
    // until it has closed the connection it would refuse a start.
    const VpnStatus reported = m_client->snapshot().status;
    return m_stopPending || reported == VpnStatus::disconnecting
           || (reported == VpnStatus::disconnected && !QFile::exists(norv::tunnel::socketPath(m_identifier)));
}

QCoro::Task<void> TunnelSession::waitWhileWindingDown()
{
    QPointer<TunnelSession> self(this);
    // Each status event or close re-checks the condition; fifteen seconds with neither, or the
    // client being destroyed, fails the start.
    while (self && isWindingDown()) {
        const int fired = co_await firstSignal(m_client, kDisconnectingLimit, &ControlClient::statusEvent,
                                               &ControlClient::closed);
        if (fired < 0)
            throw TunnelError(QStringLiteral("The previous tunnel does not finish stopping"));
    }
}

QCoro::Task<void> TunnelSession::launchExtension(QString identifier)
{
    const auto program = m_locator.find();
    if (!program)
        throw TunnelError(QStringLiteral("The tunnel extension norv-tunnel is not installed"));

    try {
        // A file failure here surfaces as a TunnelError carrying the same message.
        norv::tunnel::ensurePrivateDirectory(norv::tunnel::runtimeDirectory());
    } catch (const norv::tunnel::FileError& error) {
        throw TunnelError(QString::fromUtf8(error.what()));
    }
    QProcess launcher;
    launcher.setProgram(*program);
    launcher.setArguments({QStringLiteral("--identifier"), identifier});
    // The detached extension runs from the root directory with no input or output. Its standard
    // error goes to the identifier's log file, which Qt truncates by default.
    launcher.setWorkingDirectory(QDir::rootPath());
    launcher.setStandardInputFile(QProcess::nullDevice());
    launcher.setStandardOutputFile(QProcess::nullDevice());
    launcher.setStandardErrorFile(norv::tunnel::extensionLogPath(identifier));
    qint64 pid = 0;
    if (!launcher.startDetached(&pid))
        throw TunnelError(norv::tunnel::failureMessage(
            QStringLiteral("EXTENSION_CANNOT_START"), {launcher.errorString()},
            QStringLiteral("Cannot start the tunnel extension: %1").arg(launcher.errorString())));
    qCDebug(lcSession) << "started norv-tunnel" << pid << "for" << identifier;

    QPointer<TunnelSession> self(this);
    const auto deadline = std::chrono::steady_clock::now() + kLaunchLimit;
    for (;;) {
        // Liveness is sampled before the attach attempt, so an extension that exits during the
        // attempt gets one more poll before the launch is declared failed.
        const bool alive = norv::tunnel::isProcessRunning(pid);
        const bool attached = co_await attach(kAttachLimit);
        if (attached)
            co_return;
        if (!self)
            throw releasedError();
        // Another extension for the same identifier may have served us
        // instead; only give up once ours is gone and nobody answers.
        if (!alive)
            throw TunnelError(QStringLiteral("The tunnel extension stopped right after it was started"));
        if (std::chrono::steady_clock::now() > deadline)
            throw TunnelError(QStringLiteral("The tunnel extension did not answer after it was started"));
        // Polls every 50 ms until the ten-second deadline, and each attempt is itself bounded by a
        // one-second attach.
        co_await QCoro::sleepFor(50ms);
        if (!self)
            throw releasedError();
    }
}

void TunnelSession::stopTunnel()
{
    // A stop during startTunnel's launch is remembered and acted on once the launch ends.
    if (m_launching)
        m_stopRequested = true;
    // The extension confirms the stop on its own time, later still on a busy
    // machine; until then the running tunnel counts as going down.
    if (isAttached() && isActive(m_client->snapshot().status)) {
        m_stopPending = true;
        schedulePublish();
    }
    // The request goes out even when nothing looks active, since requestStop attaches first and so
    // also reaches an extension not yet connected.
    toolkit::detach(requestStop());
}

QCoro::Task<void> TunnelSession::requestStop()
{
    QPointer<TunnelSession> self(this);
    const bool attached = co_await attach(kAttachLimit);
    if (!attached || !self)
        co_return;
    QPointer<ControlClient> client = m_client;
    try {
        co_await client->request(norv::tunnel::method::stop, Json::object(), kStopLimit);
    } catch (const TunnelError& error) {
        qCDebug(lcSession) << "stop:" << error.what();
        // Not taken: the tunnel goes on as the extension reports it.
        if (self && client == m_client) {
            m_stopPending = false;
            schedulePublish();
        }
    }
}

QCoro::Task<std::optional<QByteArray>> TunnelSession::sendProviderMessage(QByteArray message)
{
    QPointer<TunnelSession> self(this);
    const bool attached = co_await attach(kAttachLimit);
    if (!self)
        throw releasedError();
    const VpnStatus current = status();
    // Any status other than invalid or disconnected, connecting included, lets the message
    // through.
    if (!attached || current == VpnStatus::invalid || current == VpnStatus::disconnected)
        throw TunnelError(QStringLiteral("The tunnel is not running"));
    QPointer<ControlClient> client = m_client;
    Json arguments = Json::object();
    arguments["data"] = message.toBase64().toStdString();
    // A failed request is not caught here and reaches the caller, and m_lastError stays as it was.
    const Json reply = co_await client->request(norv::tunnel::method::message, std::move(arguments), kMessageLimit);
    const auto data = norv::tunnel::textMember(reply, "data");
    // A reply without a "data" text member yields nothing rather than an error.
    if (!data)
        co_return std::nullopt;
    co_return QByteArray::fromBase64(data->toLatin1());
}

QCoro::Task<std::optional<QString>> TunnelSession::fetchLastDisconnectError()
{
    // A remembered error or a live connection answers from memory; only a detached session with a
    // valid identifier reads the file.
    if (m_lastError || isAttached() || !norv::tunnel::isValidIdentifier(m_identifier))
        co_return m_lastError;
    // The tunnel went down while nobody listened: the extension left its reason.
    QFile file(norv::tunnel::lastErrorPath(m_identifier));
    // A missing or unreadable file gives nothing, and at most 64 KiB of the file is read.
    if (!file.open(QIODevice::ReadOnly))
        co_return std::nullopt;
    co_return QString::fromUtf8(file.read(64 * 1024));
}

} // namespace corelink
