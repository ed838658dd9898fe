/*
 * Serves norvctl commands inside the running app. A request comes as a JSON object whose "control"
 * array holds the arguments. It is parsed, checked against the command table without touching the
 * state, and dispatched to one command coroutine, and the answer goes back as JSON with an exit
 * code, standard output and standard error. Commands whose effect comes later (refresh, ping,
 * connect, disconnect, status) poll with waitUntil until a condition holds or a time limit passes.
 * The object keeps the latest traffic sample from the VPN service and drops it whenever the state
 * leaves connected. Exit codes are 0 for success, 1 for failure and 2 for usage errors.
 */
#include "app_control.h"

#include <algorithm>
#include <stdexcept>

#include <QCoro/QCoroTimer>
#include <QCryptographicHash>
#include <QDeadlineTimer>

#include <nlohmann/json.hpp>

#include "dispatcher.h"
#include "features/servers/server_display.h"
#include "l10n/l10n.h"
#include "state/app_state.h"
#include "theme/format.h"
#include "utils/exception.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace norv {
namespace {

// The pause between two checks of a waitUntil condition.
constexpr auto kPoll = std::chrono::milliseconds(50);
const QString kJsonOption = u"--json"_s;
const QString kHelpOption = u"--help"_s;
const QString kAuto = u"auto"_s;
// Short ids show this many hex digits; select accepts a prefix of at least kShortIdMinimum of
// them.
constexpr int kShortIdLength = 10;
constexpr int kShortIdMinimum = 4;

const AppLocalizations& texts()
{
    return L10n::instance().s();
}

// For example select gives "norvctl select ID|auto [--json]", and list, which takes no arguments,
// gives "norvctl list [--json]".
QString usageLine(const ControlCommand& command)
{
    QString line = u"norvctl "_s + command.name;
    if (!command.arguments.isEmpty())
        line += u' ' + command.arguments;
    return line + u" [--json]"_s;
}

// Exit code 2, with the command name, the reason and the usage line on standard error.
ControlReply usageError(const ControlCommand& command, const QString& reason)
{
    return {2, {}, u"norvctl %1: %2\n%3\n"_s.arg(command.name, reason, texts().ctlUsage(usageLine(command)))};
}

ControlReply failure(const QString& message)
{
    return {1, {}, message + u'\n'};
}

ControlReply printed(const QString& text)
{
    return {0, text + u'\n', {}};
}

// The dump is compact, so a JSON answer is a single line followed by a newline.
ControlReply printed(const Json& json)
{
    return {0, QString::fromStdString(json.dump()) + u'\n', {}};
}

Json text(const QString& value)
{
    return value.toStdString();
}

Json optionalText(const std::optional<QString>& value)
{
    return value ? text(*value) : Json();
}

// A moment for scripts: ISO 8601 in local time with its offset, so that it
// names one instant wherever it is read.
Json moment(const QDateTime& value)
{
    // The value keeps its own offset, so the wall-clock time stays the same and the string carries
    // that offset.
    return text(value.toOffsetFromUtc(value.offsetFromUtc()).toString(Qt::ISODateWithMs));
}

// Milliseconds, -1 for no answer, null when never measured.
Json latencyJson(const QHash<QString, int>& latencies, const QString& id)
{
    // Absent means never measured and gives null; -1 is passed through as a number.
    const auto found = latencies.constFind(id);
    return found == latencies.cend() ? Json() : Json(*found);
}

QString latencyText(const AppState& state, const QString& id)
{
    // A probe under way shows the ellipsis even when an older result exists; then a dash for never
    // measured, then the no-response text for a negative value.
    if (state.isProbing(id))
        return u"…"_s;
    const QHash<QString, int> latencies = state.latencyMs();
    const auto found = latencies.constFind(id);
    if (found == latencies.cend())
        return u"—"_s;
    return *found < 0 ? texts().pingNoResponse() : texts().pingMs(*found);
}

Json serverJson(const AppState& state, const Profile& profile)
{
    // Under automatic selection no server counts as selected.
    const bool selected = !state.autoSelect() && state.selected() && state.selected()->id == profile.id;
    return Json{{"id", text(AppControl::shortId(profile.id))},
                {"name", text(displayNameFor(profile))},
                {"protocol", text(profileProtocolName(profile.protocol))},
                {"host", text(profile.host)},
                {"port", profile.port},
                {"latencyMs", latencyJson(state.latencyMs(), profile.id)},
                {"selected", selected}};
}

// Lines of aligned columns: marker, name, latency, protocol and address, id.
QString serverLines(const AppState& state, const QList<Profile>& profiles, const std::optional<QString>& autoOf)
{
    struct Row {
        bool marked;
        QString name, latency, address, id;
    };
    std::vector<Row> rows;
    // The auto row exists only in subscription lists. It is marked when automatic selection is on
    // for that subscription, and its empty address keeps its subtitle out of the column widths.
    if (autoOf)
        rows.push_back({state.autoSelect() && state.activeSubscriptionId() == *autoOf,
                        texts().homeAuto(),
                        texts().autoSubtitle(),
                        {},
                        kAuto});
    for (const Profile& profile : profiles) {
        const bool marked = !state.autoSelect() && state.selected() && state.selected()->id == profile.id;
        rows.push_back({marked, displayNameFor(profile), latencyText(state, profile.id),
                        u"%1 %2:%3"_s.arg(profileProtocolLabel(profile.protocol), profile.host).arg(profile.port),
                        AppControl::shortId(profile.id)});
    }
    // Names set their width over all rows, latency and address only over rows with an address.
    // Names "A" and "Berlin" give width 6, so "A" is padded to six characters.
    qsizetype nameWidth = 0;
    qsizetype latencyWidth = 0;
    qsizetype addressWidth = 0;
    for (const Row& row : rows) {
        nameWidth = std::max(nameWidth, row.name.size());
        if (!row.address.isEmpty()) {
            latencyWidth = std::max(latencyWidth, row.latency.size());
            addressWidth = std::max(addressWidth, row.address.size());
        }
    }
    QString lines;
    for (const Row& row : rows) {
        QString body = row.name.leftJustified(nameWidth) + u"  "_s;
        if (row.address.isEmpty())
            body += row.latency + u"  "_s + row.id;
        else
            body += row.latency.leftJustified(latencyWidth) + u"  "_s + row.address.leftJustified(addressWidth)
                    + u"  "_s + row.id;
        // Marked and unmarked rows have the same four-character prefix, so the columns line up.
        lines += (row.marked ? u"  * "_s : u"    "_s) + body + u'\n';
    }
    return lines;
}

std::optional<Subscription> findSubscription(const AppState& state, const QString& id)
{
    // Returns a copy of the first subscription with that id, or nothing.
    for (const Subscription& subscription : state.subscriptions())
        if (subscription.id == id)
            return subscription;
    return std::nullopt;
}

} // namespace

