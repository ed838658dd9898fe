/*
 * Connects the "corelink" method channel and the "corelink/status" event channel to a tunnel
 * configuration kept in preferences and to that configuration's session. handle dispatches each
 * call. Calls that wait run as detached coroutines that hold the plug-in through a QPointer, and
 * they return early once it is destroyed. loadManager finds, or creates, the one configuration
 * whose provider identifier matches the setup, and attach subscribes to its session. From then on,
 * statusChanged keeps m_lastStatus current and emit pushes a status map to the listener. A drop
 * from an active state first fetches the disconnect reason into m_lastError, and traffic counters
 * come from the core's loopback metrics document with zero as the fallback.
 */
#include "corelink_plugin.h"

#include <chrono>
#include <cmath>

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <nlohmann/json.hpp>

#include "dispatcher.h"
#include "extension_query.h"
#include "host_bundle.h"
#include "leftovers.h"
#include "metrics_request.h"
#include "tunnel_error.h"
#include "tunnel_failure.h"
#include "tunnel_manager.h"
#include "tunnel_session.h"

using namespace corelink;
using namespace Qt::StringLiterals;
using toolkit::EncodableMap;
using toolkit::EncodableValue;
using toolkit::MethodResult;
using Json = nlohmann::ordered_json;

namespace {

// Bounds the whole metrics request in stats; when no body comes back, both counters read 0.
constexpr auto kMetricsLimit = std::chrono::seconds(1);

// Server address written into every protocol configuration this plug-in creates or falls back to.
const QString kServerAddress = u"Norv VPN"_s;
// Profiles saved by preview builds carry this name; they take the current one.
const QString kPreviewTunnelBundleId = u"com.norvvpn.app.preview.tunnel"_s;
// The description that start replaces with the setup's display name, and only when the bundle
// identifier is the preview one.
const QString kPreviewDescription = u"Norv VPN Preview"_s;

QString statusText(VpnStatus status)
{
    // Folds the session states into four words for the app: reasserting counts as starting, and
    // invalid, disconnected or any unlisted value falls through to stopped.
    switch (status) {
    case VpnStatus::connecting:
    case VpnStatus::reasserting: return u"starting"_s;
    case VpnStatus::connected: return u"started"_s;
    case VpnStatus::disconnecting: return u"stopping"_s;
    case VpnStatus::invalid:
    case VpnStatus::disconnected: break;
    }
    return u"stopped"_s;
}

void fail(const MethodResult& result, const char* code, const QString& message)
{
    result.error(code, message.toStdString());
}

// The call's arguments as a map with text keys; anything else counts as empty.
EncodableMap textKeyedMap(const EncodableValue& arguments)
{
    // A non-map argument such as null yields an empty map, so every later find simply misses.
    const auto* map = arguments.get<EncodableMap>();
    if (!map)
        return {};
    // One non-text key discards the whole map rather than filtering it out.
    for (const auto& [key, value] : *map)
        if (!key.is<std::string>())
            return {};
    return *map;
}

// The whole content of a file that is valid UTF-8, or nothing.
std::optional<QString> readText(const QString& path)
{
    QFile file(path);
    // An empty path is rejected before opening, and a file that cannot be opened gives nothing
    // rather than an empty text.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // A read error after opening still yields nothing, so a partial read is never passed on as the
    // configuration.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    // Invalid UTF-8 anywhere rejects the whole file instead of keeping a text with replaced
    // characters.
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool flag(const EncodableMap& arguments, const char* key)
{
    const EncodableValue* value = arguments.find(key);
    // Only a present boolean true counts; a missing key, a value of another type, or false all
    // give false.
    return value && value->get<bool>() && *value->get<bool>();
}

// A path as one word of a shell command: as it is when nothing in it needs
// quoting, else in single quotes.
QString shellWord(const QString& path)
{
    // Characters a shell treats as plain; an empty path fails the + and is quoted as ''.
    static const QRegularExpression plain(u"^[A-Za-z0-9_./+:@%,=-]+$"_s);
    if (plain.match(path).hasMatch())
        return path;
    QString quoted = path;
    // Each single quote becomes '\'' (close the quote, an escaped quote, reopen), so it's becomes
    // 'it'\''s'.
    quoted.replace(u'\'', u"'\\''"_s);
    return u'\'' + quoted + u'\'';
}

QString approvalMessage(const QString& executable)
{
    const QString word = shellWord(executable);
    // The failure helper gets the code, the shell word as its only argument, and an English text
    // built from the same word, so both name one command.
    return norv::tunnel::failureMessage(
        u"NEEDS_APPROVAL"_s, {word},
        u"Allow the Norv VPN system extension: run “sudo setcap cap_net_admin+ep %1”, then connect again."_s.arg(word));
}

std::int64_t wholeNumber(const Json* object, const char* key)
{
    if (!object)
        return 0;
    const auto found = object->find(key);
    if (found == object->end())
        return 0;
    // The unsigned test is needed because the JSON library also reports unsigned values as
    // integers.
    if (found->is_number_integer() && !found->is_number_unsigned())
        return found->get<std::int64_t>();
    if (found->is_number_unsigned())
        return static_cast<std::int64_t>(std::min<std::uint64_t>(found->get<std::uint64_t>(), INT64_MAX));
    if (found->is_number_float()) {
        const double value = std::trunc(found->get<double>());
        // The bound sits just under INT64_MAX (about 9.22e18), so the cast stays defined; larger
        // floats fall to 0 rather than clamping.
        if (std::isfinite(value) && std::abs(value) < 9.2e18)
            return static_cast<std::int64_t>(value);
    }
    return 0;
}

// The tunnel's counters in the core's metrics document; 0 for what is missing.
std::pair<std::int64_t, std::int64_t> trafficCounters(const QByteArray& body)
{
    // With exceptions off, bad input parses to a discarded value, which is not an object, so the
    // walk below returns zeros.
    const Json vars = Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    const Json* level = &vars;
    // Descends stats, inbound, tun-in in turn; any missing key or non-object level along the way
    // gives {0, 0}.
    for (const char* key : {"stats", "inbound", "tun-in"}) {
        if (!level->is_object())
            return {0, 0};
        const auto found = level->find(key);
        if (found == level->end())
            return {0, 0};
        level = &*found;
    }
    if (!level->is_object())
        return {0, 0};
    // Each counter is read on its own, so a level holding only uplink gives {uplink, 0}.
    return {wholeNumber(level, "uplink"), wholeNumber(level, "downlink")};
}

QString describe(const std::exception& error)
{
    // A tunnel error's own message is preferred over what().
    if (const auto* tunnel = dynamic_cast<const TunnelError*>(&error))
        return tunnel->message();
    return QString::fromUtf8(error.what());
}

} // namespace

// Takes the identifier and display name from the running host's bundle and leaves the locator and
// privilege default-constructed.
CorelinkPlugin::Setup CorelinkPlugin::Setup::standard()
{
    const HostBundle bundle = HostBundle::current();
    return Setup{bundle.tunnelBundleId(), bundle.displayNameOrDefault(), TunnelPreferences::standard(), {}, {}};
}

void CorelinkPlugin::registerWith(toolkit::PluginRegistrar* registrar)
{
    // Outlives each registration; the QPointer turns null if the application object already
    // destroyed the previous plug-in, and delete of null does nothing.
    static QPointer<CorelinkPlugin> current;
    // The old one first: it takes its channel handlers with it.
    delete current.data();
    // Parented to the application object, so it dies with it unless a later registration deletes
    // it first.
    current = new CorelinkPlugin(registrar->messenger(), Setup::standard(), QCoreApplication::instance());
}

CorelinkPlugin::CorelinkPlugin(toolkit::BinaryMessenger* messenger, Setup setup, QObject* parent)
    : QObject(parent), m_setup(std::move(setup)), m_methods(u"corelink"_s, messenger),
      m_status(u"corelink/status"_s, messenger)
{
    // What a killed extension left behind (its configuration holds credentials).
    norv::tunnel::removeLeftovers(m_setup.tunnelBundleId);
    // Every call goes through handle with its result moved in, so each branch owns the single
    // reply.
    m_methods.setMethodCallHandler(
        [this](const toolkit::MethodCall& call, MethodResult result) { handle(call, std::move(result)); });
    m_status.setStreamHandler({
        .onListen = [this](const EncodableValue&,
                           toolkit::EventSink sink) -> std::optional<toolkit::PlatformException> {
            // Stored before emit, so the new listener gets the current status at once, even before
            // any configuration is loaded.
            m_statusSink = std::move(sink);
            emit();
            // Emits again through attach when a configuration exists; creates none.
            toolkit::detach(loadAndCheckBlocking());
            return std::nullopt;
        },
        .onCancel = [this](const EncodableValue&) { m_statusSink.reset(); },
    });
}

CorelinkPlugin::~CorelinkPlugin()
{
    // Clears both handlers so that neither channel calls back into a destroyed object;
    // registerWith relies on this when it replaces a plug-in.
    m_methods.setMethodCallHandler({});
    m_status.setStreamHandler({});
}

QUrl CorelinkPlugin::metricsURL()
{
    return QUrl(u"http://127.0.0.1:10813/debug/vars"_s);
}

void CorelinkPlugin::handle(const toolkit::MethodCall& call, MethodResult result)
{
    // Arguments that are not a text-keyed map behave as absent, so start then fails with
    // INVALID_ARGUMENTS.
    const EncodableMap arguments = textKeyedMap(call.arguments);
    const std::string& method = call.method;
    if (method == "prepare") {
        toolkit::detach(prepare(std::move(result)));
    } else if (method == "start") {
        const EncodableValue* path = arguments.find("configPath");
        // A missing or non-text configPath and an unreadable file end in the same error.
        const auto text = path && path->toQString() ? readText(*path->toQString()) : std::nullopt;
        if (!text) {
            fail(result, "INVALID_ARGUMENTS", u"configPath не читается"_s);
            return;
        }
        // Missing flags count as off, so a start carrying only configPath runs without the kill
        // switch.
        const KillSwitch killSwitch{flag(arguments, "killSwitch"), flag(arguments, "bypassLocalNetwork")};
        toolkit::detach(start(*text, killSwitch, std::move(result)));
    } else if (method == "stop") {
        toolkit::detach(stop(std::move(result)));
    } else if (method == "blocking") {
        toolkit::detach(blocking(std::move(result)));
    } else if (method == "status") {
        // Answers from the last status seen, without loading anything; before any attach this is
        // stopped, because m_lastStatus starts invalid.
        result.success(statusText(m_lastStatus));
    } else if (method == "lastError") {
        // A known error or a live tunnel answers at once; otherwise the saved configuration is
        // loaded to ask the session about a drop this plug-in never observed.
        if (m_lastError || isActive(m_lastStatus))
            result.success(m_lastError ? EncodableValue(*m_lastError) : EncodableValue());
        else
            toolkit::detach(lastErrorOfADropNobodyHeard(std::move(result)));
    } else if (method == "stats") {
        toolkit::detach(stats(std::move(result)));
    } else if (method == "coreLog") {
        // Without an attached configuration there is no session to ask, so the log answer is null.
        if (m_manager)
            toolkit::detach(coreLog(std::move(result)));
        else
            result.success();
    } else {
        result.notImplemented();
    }
}

QCoro::Task<void> CorelinkPlugin::prepare(MethodResult result)
{
    QPointer<CorelinkPlugin> self(this);
    auto activation = std::make_shared<ExtensionActivation>(m_setup.tunnelBundleId, m_setup.locator, m_setup.privilege);
    // Kept as a member while it runs; a later prepare replaces it, and the check below clears only
    // the activation this call started.
    m_extensionActivation = activation;
    const ExtensionActivation::Outcome outcome = co_await activation->activate();
    // If the plug-in was destroyed during the wait, the reply stays unsent and no member is
    // touched.
    if (!self)
        co_return;
    if (m_extensionActivation == activation)
        m_extensionActivation.reset();

    if (outcome.result == ExtensionActivation::Result::needsApproval) {
        fail(result, "NEEDS_APPROVAL", approvalMessage(outcome.executable));
    } else if (outcome.result == ExtensionActivation::Result::failed) {
        // The extension's problem code becomes the channel error code; it defaults to
        // EXTENSION_FAILED.
        fail(result, outcome.problem.constData(), outcome.message);
    } else {
        // Only a successful activation leads to loading or creating the configuration; the reply
        // says whether a configuration came back.
        const Loaded loaded = co_await loadManager(true);
        if (!self)
            co_return;
        if (loaded.error)
            fail(result, "PREPARE_FAILED", *loaded.error);
        else
            result.success(loaded.manager != nullptr);
    }
}

// Returns the configuration whose provider identifier matches the setup, creating and saving one
// only when allowCreate is set. A load or save failure returns an error and no manager. A
// destroyed plug-in, or no match when creation is not allowed, gives an empty Loaded.
QCoro::Task<CorelinkPlugin::Loaded> CorelinkPlugin::loadManager(bool allowCreate)
{
    QPointer<CorelinkPlugin> self(this);
    // Copied before the first wait, so later steps use these values rather than reading members.
    const Setup setup = m_setup;
    std::vector<std::shared_ptr<TunnelManager>> managers;
    try {
        managers = co_await TunnelManager::loadAllFromPreferences(setup.preferences, setup.locator);
    } catch (const std::exception& error) {
        co_return Loaded{nullptr, describe(error)};
    }
    if (!self)
        co_return Loaded{};
    // The first match wins; configurations for other identifiers are ignored.
    for (const auto& candidate : managers) {
        const auto& protocol = candidate->protocolConfiguration();
        if (protocol && protocol->providerBundleIdentifier == setup.tunnelBundleId) {
            // Attached here, so status tracking starts whichever caller did the loading.
            attach(candidate);
            co_return Loaded{candidate, std::nullopt};
        }
    }
    if (!allowCreate)
        co_return Loaded{};

    auto created = TunnelManager::create(setup.preferences, setup.locator);
    // A new configuration has no provider configuration yet; start fills it in.
    created->setProtocolConfiguration(TunnelProtocol{setup.tunnelBundleId, kServerAddress, std::nullopt});
    created->setLocalizedDescription(setup.displayName);
    created->setEnabled(true);
    try {
        co_await created->saveToPreferences();
    } catch (const std::exception& error) {
        co_return Loaded{nullptr, describe(error)};
    }
    try {
        co_await created->loadFromPreferences();
    } catch (const std::exception&) {
        // Only a refresh; what was saved stands.
    }
    if (!self)
        co_return Loaded{};
    attach(created);
    co_return Loaded{created, std::nullopt};
}

void CorelinkPlugin::attach(const std::shared_ptr<TunnelManager>& manager)
{
    // Re-attaching the same manager, as repeated loads do, keeps the existing subscription and
    // sends no extra status.
    if (manager == m_manager)
        return;
    m_manager = manager;
    // Drops the previous session's subscription so an old configuration cannot overwrite
    // m_lastStatus.
    disconnect(m_statusObserver);
    m_statusObserver = connect(manager->connection(), &TunnelSession::statusChanged, this,
                               &CorelinkPlugin::statusChanged);
    // Reads the new session's status at once instead of waiting for its first change.
    statusChanged();
}

void CorelinkPlugin::statusChanged()
{
    TunnelSession* connection = m_manager ? m_manager->connection() : nullptr;
    if (!connection)
        return;
    const VpnStatus previous = m_lastStatus;
    m_lastStatus = connection->status();
    // Only a fall from an active state to disconnected fetches the reason; emit then waits for
    // that fetch, so the listener sees stopped together with its error.
    if (m_lastStatus == VpnStatus::disconnected && isActive(previous))
        toolkit::detach(takeDisconnectError(m_manager));
    else
        emit();
}

QCoro::Task<void> CorelinkPlugin::takeDisconnectError(std::shared_ptr<TunnelManager> manager)
{
    QPointer<CorelinkPlugin> self(this);
    const std::optional<QString> error = co_await manager->connection()->fetchLastDisconnectError();
    if (!self)
        co_return;
    // A fetch that finds no reason keeps any earlier error; start is what clears it.
    if (error)
        m_lastError = *error;
    emit();
}

void CorelinkPlugin::emit()
{
    // Nothing is sent until a listener subscribes; onListen sends the state at that point.
    if (!m_statusSink)
        return;
    std::int64_t connectedAt = 0;
    // connectedAt stays 0 unless the tunnel is connected and the session reports a date, given in
    // milliseconds since the epoch.
    if (m_lastStatus == VpnStatus::connected && m_manager) {
        if (const auto date = m_manager->connection()->connectedDate())
            connectedAt = date->toMSecsSinceEpoch();
    }
    // The error is shown only while stopped, so a reconnect hides an old reason without clearing
    // it.
    const bool stopped = m_lastStatus == VpnStatus::disconnected;
    m_statusSink->success(EncodableMap{
        {"status", statusText(m_lastStatus)},
        {"error", stopped && m_lastError ? EncodableValue(*m_lastError) : EncodableValue()},
        {"connectedAt", connectedAt},
        {"lockdown", false},
        {"blocking", m_manager && m_manager->connection()->isBlocking()},
    });
}

QCoro::Task<void> CorelinkPlugin::loadAndCheckBlocking()
{
    QPointer<CorelinkPlugin> self(this);
    // Never creates a configuration; when none is found, nothing is checked.
    const Loaded loaded = co_await loadManager(false);
    // A block a killed extension left shows from the start.
    if (self && loaded.manager)
        co_await loaded.manager->connection()->checkBlocking();
}

QCoro::Task<void> CorelinkPlugin::stop(MethodResult result)
{
    // Copied so that an attach during the wait cannot swap the manager under this call.
    const std::shared_ptr<TunnelManager> manager = m_manager;
    // The user's stop also ends a block that no running extension holds.
    if (manager) {
        manager->connection()->stopTunnel();
        co_await manager->connection()->endLeftBlock();
    } else {
        // Named and moved in: g++ 12 destroys temporaries of a co_await expression twice.
        ExtensionLocator locator = m_setup.locator;
        // With no configuration attached, only the locator is handed to removeBlock.
        co_await removeBlock(std::move(locator));
    }
    // Replies with success on every path through this method.
    result.success();
}

QCoro::Task<void> CorelinkPlugin::blocking(MethodResult result)
{
    QPointer<CorelinkPlugin> self(this);
    std::shared_ptr<TunnelManager> manager = m_manager;
    // Falls back to the saved configuration without creating one.
    if (!manager) {
        const Loaded loaded = co_await loadManager(false);
        if (!self)
            co_return;
        manager = loaded.manager;
    }
    bool blocks = false;
    if (manager) {
        blocks = co_await manager->connection()->checkBlocking();
    } else {
        ExtensionLocator locator = m_setup.locator;
        // With no configuration at all, blockInPlace answers from the locator alone.
        blocks = co_await blockInPlace(std::move(locator));
    }
    result.success(blocks);
}

QCoro::Task<void> CorelinkPlugin::start(QString configuration, KillSwitch killSwitch, MethodResult result)
{
    QPointer<CorelinkPlugin> self(this);
    // Creates the configuration if needed, so start works without a prior prepare; only a failed
    // load or save ends in NOT_PREPARED.
    const Loaded loaded = co_await loadManager(true);
    if (!self)
        co_return;
    if (!loaded.manager) {
        fail(result, "NOT_PREPARED", loaded.error.value_or(u"Нет профиля VPN"_s));
        co_return;
    }
    const std::shared_ptr<TunnelManager> manager = loaded.manager;
    const QString tunnelBundleId = m_setup.tunnelBundleId;
    const QString displayName = m_setup.displayName;

    // Keeps an existing protocol's other fields and replaces only its provider configuration.
    TunnelProtocol protocol = manager->protocolConfiguration().value_or(
        TunnelProtocol{tunnelBundleId, kServerAddress, std::nullopt});
    // The text travels as one string under configJson, not as parsed JSON.
    const Json providerConfiguration = {{"configJson", configuration.toStdString()}};
    // Renames only a preview-named configuration in the preview build, and only when the display
    // name differs, so nothing is saved for no reason.
    const bool rename = tunnelBundleId == kPreviewTunnelBundleId
                        && manager->localizedDescription() == kPreviewDescription && kPreviewDescription != displayName;
    // Saving is skipped when the stored configuration equals the new one and the profile is
    // enabled, so restarting with the same text leaves preferences untouched.
    const bool needsSave = !protocol.providerConfiguration || *protocol.providerConfiguration != providerConfiguration
                           || !manager->isEnabled() || rename;
    protocol.providerConfiguration = providerConfiguration;
    if (needsSave) {
        if (rename)
            manager->setLocalizedDescription(displayName);
        manager->setProtocolConfiguration(protocol);
        manager->setEnabled(true);
        std::optional<QString> saveError;
        try {
            co_await manager->saveToPreferences();
        } catch (const std::exception& error) {
            saveError = describe(error);
        }
        if (!self)
            co_return;
        if (saveError) {
            fail(result, "SAVE_FAILED", *saveError);
            co_return;
        }
        try {
            co_await manager->loadFromPreferences();
        } catch (const std::exception&) {
            // Only a refresh; what was saved stands.
        }
        if (!self)
            co_return;
    }

    // Cleared before starting, so an earlier drop's reason is not reported for this attempt.
    m_lastError.reset();
    TunnelSession* connection = manager->connection();
    // A tunnel that is not active gets started; a live one instead receives the switch change and
    // a reload over the provider channel.
    if (!isActive(connection->status())) {
        // The switch goes with this start only: the saved configuration stays as it was.
        Json options = providerConfiguration;
        options["killSwitch"] = killSwitch.on;
        options["bypassLocalNetwork"] = killSwitch.bypassLocalNetwork;
        std::optional<QString> startError;
        try {
            co_await connection->startTunnel(std::move(options));
        } catch (const std::exception& error) {
            startError = describe(error);
        }
        if (!self)
            co_return;
        if (startError)
            fail(result, "START_FAILED", *startError);
        else
            result.success();
        co_return;
    }

    // The switch turned on or off while the tunnel runs: the block changes
    // before the new configuration, so that turning it on leaves no gap.
    if (killSwitch.on || connection->isBlocking()) {
        const Json change = {{"killSwitch", killSwitch.on}, {"bypassLocalNetwork", killSwitch.bypassLocalNetwork}};
        // Messages are a command word, a newline, then the payload, for example
        // killSwitch\n{"killSwitch":true,"bypassLocalNetwork":false}, with keys kept in insertion
        // order.
        QByteArray message = "killSwitch\n" + QByteArray::fromStdString(change.dump());
        const auto changed = co_await send(manager, std::move(message));
        if (!self)
            co_return;
        // An empty or absent reply counts as applied; any text is the extension's refusal, and it
        // stops the call before the reload.
        if (changed && !changed->isEmpty()) {
            fail(result, "RELOAD_FAILED", QString::fromUtf8(*changed));
            emit();
            co_return;
        }
    }
    // Same framing: reload, a newline, then the configuration as UTF-8.
    const auto reply = co_await send(manager, "reload\n" + configuration.toUtf8());
    if (!self)
        co_return;
    if (!reply || reply->isEmpty())
        result.success();
    else
        fail(result, "RELOAD_FAILED", QString::fromUtf8(*reply));
    // A reload, applied or refused, leaves the tunnel's status as it was, so
    // no change would be heard: say where it stands now, after the answer.
    emit();
}

// Sends nothing and returns nothing when there is no session, or when it is invalid or
// disconnected; a failed send comes back as text, so callers treat it like a refusal.
QCoro::Task<std::optional<QByteArray>> CorelinkPlugin::send(std::shared_ptr<TunnelManager> manager, QByteArray message)
{
    TunnelSession* connection = manager ? manager->connection() : nullptr;
    if (!connection)
        co_return std::nullopt;
    const VpnStatus status = connection->status();
    if (status == VpnStatus::invalid || status == VpnStatus::disconnected)
        co_return std::nullopt;
    std::optional<QByteArray> reply;
    try {
        reply = co_await connection->sendProviderMessage(std::move(message));
    } catch (const std::exception& error) {
        // The reason it could not be sent stands in for the reply.
        reply = describe(error).toUtf8();
    }
    co_return reply;
}

QCoro::Task<void> CorelinkPlugin::lastErrorOfADropNobodyHeard(MethodResult result)
{
    QPointer<CorelinkPlugin> self(this);
    const Loaded loaded = co_await loadManager(false);
    if (!self)
        co_return;
    // Without a configuration, or while the tunnel is live, there is no drop to report, so the
    // answer is null.
    if (!loaded.manager || isActive(loaded.manager->connection()->status())) {
        result.success();
        co_return;
    }
    const std::optional<QString> error = co_await loaded.manager->connection()->fetchLastDisconnectError();
    result.success(error ? EncodableValue(*error) : EncodableValue());
}

QCoro::Task<void> CorelinkPlugin::coreLog(MethodResult result)
{
    QPointer<CorelinkPlugin> self(this);
    // The bare word log, with no newline or payload, asks for the core's log; a stopped tunnel
    // gives null.
    const auto reply = co_await send(m_manager, "log");
    if (!self)
        co_return;
    if (reply)
        result.success(QString::fromUtf8(*reply));
    else
        result.success();
}

QCoro::Task<void> CorelinkPlugin::stats(MethodResult result)
{
    QPointer<CorelinkPlugin> self(this);
    // The limit covers the whole exchange, not only each silence in it.
    const std::optional<QByteArray> body = co_await getLoopback(this, metricsURL(), kMetricsLimit);
    if (!self)
        co_return;
    // A missing or unparsable body gives zeros, so the reply carries both counters even when the
    // core is unreachable.
    const auto [txBytes, rxBytes] = trafficCounters(body.value_or(QByteArray()));
    result.success(EncodableMap{{"txBytes", txBytes}, {"rxBytes", rxBytes}});
}
