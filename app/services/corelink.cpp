/*
 * Talks to the tunnel plug-in over a method channel and an event channel, both on one process-wide
 * messenger held in a static Bridge. Each request builds a fresh MethodChannel on that messenger.
 * prepare, blocking and stats read the answer loosely, turning a missing or wrongly typed value
 * into false or zero instead of an error. Status events go through one lazily created
 * CorelinkStatusStream, which decodes each map and emits either event or error. useMessenger swaps
 * the messenger and drops the stream, so the next statusStream() subscribes anew.
 */
#include "services/corelink.h"

#include <cmath>
#include <stdexcept>

#include "utils/defaults.h"

using namespace Qt::StringLiterals;

namespace norv {

const QString Corelink::kMethodChannel = u"corelink"_s;
const QString Corelink::kStatusChannel = u"corelink/status"_s;

namespace {

struct Bridge {
    // Starts on the application-side messenger, and useMessenger returns to it when given null.
    toolkit::BinaryMessenger* messenger = &toolkit::BinaryMessenger::appSide();
    // Never destroyed at exit: its channel may already be gone by then.
    CorelinkStatusStream* status = nullptr;
};

Bridge& bridge()
{
    static Bridge b;
    return b;
}

toolkit::MethodChannel channel()
{
    // Built on each call, so a request always uses the messenger in force at that moment.
    return toolkit::MethodChannel(Corelink::kMethodChannel, bridge().messenger);
}

// Numbers arrive as integers or doubles; the whole part counts.
std::int64_t wholeNumber(const toolkit::EncodableValue* value)
{
    if (!value)
        return 0;
    // Integers pass unchanged. Doubles are truncated toward zero, so 1.9 gives 1 and -1.9 gives
    // -1, while NaN or infinity gives 0.
    if (auto n = value->get<std::int64_t>())
        return *n;
    if (auto d = value->get<double>())
        return std::isfinite(*d) ? static_cast<std::int64_t>(std::trunc(*d)) : 0;
    return 0;
}

const toolkit::EncodableValue* member(const toolkit::EncodableValue& map, const char* key)
{
    // A value that is not a map has no members, so every lookup on it is null and readers fall
    // back to their defaults.
    if (auto m = map.get<toolkit::EncodableMap>())
        return m->find(key);
    return nullptr;
}

} // namespace

QString xrayStatusName(XrayStatus status)
{
    switch (status) {
    case XrayStatus::starting: return u"starting"_s;
    case XrayStatus::started: return u"started"_s;
    case XrayStatus::stopping: return u"stopping"_s;
    case XrayStatus::stopped: break;
    }
    return u"stopped"_s;
}

CorelinkStatusStream::CorelinkStatusStream(QString channel, toolkit::BinaryMessenger* messenger, QObject* parent)
    : QObject(parent), m_stream(std::move(channel), messenger)
{
    // A decode failure goes out as error instead of event; the connection stays, so later events
    // still arrive.
    connect(&m_stream, &toolkit::EventStream::event, this, [this](const toolkit::EncodableValue& value) {
        XrayStatusEvent decoded;
        try {
            decoded = decode(value);
        } catch (const std::exception& e) {
            Q_EMIT error(QString::fromUtf8(e.what()));
            return;
        }
        Q_EMIT event(decoded);
    });
    connect(&m_stream, &toolkit::EventStream::error, this,
            [this](const QString& code, const QString& message) { Q_EMIT error(message.isEmpty() ? code : message); });
    m_listener = m_stream.listen();
}

XrayStatusEvent CorelinkStatusStream::decode(const toolkit::EncodableValue& value)
{
    XrayStatusEvent e;
    // connectedAt may be absent or null. A present value must be numeric, and only values of at
    // least 1 ms are kept, so 0 leaves connectedAt empty.
    if (const auto* at = member(value, "connectedAt"); at && !at->isNull()) {
        if (!at->toNumber())
            throw std::invalid_argument("status event: connectedAt is not a number");
        const std::int64_t ms = wholeNumber(at);
        if (ms >= 1)
            e.connectedAt = QDateTime::fromMSecsSinceEpoch(ms);
    }
    if (const auto* status = member(value, "status")) {
        // Missing or unknown status text leaves the default, stopped.
        const QString text = status->toQString().value_or(QString());
        if (text == u"starting"_s)
            e.status = XrayStatus::starting;
        else if (text == u"started"_s)
            e.status = XrayStatus::started;
        else if (text == u"stopping"_s)
            e.status = XrayStatus::stopping;
    }
    if (const auto* error = member(value, "error"); error && !error->isNull()) {
        if (!error->is<std::string>())
            throw std::invalid_argument("status event: error is not a text");
        e.error = error->toQString();
    }
    if (const auto* lockdown = member(value, "lockdown"))
        e.lockdown = lockdown->get<bool>() && *lockdown->get<bool>();
    if (const auto* blocking = member(value, "blocking"))
        e.blocking = blocking->get<bool>() && *blocking->get<bool>();
    return e;
}

QCoro::Task<bool> Corelink::prepare()
{
    const auto answer = co_await channel().invokeMethod("prepare");
    const bool* granted = answer.get<bool>();
    // A none or non-boolean answer gives a null pointer and so false.
    co_return granted&&* granted;
}

toolkit::EncodableValue Corelink::startArguments(const QString& appMode, const QStringList& apps,
                                                 const QString& assetsDir, const QString& configPath,
                                                 const std::optional<QString>& mobileConfigPath,
                                                 KillSwitchOptions killSwitch)
{
    toolkit::EncodableList appList;
    appList.reserve(apps.size());
    for (const QString& app : apps)
        appList.emplace_back(app);
    // The DNS server is the domestic resolver on port 53 and the SOCKS port is fixed at 10808. An
    // absent mobile config path is sent as a null value.
    return toolkit::EncodableMap{
        {"configPath", configPath},
        {"assetsDir", assetsDir},
        {"dnsServer", defaults::domesticResolver() + u":53"_s},
        {"socksPort", 10808},
        {"title", "Norv VPN"},
        {"appMode", appMode},
        {"apps", std::move(appList)},
        {"mobileConfigPath", mobileConfigPath ? toolkit::EncodableValue(*mobileConfigPath) : toolkit::EncodableValue()},
        {"killSwitch", killSwitch.on},
        {"bypassLocalNetwork", killSwitch.bypassLocalNetwork},
    };
}

QCoro::Task<void> Corelink::start(QString appMode, QStringList apps, QString assetsDir, QString configPath,
                                  std::optional<QString> mobileConfigPath, KillSwitchOptions killSwitch)
{
    co_await channel().invokeMethod("start",
                                    startArguments(appMode, apps, assetsDir, configPath, mobileConfigPath, killSwitch));
}

QCoro::Task<void> Corelink::stop()
{
    co_await channel().invokeMethod("stop");
}

XrayStats Corelink::readStats(const toolkit::EncodableValue& answer)
{
    // Missing counters read as 0, so an answer holding only txBytes 512 gives {512, 0}.
    return {wholeNumber(member(answer, "txBytes")), wholeNumber(member(answer, "rxBytes"))};
}

QCoro::Task<XrayStats> Corelink::stats()
{
    co_return readStats(co_await channel().invokeMethod("stats"));
}

QCoro::Task<std::optional<QString>> Corelink::coreLog()
{
    const auto answer = co_await channel().invokeMethod("coreLog");
    co_return answer.toQString();
}

QCoro::Task<std::optional<QString>> Corelink::lastError()
{
    const auto answer = co_await channel().invokeMethod("lastError");
    co_return answer.toQString();
}

QCoro::Task<bool> Corelink::blocking()
{
    const auto answer = co_await channel().invokeMethod("blocking");
    const bool* blocks = answer.get<bool>();
    co_return blocks&&* blocks;
}

CorelinkStatusStream& Corelink::statusStream()
{
    auto& b = bridge();
    // Created once with no parent; only useMessenger deletes it.
    if (!b.status)
        b.status = new CorelinkStatusStream(kStatusChannel, b.messenger);
    return *b.status;
}

void Corelink::useMessenger(toolkit::BinaryMessenger* messenger)
{
    auto& b = bridge();
    // Deleting the stream also disconnects every slot on it, so callers must fetch statusStream()
    // again.
    delete b.status;
    b.status = nullptr;
    b.messenger = messenger ? messenger : &toolkit::BinaryMessenger::appSide();
}

} // namespace norv