// --- Wire format ---

QByteArray ControlReply::toWire() const
{
    // The reply crosses the link as one JSON object with the keys code, out and err.
    const Json json{{"code", exitCode}, {"out", text(out)}, {"err", text(err)}};
    return QByteArray::fromStdString(json.dump());
}

ControlReply ControlReply::fromWire(const QByteArray& line)
{
    // Parsing without exceptions turns bad JSON into a discarded value, which is_object rejects,
    // so each malformed answer ends in the runtime_error.
    const Json json = Json::parse(line.toStdString(), nullptr, false);
    if (!json.is_object() || !json.contains("code") || !json["code"].is_number_integer() || !json.contains("out")
        || !json["out"].is_string() || !json.contains("err") || !json["err"].is_string())
        throw std::runtime_error("the app sent an answer that cannot be read");
    return {json["code"].get<int>(), QString::fromStdString(json["out"].get<std::string>()),
            QString::fromStdString(json["err"].get<std::string>())};
}

// The arguments "select" and "3fa2" become {"control":["select","3fa2"]}.
QByteArray AppControl::requestToWire(const QStringList& arguments)
{
    Json args = Json::array();
    for (const QString& argument : arguments)
        args.push_back(text(argument));
    return QByteArray::fromStdString(Json{{"control", std::move(args)}}.dump());
}

