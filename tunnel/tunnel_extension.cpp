/*
 * Serves local apps over a control socket that only the same user may reach, running the proxy
 * core and, when allowed, the tunnel's network for them. JSON requests become operations that run
 * one at a time through a coroutine queue. m_generation is raised by anything that supersedes work
 * in flight, and every waiting step compares its saved value to give up. Start checks the options,
 * kill switch, core and metrics port, brings up the device, launches the core and watches until it
 * answers; reload, kill-switch changes and the core's exit update the status, broadcast to
 * subscribed connections. finish tears everything down, flushes the connections and then emits
 * finished.
 */
#include "tunnel_extension.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <QCoro/QCoroTimer>

#include "background_task.h"
#include "core_config_check.h"
#include "core_configuration.h"
#include "json_text.h"
#include "leftovers.h"
#include "log_categories.h"
#include "peer_credentials.h"
#include "port_owner.h"
#include "private_file.h"
#include "routing_constants.h"
#include "runtime_paths.h"
#include "tunnel_failure.h"

namespace norv::tunnel {

using namespace std::chrono_literals;

namespace {

// Provider messages are a prefix line and a payload; the prefix is stripped by its length.
constexpr char kReloadPrefix[] = "reload\n";
constexpr char kKillSwitchPrefix[] = "killSwitch\n";
constexpr auto kFlushLimit = 1s;

// Only a present boolean true counts; "true" or 1 give false.
bool flag(const nlohmann::ordered_json& options, const char* key)
{
    const auto found = options.find(key);
    return found != options.end() && found->is_boolean() && found->get<bool>();
}

std::optional<nlohmann::ordered_json> parseObject(const QByteArray& text)
{
    // Parsing without exceptions yields a discarded value on bad text, which is not an object;
    // arrays and scalars are refused too.
    auto parsed = nlohmann::ordered_json::parse(text.constBegin(), text.constEnd(), nullptr, false);
    if (!parsed.is_object())
        return std::nullopt;
    return parsed;
}

// Where the core appends its own error log, when the configuration says.
std::optional<QString> errorLogFile(const nlohmann::ordered_json& configuration)
{
    const auto log = configuration.find("log");
    if (log == configuration.end())
        return std::nullopt;
    const auto path = textMember(*log, "error");
    // A missing or relative error path gives no log file.
    if (!path || !QDir::isAbsolutePath(*path))
        return std::nullopt;
    return path;
}

} // namespace

TunnelExtension::TunnelExtension(ExtensionSettings settings, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_core(m_log)
{
    connect(&m_server, &QLocalServer::newConnection, this, &TunnelExtension::acceptConnections);
    connect(&m_core, &CoreProcess::exitedUnexpectedly, this, &TunnelExtension::onCoreExited);
    m_idleTimer.setSingleShot(true);
    m_idleTimer.setInterval(m_settings.idleLimit);
    m_socketTimer.setInterval(m_settings.socketCheck);
    connect(&m_socketTimer, &QTimer::timeout, this, &TunnelExtension::keepSocket);
    // After idleLimit with no tunnel and no queued work the extension ends; otherwise the timeout
    // does nothing.
    connect(&m_idleTimer, &QTimer::timeout, this, [this] {
        if (m_status == wire::disconnected && !m_queueRunning)
            finish();
    });
}

TunnelExtension::~TunnelExtension()
{
    // finish() already closed the server and removed the files; otherwise the destructor does it.
    if (!m_finishing) {
        m_server.close();
        removeRuntimeFiles(m_settings.identifier);
    }
}

void TunnelExtension::listen()
{
    const QString path = socketPath(m_settings.identifier);
    // listenOn throws on failure, so the timers start only once listening works.
    listenOn(path);
    m_idleTimer.start();
    m_socketTimer.start();
    qCInfo(lcExtension) << "listening on" << path;
}

void TunnelExtension::listenOn(const QString& path)
{
    try {
        // Callers need to catch only std::exception-derived runtime errors.
        ensurePrivateDirectory(runtimeDirectory());
    } catch (const FileError& error) {
        throw std::runtime_error(error.what());
    }
    // Whoever held this socket is gone: we hold the instance lock.
    QFile::remove(path);
    // User-only access plus the explicit 0600 restricts the socket file to its owner.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(path))
        throw std::runtime_error(
            QStringLiteral("Cannot listen on %1: %2").arg(path, m_server.errorString()).toStdString());
    ::chmod(QFile::encodeName(path).constData(), 0600);
    struct stat info {};
    // The inode lets keepSocket tell a replaced file; 0 when lstat fails, so the next check
    // listens again.
    m_socketInode = ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

void TunnelExtension::keepSocket()
{
    if (m_finishing)
        return;
    const QString path = socketPath(m_settings.identifier);
    struct stat info {};
    // Only a socket with the remembered inode passes; a missing file, another file type or a new
    // socket all lead to listening again.
    if (::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISSOCK(info.st_mode)
        && info.st_ino == m_socketInode)
        return;
    qCWarning(lcExtension) << "the control socket was removed or replaced; listening again";
    // Connections already made are kept; only the listener is replaced.
    m_server.close();
    try {
        listenOn(path);
    } catch (const std::exception& error) {
        qCWarning(lcExtension) << "cannot listen again:" << error.what();
    }
}

void TunnelExtension::shutdown()
{
    // With no tunnel there is nothing to stop; finish runs only when no operation is queued.
    if (m_status == wire::disconnected) {
        if (!m_queueRunning)
            finish();
        return;
    }
    // Raising the generation cuts short a start or reload waiting in the queue.
    ++m_generation;
    // Ending the extension is no disconnect: a kill switch keeps blocking.
    enqueue([this] { return stop(std::nullopt, true); });
}

void TunnelExtension::acceptConnections()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        // Peer credentials are checked before any request is read; refused sockets are aborted and
        // deleted later.
        if (!isSameUserPeer(socket->socketDescriptor())) {
            qCWarning(lcExtension) << "refused a connection from another user";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto* connection = new ControlConnection(
            socket, [this](ControlConnection* from, const Json& request) { handleRequest(from, request); }, this);
        m_connections.append(connection);
        // A closed connection leaves the list first, so broadcasts stop reaching it, and is
        // deleted later.
        connect(connection, &ControlConnection::closed, this, [this, connection] {
            m_connections.removeAll(connection);
            connection->deleteLater();
        });
    }
}

void TunnelExtension::handleRequest(ControlConnection* connection, const Json& request)
{
    const auto idMember = request.find("id");
    // A request without an integer id gets no answer, as replies need the id.
    if (idMember == request.end() || !idMember->is_number_integer())
        return;
    const qint64 id = idMember->get<qint64>();
    const QString method = textMember(request, "method").value_or(QString());
    // The guarded pointer becomes null if the connection is destroyed before a queued operation
    // replies, hence the later checks.
    QPointer<ControlConnection> peer(connection);

    if (method == QLatin1String(method::hello)) {
        // Subscribing makes this connection receive status events; the reply merges identity and
        // the current status.
        connection->subscribe();
        Json hello = {{"identifier", toStd(m_settings.identifier)}, {"pid", QCoreApplication::applicationPid()}};
        hello.update(statusJson());
        connection->reply(id, hello);
    } else if (method == QLatin1String(method::start)) {
        // Unlike stop, which answers at once, start answers when its queued operation ends.
        Json options = request.value("options", Json::object());
        enqueue([this, peer, id, options] { return start(peer, id, options); });
    } else if (method == QLatin1String(method::stop)) {
        connection->reply(id, nullptr);
        // Cut short whatever waits before the stop in the queue.
        ++m_generation;
        enqueue([this] { return stop(std::nullopt); });
    } else if (method == QLatin1String(method::message)) {
        const auto data = textMember(request, "data");
        // Invalid Base64 fails the decoding rather than being skipped; a missing "data" gives the
        // same error.
        const auto decoded = QByteArray::fromBase64Encoding(data.value_or(QString()).toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!data || !decoded)
            connection->replyError(id, QStringLiteral("The message is not Base64 data"));
        else
            handleProviderMessage(peer, id, *decoded);
    } else {
        // The echoed method is cut to 64 characters.
        connection->replyError(id, QStringLiteral("Unknown request \"%1\"").arg(method.left(64)));
    }
}

void TunnelExtension::handleProviderMessage(QPointer<ControlConnection> connection, qint64 id,
                                            const QByteArray& message)
{
    const auto replyData = [](const QByteArray& data) { return Json{{"data", data.toBase64().toStdString()}}; };
    if (message == "log") {
        // Only the exact text "log" returns the log; payloads always travel as Base64 in "data".
        connection->reply(id, replyData(m_log.text().toUtf8()));
    } else if (message.startsWith(kReloadPrefix)) {
        const QByteArray configuration = message.mid(qstrlen(kReloadPrefix));
        // The reply carries the error text, empty Base64 on success.
        enqueue([this, connection, id, configuration, replyData]() -> QCoro::Task<void> {
            const QString error = co_await reload(configuration);
            if (connection)
                connection->reply(id, replyData(error.toUtf8()));
        });
    } else if (message.startsWith(kKillSwitchPrefix)) {
        const auto options = parseObject(message.mid(qstrlen(kKillSwitchPrefix)));
        enqueue([this, connection, id, options, replyData]() -> QCoro::Task<void> {
            const QString error = options ? changeKillSwitch(*options)
                                          : QStringLiteral("The options are not a JSON object");
            if (connection)
                connection->reply(id, replyData(error.toUtf8()));
            co_return;
        });
    } else {
        // Unknown messages get a null "data" rather than an error.
        connection->reply(id, {{"data", nullptr}});
    }
}

nlohmann::ordered_json TunnelExtension::statusJson() const
{
    return {
        {"status", m_status},
        {"connectedDate", m_connectedDate ? Json(m_connectedDate->toMSecsSinceEpoch()) : Json(nullptr)},
        {"lastError", textOrNull(m_lastError)},
        {"blocking", m_killSwitch.isBlocking()},
    };
}

void TunnelExtension::setStatus(int status)
{
    // Leaving connected clears the date; reaching disconnected with an error stores that error;
    // every change is broadcast.
    m_status = status;
    if (status != wire::connected)
        m_connectedDate.reset();
    if (status == wire::disconnected && m_lastError)
        rememberLastError();
    broadcastStatus();
}

void TunnelExtension::rememberLastError()
{
    // Kept after the extension ends, for an app that was not watching.
    m_lastError = failureAt(*m_lastError, QDateTime::currentDateTimeUtc());
    try {
        writePrivateFile(lastErrorPath(m_settings.identifier), m_lastError->toUtf8());
    } catch (const FileError& error) {
        qCWarning(lcExtension) << "cannot keep the last error:" << error.what();
    }
}

void TunnelExtension::broadcastStatus()
{
    Json event = {{"event", "status"}};
    event.update(statusJson());
    // Only connections that said hello receive events.
    for (const auto& connection : std::as_const(m_connections))
        if (connection && connection->isSubscribed())
            connection->send(event);
}

void TunnelExtension::enqueue(Operation operation)
{
    m_queue.push_back(std::move(operation));
    // One runner drains the queue: an operation added while it runs is picked up by its loop.
    if (!m_queueRunning)
        runInBackground(runQueue());
}

QCoro::Task<void> TunnelExtension::runQueue()
{
    m_queueRunning = true;
    while (!m_queue.empty()) {
        Operation operation = std::move(m_queue.front());
        m_queue.pop_front();
        try {
            // A throwing operation is logged and the next one still runs.
            co_await operation();
        } catch (const std::exception& error) {
            qCWarning(lcExtension) << "operation failed:" << error.what();
        }
    }
    m_queueRunning = false;
}

QCoro::Task<void> TunnelExtension::start(QPointer<ControlConnection> connection, qint64 id, Json options)
{
    if (m_finishing) {
        if (connection)
            connection->replyError(id, QStringLiteral("The tunnel extension is shutting down"));
        co_return;
    }
    if (m_status != wire::disconnected) {
        if (connection)
            connection->replyError(id, QStringLiteral("The tunnel is already running"));
        co_return;
    }
    const auto text = textMember(options, "configJson");
    if (!text) {
        failStart(connection, id, QStringLiteral("The start options carry no configuration (configJson)"));
        co_return;
    }
    // Replaces or removes the block of an earlier run, a killed one's too.
    if (const QString error = applyKillSwitch(options); !error.isEmpty()) {
        failStart(connection, id, error);
        co_return;
    }
    const QByteArray configuration = text->toUtf8();
    const auto parsed = parseObject(configuration);
    if (!parsed) {
        failStart(connection, id, QStringLiteral("The configuration is not a JSON object"));
        co_return;
    }
    const auto found = m_settings.core.find();
    if (const auto* problem = std::get_if<CoreProblem>(&found)) {
        failStart(connection, id, problem->text());
        co_return;
    }
    // The port is checked before the device exists, so a taken port fails without touching the
    // network.
    if (const auto taken = metricsPortTaken(*parsed)) {
        failStart(connection, id, *taken);
        co_return;
    }
    if (m_settings.manageNetwork && hasTunnelInbound(*parsed)) {
        // Leftovers of an earlier run are removed before the device is created.
        TunnelNetwork::removeLeftovers();
        try {
            m_network.bringUp(tunnelMtu(*parsed));
        } catch (const std::exception& error) {
            failStart(connection, id, QString::fromUtf8(error.what()));
            co_return;
        }
    }

    m_idleTimer.stop();
    // This start's generation; a stop or exit during the launch raises it.
    const quint64 generation = ++m_generation;
    m_lastError.reset();
    QFile::remove(lastErrorPath(m_settings.identifier));
    setStatus(wire::connecting);
    try {
        co_await runCore(std::get<FoundCore>(found), configuration);
    } catch (const std::exception& error) {
        // A changed generation means the start was cut short on purpose, so the request gets a
        // plain reply instead of an error.
        if (generation == m_generation)
            failStart(connection, id, QString::fromUtf8(error.what()));
        else if (connection)
            connection->reply(id, nullptr);
        co_return;
    }
    if (connection)
        connection->reply(id, nullptr);
    // Watching runs beside the queue, so a stop can be queued and run while the core is still
    // awaited.
    if (generation == m_generation)
        runInBackground(watchUntilConnected(generation));
}

void TunnelExtension::failStart(const QPointer<ControlConnection>& connection, qint64 id, const QString& message)
{
    qCWarning(lcExtension).noquote() << "start failed:" << message;
    if (connection)
        connection->replyError(id, message);
    // The block is not released, so an active kill switch keeps the extension up and blocking.
    tunnelDown(message, false);
}

void TunnelExtension::tunnelDown(std::optional<QString> failure, bool releaseBlock)
{
    m_lastError = failure;
    // A failure with a blocking kill switch tears down the tunnel but keeps the block and the
    // extension; every other case ends the extension.
    if (failure && m_killSwitch.isBlocking()) {
        m_network.tearDown();
        m_loopbackGuard.release();
        // The configuration holds server credentials; it lives only while used.
        QFile::remove(coreConfigPath(m_settings.identifier));
        qCWarning(lcExtension) << "the tunnel is down; the kill switch keeps blocking";
        setStatus(wire::disconnected);
        return;
    }
    if (releaseBlock)
        m_killSwitch.release();
    setStatus(wire::disconnected);
    finish();
}

QCoro::Task<void> TunnelExtension::watchUntilConnected(quint64 generation)
{
    const bool answering = co_await coreAnswers(generation);
    // The result is stale if the generation moved or the status left connecting, e.g. a reload
    // already marked it connected.
    if (generation != m_generation || m_status != wire::connecting)
        co_return;
    if (answering) {
        markConnected();
        co_return;
    }
    // A core that exited is handled by onCoreExited; this one runs but is deaf.
    ++m_generation;
    const QString failure = notAnsweringText();
    enqueue([this, failure] { return stop(failure); });
}

void TunnelExtension::markConnected()
{
    m_connectedDate = QDateTime::currentDateTimeUtc();
    setStatus(wire::connected);
}

QString TunnelExtension::notAnsweringText() const
{
    // A port taken by another program is the more specific reason.
    if (const auto taken = metricsPortTaken(m_parsedConfiguration))
        return *taken;
    const auto url = metricsUrl(m_parsedConfiguration);
    const QString address = url ? url->authority() : QString();
    return failureMessage(QStringLiteral("CORE_NOT_ANSWERING"), {address},
                          QStringLiteral("The proxy core does not answer on its metrics listener %1").arg(address));
}

std::optional<QString> TunnelExtension::metricsPortTaken(const Json& configuration) const
{
    const auto url = metricsUrl(configuration);
    if (!url)
        return std::nullopt;
    const auto port = static_cast<quint16>(url->port());
    // Our own running core's listener is not a taken port.
    if (m_core.isRunning() && listenerBelongsToGroup(port, m_core.processGroup()))
        return std::nullopt;
    const QString holder = listenerDescription(port);
    if (holder.isEmpty())
        return std::nullopt;
    return failureMessage(
        QStringLiteral("PORT_IN_USE"), {url->authority(), holder},
        QStringLiteral("The port %1 that the proxy core needs is in use by %2").arg(url->authority(), holder));
}

QCoro::Task<bool> TunnelExtension::coreAnswers(quint64 generation)
{
    const auto keepWaiting = [this, generation] { return generation == m_generation && m_core.isRunning(); };
    if (const auto url = metricsUrl(m_parsedConfiguration)) {
        // Only our core's answer counts: another program on the port proves nothing.
        const bool answered = co_await m_metrics.waitUntilAnswering(*url, m_settings.answerLimit, keepWaiting);
        // An answer counts only if the listener belongs to the core's process group.
        co_return answered&& listenerBelongsToGroup(static_cast<quint16>(url->port()), m_core.processGroup());
    }
    // Without a metrics listener, a core that survives its first moments runs.
    co_await QCoro::sleepFor(500ms);
    // Without metrics, a core still running and still current after 500 ms counts as connected.
    co_return keepWaiting();
}

QCoro::Task<std::optional<QString>> TunnelExtension::writeCheckedConfiguration(FoundCore core, QByteArray configuration)
{
    const QString file = coreConfigPath(m_settings.identifier);
    try {
        // The configuration is written in the form the core will run before the core checks it.
        writePrivateFile(file, forCore(configuration));
    } catch (const FileError& error) {
        co_return QString::fromUtf8(error.what());
    }
    const auto refusal = co_await coreRefusal(core.program, file, m_settings.core.environmentFor(core));
    if (!refusal)
        co_return std::nullopt;
    co_return failureMessage(QStringLiteral("CORE_REFUSED"), {*refusal}, *refusal);
}

QByteArray TunnelExtension::forCore(const QByteArray& configuration) const
{
    // Without a device, or for text that is no object, the configuration goes to the core
    // unchanged; otherwise the device name and socket mark are added.
    if (!m_network.isUp())
        return configuration;
    const auto parsed = parseObject(configuration);
    if (!parsed)
        return configuration;
    return QByteArray::fromStdString(configurationForCore(*parsed, m_network.deviceName(), kSocketMark).dump());
}

QCoro::Task<void> TunnelExtension::runCore(const FoundCore& core, const QByteArray& configuration)
{
    if (const auto refusal = co_await writeCheckedConfiguration(core, configuration))
        throw std::runtime_error(refusal->toStdString());
    co_await launchCore(core, configuration);
}

QCoro::Task<void> TunnelExtension::launchCore(const FoundCore& core, const QByteArray& configuration)
{
    // The unmodified text is kept so a reload can restore it; forCore reapplies the device each
    // time.
    m_configuration = configuration;
    m_parsedConfiguration = parseObject(configuration).value_or(Json::object());
    if (m_settings.manageNetwork)
        m_loopbackGuard.guard(LoopbackGuard::loopbackPorts(m_parsedConfiguration), ::getuid());
    QProcessEnvironment environment = m_settings.core.environmentFor(core);
    // With a device, its descriptor goes to the core both in XRAY_TUN_FD and as an inherited
    // descriptor.
    if (m_network.isUp())
        environment.insert(QStringLiteral("XRAY_TUN_FD"), QString::number(m_network.descriptor()));
    co_await m_core.start(core.program, coreConfigPath(m_settings.identifier), errorLogFile(m_parsedConfiguration),
                          environment, m_network.isUp() ? m_network.descriptor() : -1);
}

QCoro::Task<void> TunnelExtension::stop(std::optional<QString> failure, bool keepBlocking)
{
    if (m_status == wire::disconnected) {
        // Already down: a plain stop releases the block, a failure or shutdown keeps it; the
        // extension then ends.
        if (!failure && !keepBlocking)
            m_killSwitch.release();
        if (!m_finishing)
            finish();
        co_return;
    }
    ++m_generation;
    // A failure goes straight to disconnected, so that watchers see the drop
    // from an active state and ask for the error.
    if (!failure)
        setStatus(wire::disconnecting);
    co_await m_core.stop(m_settings.stopGrace);
    // Only a plain stop releases the kill switch.
    tunnelDown(failure, !failure && !keepBlocking);
}

QString TunnelExtension::changeKillSwitch(const Json& options)
{
    // Only while connecting or connected.
    if (m_finishing || (m_status != wire::connected && m_status != wire::connecting))
        return failureMessage(QStringLiteral("TUNNEL_NOT_RUNNING"), {}, QStringLiteral("The tunnel is not running"));
    const QString error = applyKillSwitch(options);
    // Broadcast even on error, since the block may have changed.
    broadcastStatus();
    return error;
}

QString TunnelExtension::applyKillSwitch(const Json& options)
{
    // Without network management the kill-switch options are ignored without error.
    if (!m_settings.manageNetwork)
        return {};
    try {
        // A missing or false killSwitch releases the block; true blocks, bypassing the local
        // network when asked.
        if (flag(options, "killSwitch"))
            m_killSwitch.block(flag(options, "bypassLocalNetwork"));
        else
            m_killSwitch.release();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

QCoro::Task<QString> TunnelExtension::reload(QByteArray configuration)
{
    if (m_finishing || (m_status != wire::connected && m_status != wire::connecting))
        co_return failureMessage(QStringLiteral("TUNNEL_NOT_RUNNING"), {}, QStringLiteral("The tunnel is not running"));
    if (!parseObject(configuration))
        co_return QStringLiteral("The new configuration is not a JSON object");
    const auto found = m_settings.core.find();
    if (const auto* problem = std::get_if<CoreProblem>(&found))
        co_return problem->text();
    const FoundCore core = std::get<FoundCore>(found);

    // m_reloading makes onCoreExited ignore the stops restartCore causes; the guard clears it on
    // every return path.
    m_reloading = true;
    const auto done = qScopeGuard([this] { m_reloading = false; });
    const quint64 generation = ++m_generation;
    const QByteArray previous = m_configuration;

    // A configuration the core refuses never replaces the one that runs.
    if (const auto refusal = co_await writeCheckedConfiguration(core, configuration)) {
        try {
            // The check left the refused configuration in the file, so the previous one is written
            // back.
            writePrivateFile(coreConfigPath(m_settings.identifier), forCore(previous));
        } catch (const FileError&) {
            // The running core has read its file already.
        }
        qCWarning(lcExtension).noquote() << "the core refused the new configuration:" << *refusal;
        co_return *refusal;
    }
    // A stop during the check ends the reload without touching the core.
    if (generation != m_generation)
        co_return QStringLiteral("The tunnel was stopped during the reload");

    const bool applied = co_await restartCore(core, configuration, generation);
    if (applied) {
        // A reload can complete a connect still waiting for the core.
        if (m_status == wire::connecting)
            markConnected();
        co_return QString();
    }
    if (generation != m_generation)
        co_return failureMessage(QStringLiteral("RELOAD_INTERRUPTED"), {},
                                 QStringLiteral("The tunnel was stopped during the reload"));
    // Copied because restoring the previous configuration may overwrite m_reloadFailure.
    const QString failure = m_reloadFailure;
    qCWarning(lcExtension).noquote() << "reload failed, going back to the previous configuration:" << failure;
    bool restored = false;
    try {
        // The core accepted it when it started.
        writePrivateFile(coreConfigPath(m_settings.identifier), forCore(previous));
        restored = co_await restartCore(core, previous, generation);
    } catch (const FileError& error) {
        m_reloadFailure = QString::fromUtf8(error.what());
    }
    if (restored) {
        if (m_status == wire::connecting)
            markConnected();
        // Even when the previous configuration runs again, the new one's failure is returned.
        co_return failure;
    }
    if (generation != m_generation)
        co_return failure;
    // Neither the new nor the previous configuration runs: the tunnel is down.
    ++m_generation;
    tunnelDown(m_reloadFailure, false);
    co_return failure;
}

QCoro::Task<bool> TunnelExtension::restartCore(FoundCore core, QByteArray configuration, quint64 generation)
{
    // The running core stops before the new one starts; a stop requested meanwhile ends the
    // attempt.
    co_await m_core.stop(m_settings.stopGrace);
    if (generation != m_generation)
        co_return false;
    try {
        co_await launchCore(core, configuration);
    } catch (const std::exception& error) {
        m_reloadFailure = QString::fromUtf8(error.what());
        co_return false;
    }
    const bool answering = co_await coreAnswers(generation);
    if (answering)
        co_return true;
    // A running but deaf core and one that exited get different failure texts; either way it is
    // stopped.
    m_reloadFailure = m_core.isRunning() ? notAnsweringText() : m_core.failureText();
    co_await m_core.stop(m_settings.stopGrace);
    co_return false;
}

void TunnelExtension::onCoreExited()
{
    // Exits caused by a reload or by going down anyway are not failures.
    if (m_reloading || m_status == wire::disconnected || m_status == wire::disconnecting)
        return;
    ++m_generation;
    const QString failure = m_core.failureText();
    qCWarning(lcExtension).noquote() << "the core stopped:" << failure;
    tunnelDown(failure, false);
}

void TunnelExtension::finish()
{
    // Runs its teardown only once.
    if (m_finishing)
        return;
    m_finishing = true;
    m_idleTimer.stop();
    m_socketTimer.stop();
    m_server.close();
    m_network.tearDown();
    m_loopbackGuard.release();
    // The configuration holds server credentials; it lives only while used.
    removeRuntimeFiles(m_settings.identifier);
    // Connections close in the background; finished comes after their flushes.
    runInBackground(closeConnections());
}

QCoro::Task<void> TunnelExtension::closeConnections()
{
    // Let the last replies and events reach the apps before the exit.
    const auto connections = m_connections;
    for (const auto& connection : connections)
        if (connection)
            co_await connection->flush(kFlushLimit);
    // Queued, so finished is emitted from the event loop after this coroutine returns.
    QMetaObject::invokeMethod(this, &TunnelExtension::finished, Qt::QueuedConnection);
}

} // namespace norv::tunnel