std::optional<QStringList> AppControl::requestFromWire(const QByteArray& line)
{
    const Json json = Json::parse(line.toStdString(), nullptr, false);
    // An empty array is rejected, and one element that is not a string rejects the whole request.
    if (!json.is_object() || !json.contains("control") || !json["control"].is_array() || json["control"].empty())
        return std::nullopt;
    QStringList arguments;
    for (const Json& argument : json["control"]) {
        if (!argument.is_string())
            return std::nullopt;
        arguments << QString::fromStdString(argument.get<std::string>());
    }
    return arguments;
}

// --- Commands and their help ---

AppControl::AppControl(AppState& state, QObject* parent) : AppControl(state, Options{}, parent) {}

AppControl::AppControl(AppState& state, Options options, QObject* parent)
    : QObject(parent), m_state(&state), m_options(options)
{
    // The last speeds heard, for status; none once the tunnel is down.
    QObject::connect(&state.service(), &VpnService::traffic, this, [this](VpnTraffic sample) { m_traffic = sample; });
    QObject::connect(&state, &AppState::changed, this, [this] {
        if (m_state && m_state->status() != ConnectionStatus::connected)
            m_traffic.reset();
    });
}

AppControl::~AppControl() = default;

const std::vector<ControlCommand>& AppControl::commands()
{
    // The entries give the name, the argument synopsis, the help text, and the least and most
    // positional arguments; help lists them in this order.
    static const std::vector<ControlCommand> all{
        {u"import"_s, u"TEXT|-"_s, &AppLocalizations::ctlHelpImport, 1, 1},
        {u"list"_s, {}, &AppLocalizations::ctlHelpList, 0, 0},
        {u"refresh"_s, u"[SUBSCRIPTION_ID]"_s, &AppLocalizations::ctlHelpRefresh, 0, 1},
        {u"ping"_s, {}, &AppLocalizations::ctlHelpPing, 0, 0},
        {u"select"_s, u"ID|auto"_s, &AppLocalizations::ctlHelpSelect, 1, 1},
        {u"connect"_s, {}, &AppLocalizations::ctlHelpConnect, 0, 0},
        {u"disconnect"_s, {}, &AppLocalizations::ctlHelpDisconnect, 0, 0},
        {u"status"_s, {}, &AppLocalizations::ctlHelpStatus, 0, 0},
        {u"kill-switch"_s, u"[on|off]"_s, &AppLocalizations::ctlHelpKillSwitch, 0, 1},
    };
    return all;
}

const ControlCommand* AppControl::find(const QString& name)
{
    const auto& all = commands();
    // Matching is exact and case-sensitive.
    const auto found = std::find_if(all.begin(), all.end(), [&](const ControlCommand& c) { return c.name == name; });
    return found == all.end() ? nullptr : &*found;
}

QString AppControl::helpText()
{
    QString help = texts().ctlHelpIntro() + u"\n\n"_s + texts().ctlHelpCommands() + u'\n';
    for (const ControlCommand& command : commands())
        help += u"  "_s + usageLine(command) + u"\n      "_s + (texts().*command.summary)() + u'\n';
    return help + u'\n' + texts().ctlHelpJson() + u'\n';
}

std::optional<ControlReply> AppControl::answerWithoutState(const QStringList& arguments)
{
    // An empty list or an unknown name gives code 2; value(0) yields an empty name for an empty
    // list.
    const ControlCommand* command = arguments.isEmpty() ? nullptr : find(arguments.first());
    if (!command)
        return ControlReply{2, {}, texts().ctlUnknownCommand(arguments.value(0)) + u'\n'};
    const QStringList rest = arguments.mid(1);
    // --help after the name wins over every other check, unknown options included.
    if (rest.contains(kHelpOption)) {
        return printed(texts().ctlUsage(usageLine(*command)) + u'\n' + (texts().*command->summary)() + u'\n'
                       + texts().ctlHelpJson());
    }
    // Counts positional arguments: "refresh --json abc" has one, within 0 to 1; "select --json"
    // has none, fewer than 1, so the arguments are wrong; "--force" is an unknown option.
    qsizetype positional = 0;
    for (const QString& argument : rest) {
        // A lone "-" is standard input, not an option.
        if (argument.startsWith(u"--"_s) && argument != kJsonOption)
            return usageError(*command, texts().ctlUnknownOption(argument));
        if (argument != kJsonOption)
            ++positional;
    }
    if (positional < command->minArguments || positional > command->maxArguments)
        return usageError(*command, texts().ctlWrongArguments());
    return std::nullopt;
}

QString AppControl::shortId(const QString& profileId)
{
    // The same profile id always yields the same short id, so ids printed by list can be given
    // back to select.
    return QString::fromLatin1(
        QCryptographicHash::hash(profileId.toUtf8(), QCryptographicHash::Sha256).toHex().left(kShortIdLength));
}

QCoro::Task<QByteArray> AppControl::answer(QByteArray request)
{
    const std::optional<QStringList> arguments = requestFromWire(request);
    // A request that cannot be read gets code 2 and the unknown-command text for an empty name.
    if (!arguments)
        co_return ControlReply{2, {}, texts().ctlUnknownCommand({}) + u'\n'}.toWire();
    const ControlReply reply = co_await run(*arguments);
    co_return reply.toWire();
}

QCoro::Task<ControlReply> AppControl::run(QStringList arguments)
{
    if (std::optional<ControlReply> early = answerWithoutState(arguments))
        co_return *early;
    // Past the checks the name is known and the positional count fits, so commands needing one
    // argument may dereference it; --json is removed wherever it stands.
    const QString name = arguments.takeFirst();
    const bool json = arguments.removeAll(kJsonOption) > 0;
    const std::optional<QString> argument = arguments.isEmpty() ? std::nullopt : std::optional(arguments.first());
    QPointer<AppControl> self(this);
    // Every exception from a command, including a missing state, becomes exit code 1 with its
    // message.
    try {
        if (!m_state)
            throw std::runtime_error("the application state is gone");
        if (name == u"import")
            co_return co_await importKey(*argument, json);
        if (name == u"list")
            co_return list(json);
        if (name == u"refresh")
            co_return co_await refresh(argument, json);
        if (name == u"ping")
            co_return co_await ping(json);
        if (name == u"select")
            co_return co_await select(*argument, json);
        if (name == u"connect")
            co_return co_await connectVpn(json);
        if (name == u"disconnect")
            co_return co_await disconnectVpn(json);
        if (name == u"kill-switch")
            co_return co_await killSwitch(argument, json);
        // Every other name has been handled above, so only status reaches this line.
        co_return co_await status(json);
    } catch (...) {
        // The message alone: "Exception: " is the text form, not for the terminal.
        co_return failure(messageOf(std::current_exception()));
    }
}

QCoro::Task<bool> AppControl::waitUntil(std::function<bool()> condition, std::chrono::milliseconds limit) const
{
    // The QPointer stops the loop if this object is destroyed during a sleep.
    QPointer<const AppControl> self(this);
    const QDeadlineTimer deadline(limit);
    // The condition is checked before the deadline, so one that already holds returns true at
    // once; a gone object or state ends the loop with an exception, not false.
    while (self && self->m_state && !condition()) {
        if (deadline.hasExpired())
            co_return false;
        co_await QCoro::sleepFor(kPoll);
    }
    if (!self || !self->m_state)
        throw std::runtime_error("the application state is gone");
    co_return true;
}

// --- The commands ---

QCoro::Task<ControlReply> AppControl::importKey(QString keyText, bool json)
{
    // A failed import answers with exit code 1 and the import's own message.
    const ImportResult result = co_await m_state->importKey(keyText);
    if (!result.success)
        co_return failure(result.message);
    if (!json)
        co_return printed(result.message);
    co_return printed(Json{{"message", text(result.message)}});
}

ControlReply AppControl::list(bool json) const
{
    const AppState& state = *m_state;
    // The JSON form separates subscriptions, each with its servers, from standalone keys.
    if (json) {
        Json subscriptions = Json::array();
        for (const Subscription& subscription : state.subscriptions()) {
            Json servers = Json::array();
            for (const Profile& profile : state.profilesOf(subscription.id))
                servers.push_back(serverJson(state, profile));
            subscriptions.push_back(
                Json{{"id", text(subscription.id)},
                     {"title", text(subscription.displayTitle())},
                     {"auto", state.autoSelect() && state.activeSubscriptionId() == subscription.id},
                     {"updatedAt", subscription.lastUpdatedAt ? moment(*subscription.lastUpdatedAt) : Json()},
                     {"error", optionalText(subscription.lastError)},
                     {"servers", std::move(servers)}});
        }
        Json keys = Json::array();
        for (const Profile& profile : state.standaloneProfiles())
            keys.push_back(serverJson(state, profile));
        return printed(Json{{"subscriptions", std::move(subscriptions)}, {"servers", std::move(keys)}});
    }
    QString out;
    for (const Subscription& subscription : state.subscriptions()) {
        out += subscription.displayTitle() + u"  ("_s + subscription.id + u")\n"_s;
        out += serverLines(state, state.profilesOf(subscription.id), subscription.id);
    }
    const QList<Profile> keys = state.standaloneProfiles();
    // Standalone keys get their own heading and no auto row.
    if (!keys.isEmpty())
        out += texts().individualKeys() + u'\n' + serverLines(state, keys, std::nullopt);
    // The output is empty only when there are no subscriptions and no standalone keys.
    if (out.isEmpty())
        out = texts().noServers() + u'\n';
    return {0, out, {}};
}

QCoro::Task<ControlReply> AppControl::refresh(std::optional<QString> subscriptionId, bool json)
{
    QStringList ids;
    // A named subscription must exist; with no name every subscription is refreshed, and having
    // none is a failure.
    if (subscriptionId) {
        if (!findSubscription(*m_state, *subscriptionId))
            co_return failure(texts().ctlNoSuchSubscription(*subscriptionId));
        ids << *subscriptionId;
    } else {
        for (const Subscription& subscription : m_state->subscriptions())
            ids << subscription.id;
        if (ids.isEmpty())
            co_return failure(texts().ctlNoSubscriptions());
    }
    // Held as a QPointer because the state may go away during the awaits below.
    QPointer<AppState> state = m_state;
    QString out;
    QString err;
    Json results = Json::array();
    for (const QString& id : std::as_const(ids)) {
        co_await state->refreshSubscription(id);
        // Another refresh of it was under way: its outcome is this one's.
        const std::function<bool()> finished = [state, id] { return !state || !state->isRefreshing(id); };
        // The wait's result is not checked, so a refresh still running at the limit is reported
        // with what the subscription holds then.
        co_await waitUntil(finished, m_options.connectLimit);
        const std::optional<Subscription> after = findSubscription(*state, id);
        if (!after)
            continue; // removed meanwhile
        const qsizetype servers = state->profilesOf(id).size();
        if (after->lastError)
            err += texts().ctlRefreshFailed(after->displayTitle(), *after->lastError) + u'\n';
        else
            out += texts().ctlRefreshed(after->displayTitle(), servers) + u'\n';
        results.push_back(Json{{"id", text(id)},
                               {"title", text(after->displayTitle())},
                               {"ok", !after->lastError},
                               {"servers", servers},
                               {"error", optionalText(after->lastError)}});
    }
    // One failed subscription makes the exit code 1: two refreshed, one failed gives a line in out
    // and one in err. With --json, out is replaced by the JSON, while err keeps the failure lines.
    ControlReply reply{err.isEmpty() ? 0 : 1, out, err};
    if (json)
        reply.out = QString::fromStdString(Json{{"subscriptions", std::move(results)}}.dump()) + u'\n';
    co_return reply;
}

QCoro::Task<ControlReply> AppControl::ping(bool json)
{
    const QList<Profile> profiles = m_state->profiles();
    if (profiles.isEmpty())
        co_return failure(texts().noServers());
    // Probes every profile, waits until no probe is running, then answers with the list, so the
    // latencies shown are fresh.
    co_await m_state->probeLatencies(profiles);
    QPointer<AppState> state = m_state;
    const std::function<bool()> measured = [state] { return !state || !state->anyProbing(); };
    co_await waitUntil(measured, m_options.connectLimit);
    co_return list(json);
}

QCoro::Task<ControlReply> AppControl::select(QString id, bool json)
{
    // "auto" needs an active subscription to choose servers from.
    if (id == kAuto) {
        const QString subscriptionId = m_state->activeSubscriptionId();
        if (subscriptionId.isEmpty())
            co_return failure(texts().ctlAutoNeedsSubscription());
        co_await m_state->selectAuto(subscriptionId);
    } else {
        std::optional<Profile> chosen;
        bool ambiguous = false;
        // The loop stops at an exact match of the full id or at a second distinct match; otherwise
        // a prefix of at least four characters of the short id matches, ignoring case.
        for (const Profile& profile : m_state->profiles()) {
            const bool matches = profile.id == id
                                 || (id.size() >= kShortIdMinimum
                                     && shortId(profile.id).startsWith(id, Qt::CaseInsensitive));
            if (!matches)
                continue;
            // Two entries with the same id do not count as ambiguous.
            ambiguous = chosen.has_value() && chosen->id != profile.id;
            chosen = profile;
            if (ambiguous || profile.id == id)
                break;
        }
        if (ambiguous)
            co_return failure(texts().ctlAmbiguousServer(id));
        if (!chosen)
            co_return failure(texts().ctlNoSuchServer(id));
        co_await m_state->switchToProfile(*chosen);
    }
    // The JSON answer to select is the full status.
    if (json)
        co_return statusReply(true);
    const std::optional<Subscription> subscription = m_state->activeSubscription();
    if (m_state->autoSelect() && subscription)
        co_return printed(texts().ctlSelectedAuto(subscription->displayTitle()));
    co_return printed(texts().ctlSelected(m_state->selected() ? displayNameFor(*m_state->selected()) : QString()));
}

QCoro::Task<ControlReply> AppControl::connectVpn(bool json)
{
    QPointer<AppState> state = m_state;
    // Already connected: answers with the status and starts nothing.
    if (state->status() == ConnectionStatus::connected)
        co_return statusReply(json);
    // No session can be built without a selected server, so this fails before any connect attempt.
    if (!state->buildSession())
        co_return failure(texts().ctlNoServerSelected());
    // A tunnel that stops while starting says why on this signal.
    auto tunnelError = std::make_shared<QString>();
    // The string is shared, so the listener and the wait condition see the same message.
    const QMetaObject::Connection errors = QObject::connect(
        &state->service(), &VpnService::error, this, [tunnelError](const QString& message) { *tunnelError = message; });
    std::exception_ptr error;
    try {
        co_await state->connect();
    } catch (...) {
        error = std::current_exception();
    }
    // A connect that throws ends at once, and the error listener is removed first.
    if (error) {
        QObject::disconnect(errors);
        co_return failure(texts().homeConnectionError(tunnelMessage(toolkit::describeException(error)).text));
    }
    // Settled when connected, when down with no start pending, when the tunnel reported an error,
    // or when the state is gone.
    const std::function<bool()> over = [state, tunnelError] {
        return !state || state->status() == ConnectionStatus::connected
               || (state->status() == ConnectionStatus::disconnected && !state->service().isStarting())
               || !tunnelError->isEmpty();
    };
    const bool settled = co_await waitUntil(over, m_options.connectLimit);
    QObject::disconnect(errors);
    if (!settled)
        co_return failure(texts().ctlConnectTimedOut());
    // Connected wins even if an error message arrived during the wait.
    if (state->status() == ConnectionStatus::connected)
        co_return statusReply(json);
    // Down without a message means the tunnel stopped with no reason given.
    co_return failure(tunnelError->isEmpty() ? texts().ctlTunnelDidNotStart()
                                             : texts().homeConnectionError(tunnelMessage(*tunnelError).text));
}

QCoro::Task<ControlReply> AppControl::disconnectVpn(bool json)
{
    QPointer<AppState> state = m_state;
    // Down, but a kill switch may still block: the stop ends that too.
    if (state->status() == ConnectionStatus::disconnected && !state->service().current()
        && !co_await state->service().checkBlocking())
        co_return json ? statusReply(true) : printed(texts().homeNotConnected());
    // Done once the tunnel says it stopped, not when the request went out.
    auto stopped = std::make_shared<bool>(false);
    // The stopped status is kept in the shared flag whenever it comes, also before the wait
    // begins.
    const QMetaObject::Connection statuses = QObject::connect(&state->service(), &VpnService::status, this,
                                                              [stopped](VpnConnectionStatus status) {
                                                                  if (status == VpnConnectionStatus::stopped)
                                                                      *stopped = true;
                                                              });
    std::exception_ptr error;
    try {
        co_await state->disconnect();
    } catch (...) {
        error = std::current_exception();
    }
    // A disconnect that throws fails at once, with the status listener removed first.
    if (error) {
        QObject::disconnect(statuses);
        co_return failure(texts().homeDisconnectError(toolkit::describeException(error)));
    }
    // A start the stop waited for may have failed before any tunnel ran:
    // then there is nothing to hear.
    const std::function<bool()> heard = [stopped, state] {
        return *stopped || !state || state->service().lastStatus() == VpnConnectionStatus::stopped;
    };
    const bool done = co_await waitUntil(heard, m_options.disconnectLimit);
    QObject::disconnect(statuses);
    if (!done)
        co_return failure(texts().ctlDisconnectTimedOut());
    // A state gone during the wait becomes a failure reply through run's catch.
    if (!state)
        throw std::runtime_error("the application state is gone");
    // Blocking is checked again after the stop, so the reply reflects it.
    co_await state->service().checkBlocking();
    co_return json ? statusReply(true) : printed(texts().ctlDisconnected());
}

QCoro::Task<ControlReply> AppControl::status(bool json)
{
    // Connected but with no sample yet: waits up to trafficWait for one; on timeout the speeds
    // show as zero.
    if (m_state->status() == ConnectionStatus::connected && !m_traffic) {
        QPointer<AppControl> self(this);
        const std::function<bool()> sampled = [self] { return !self || self->m_traffic.has_value(); };
        co_await waitUntil(sampled, m_options.trafficWait);
    }
    QPointer<AppState> state = m_state;
    // A failed blocking check is only logged; the status is still answered.
    try {
        co_await state->service().checkBlocking();
    } catch (const std::exception& error) {
        logVpnError(u"norvctl status: блокировка не проверена"_s, error);
    }
    // Down: say why it went down, also when nobody watched it go.
    std::optional<TunnelMessage> lastError;
    // The service's last error is read only while disconnected.
    if (state && state->status() == ConnectionStatus::disconnected) {
        std::optional<QString> reported;
        try {
            reported = co_await state->service().lastError();
        } catch (const std::exception& error) {
            logVpnError(u"norvctl status: причина отключения не прочитана"_s, error);
        }
        if (reported && !reported->isEmpty())
            lastError = tunnelMessage(*reported);
    }
    co_return statusReply(json, lastError);
}

QCoro::Task<ControlReply> AppControl::killSwitch(std::optional<QString> value, bool json)
{
    // Any value other than on or off is a usage error, code 2; find cannot return null here, since
    // the table holds kill-switch.
    if (value && *value != u"on" && *value != u"off")
        co_return usageError(*find(u"kill-switch"_s), texts().ctlWrongArguments());
    // Without a value the setting is only reported.
    if (value)
        co_await m_state->setKillSwitch(*value == u"on");
    const bool on = m_state->killSwitch();
    if (json)
        co_return printed(Json{{"killSwitch", on}});
    co_return printed(on ? texts().ctlKillSwitchOn() : texts().ctlKillSwitchOff());
}

ControlReply AppControl::statusReply(bool json, const std::optional<TunnelMessage>& lastError) const
{
    const AppState& state = *m_state;
    const ConnectionStatus current = state.status();
    const std::optional<Subscription> subscription = state.activeSubscription();
    const std::optional<Profile>& selected = state.selected();
    // Automatic selection counts only while a subscription is active.
    const bool autoSelect = state.autoSelect() && subscription;
    const std::optional<QDateTime> since = current == ConnectionStatus::connected ? state.service().connectedAt()
                                                                                  : std::nullopt;
    // Clamped at 0, so a connection time ahead of the clock never gives a negative duration.
    const qint64 elapsed = since ? std::max<qint64>(0, since->secsTo(QDateTime::currentDateTime())) : 0;
    // Outside connected the speeds are always zero, whatever sample is kept.
    const VpnTraffic traffic = current == ConnectionStatus::connected ? m_traffic.value_or(VpnTraffic{}) : VpnTraffic{};

    if (json) {
        Json server;
        // The server object is filled only for a manual choice; under automatic selection it stays
        // null.
        if (selected && !autoSelect)
            server = Json{{"id", text(shortId(selected->id))}, {"name", text(displayNameFor(*selected))}};
        Json subscriptionJson;
        if (subscription)
            subscriptionJson = Json{{"id", text(subscription->id)}, {"title", text(subscription->displayTitle())}};
        return printed(Json{{"status", text(connectionStatusName(current))},
                            {"server", std::move(server)},
                            {"auto", autoSelect},
                            {"subscription", std::move(subscriptionJson)},
                            {"connectedAt", since ? moment(*since) : Json()},
                            {"elapsedSeconds", since ? Json(elapsed) : Json()},
                            {"downloadBytesPerSecond", traffic.down},
                            {"uploadBytesPerSecond", traffic.up},
                            {"lastError", lastError ? text(lastError->text) : Json()},
                            {"lastErrorAt", lastError && lastError->at ? moment(*lastError->at) : Json()},
                            {"blocking", state.service().isBlocking()}});
    }
    QStringList lines;
    switch (current) {
    case ConnectionStatus::connected: lines << texts().ctlConnected(); break;
    case ConnectionStatus::connecting: lines << texts().homeConnecting(); break;
    case ConnectionStatus::disconnected:
        // While disconnected, the blocked text replaces not-connected when the state reports
        // blocking.
        lines << (state.blocked() ? texts().homeBlocked() : texts().homeNotConnected());
        break;
    }
    if (autoSelect)
        lines << texts().ctlServerLine(texts().homeAuto() + u" · "_s + subscription->displayTitle());
    else if (selected)
        lines << texts().ctlServerLine(subscription
                                           ? displayNameFor(*selected) + u" · "_s + subscription->displayTitle()
                                           : displayNameFor(*selected));
    if (since)
        lines << texts().ctlElapsedLine(format::elapsed(elapsed));
    if (lastError) {
        lines << (lastError->at ? texts().ctlLastErrorLine(
                      lastError->text, lastError->at->toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_s))
                                : texts().ctlLastErrorLine(lastError->text, texts().ctlTimeUnknown()));
    }
    if (current == ConnectionStatus::connected) {
        // Bytes per second to megabits per second: 131072 B/s times 8, divided by 1048576, gives
        // 1.0.
        constexpr double kBytesToMegabits = 8.0 / 1024 / 1024;
        lines << texts().ctlSpeedLine(format::speed(static_cast<double>(traffic.down) * kBytesToMegabits),
                                      format::speed(static_cast<double>(traffic.up) * kBytesToMegabits));
    }
    return printed(lines.join(u'\n'));
}

} // namespace norv
