/*
 * Turns the configuration text into a FakeCoreConfig and then answers routing questions about it.
 * Parsing throws std::runtime_error in the core's wording when the JSON is unreadable, a protocol
 * is unknown, or checkOutboundLikeTheCore objects. routeFor picks the candidate outbounds for an
 * inbound tag. isAlive tests one outbound against the set that deadAddresses gathers from the
 * environment, and the proxy combines the two on each request.
 */
#include "fake_core_config.h"

#include <QDir>
#include <QFile>
#include <nlohmann/json.hpp>

#include "core_rules.h"

using Json = nlohmann::ordered_json;

namespace {

// Only these inbound protocols load. A missing or non-string "protocol" reads as an empty QString,
// which is not in the set, so parse throws.
const QSet<QString> kInboundProtocols = {QStringLiteral("tun"), QStringLiteral("http"), QStringLiteral("socks"),
                                         QStringLiteral("mixed"), QStringLiteral("dokodemo-door")};
// The same gate applies to outbounds; anything else refuses the whole configuration.
const QSet<QString> kOutboundProtocols = {
    QStringLiteral("vless"),    QStringLiteral("vmess"),   QStringLiteral("trojan"),    QStringLiteral("shadowsocks"),
    QStringLiteral("hysteria"), QStringLiteral("freedom"), QStringLiteral("blackhole"), QStringLiteral("dns")};

// Yields a null QString when the value is not an object, the key is absent, or the value is not a
// string, so callers treat all three as "not set".
QString text(const Json& object, const char* key)
{
    if (!object.is_object())
        return {};
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

// The object that names the server: the first of "vnext" or "servers", or
// the settings themselves.
const Json* serverEntry(const Json& settings)
{
    if (!settings.is_object())
        return nullptr;
    // "vnext" is tried before "servers", and empty arrays are skipped. When both lists are present
    // and non-empty, the first entry of "vnext" wins.
    for (const char* list : {"vnext", "servers"}) {
        const auto found = settings.find(list);
        if (found != settings.end() && found->is_array() && !found->empty())
            return &found->front();
    }
    // Settings that carry "address" directly are their own server entry. Otherwise there is no
    // server, and isAlive then treats the outbound as always alive.
    return settings.contains("address") ? &settings : nullptr;
}

// A value that is not an array gives an empty list, and non-string items are dropped.
QStringList textList(const Json& value)
{
    QStringList list;
    if (value.is_array())
        for (const auto& item : value)
            if (item.is_string())
                list << QString::fromStdString(item.get<std::string>());
    return list;
}

} // namespace

FakeCoreConfig FakeCoreConfig::parse(const QByteArray& content)
{
    // Parsing runs with exceptions off. Invalid JSON becomes a discarded value, which is not an
    // object, so it meets the same error as a top-level array.
    const Json document = Json::parse(content.constBegin(), content.constEnd(), nullptr, false);
    if (!document.is_object())
        throw std::runtime_error("infra/conf: failed to parse the configuration as JSON");
    FakeCoreConfig config;
    for (const auto& inbound : document.value("inbounds", Json::array())) {
        // A missing or non-integer port becomes 0.
        const Json port = inbound.is_object() ? inbound.value("port", Json()) : Json();
        Inbound entry{text(inbound, "tag"), text(inbound, "protocol"), text(inbound, "listen"),
                      port.is_number_integer() ? port.get<int>() : 0};
        if (!kInboundProtocols.contains(entry.protocol))
            throw std::runtime_error("infra/conf: failed to load inbound detour config: unknown protocol: "
                                     + entry.protocol.toStdString());
        config.inbounds.push_back(entry);
    }
    for (const auto& outbound : document.value("outbounds", Json::array())) {
        Outbound entry{text(outbound, "tag"), text(outbound, "protocol"), std::nullopt};
        if (!kOutboundProtocols.contains(entry.protocol))
            throw std::runtime_error("infra/conf: failed to load outbound config: unknown protocol: "
                                     + entry.protocol.toStdString());
        // The protocol check runs first, so an unknown protocol reports that error rather than a
        // core-rule one.
        checkOutboundLikeTheCore(outbound);
        // serverPort stays unset when "port" is missing or not an integer. For example,
        // {"address":"h","port":"443"} gives an address with no port.
        if (const Json* server = outbound.contains("settings") ? serverEntry(outbound["settings"]) : nullptr) {
            entry.serverAddress = text(*server, "address");
            if (const auto port = server->find("port"); port != server->end() && port->is_number_integer())
                entry.serverPort = port->get<int>();
        }
        config.outbounds.push_back(entry);
    }
    const Json routing = document.value("routing", Json::object());
    for (const auto& rule : routing.value("rules", Json::array()))
        config.rules.push_back(
            {textList(rule.value("inboundTag", Json())), text(rule, "outboundTag"), text(rule, "balancerTag")});
    for (const auto& balancer : routing.value("balancers", Json::array()))
        config.balancers.emplace_back(text(balancer, "tag"), textList(balancer.value("selector", Json())));
    // An empty or missing metrics listen leaves metricsListen unset, so no metrics server is
    // started.
    if (const QString listen = text(document.value("metrics", Json::object()), "listen"); !listen.isEmpty())
        config.metricsListen = listen;
    const Json log = document.value("log", Json::object());
    // A relative or missing error path leaves errorLog unset, so logging falls back to standard
    // output.
    if (const QString path = text(log, "error"); QDir::isAbsolutePath(path))
        config.errorLog = path;
    // An empty loglevel keeps the default "warning".
    if (const QString level = text(log, "loglevel"); !level.isEmpty())
        config.logLevel = level;
    return config;
}

// The first rule whose inboundTags contains the tag decides, and later rules are not consulted.
// The route lists the rule's outbound, then the members of each balancer with the rule's
// balancerTag, in selector order. Tags that match no outbound are skipped, so a route can be
// empty. For example, rule {inboundTag:["in"], balancerTag:"b"} with balancer ("b", ["p1","p2"])
// gives [p1, p2].
std::vector<FakeCoreConfig::Outbound> FakeCoreConfig::routeFor(const QString& inboundTag) const
{
    // Returns a copy of the first outbound with that exact tag; later duplicates are never found.
    const auto byTag = [this](const QString& tag) -> std::optional<Outbound> {
        for (const auto& outbound : outbounds)
            if (outbound.tag == tag)
                return outbound;
        return std::nullopt;
    };
    for (const auto& rule : rules) {
        if (!rule.inboundTags.contains(inboundTag))
            continue;
        std::vector<Outbound> route;
        if (const auto outbound = byTag(rule.outboundTag))
            route.push_back(*outbound);
        for (const auto& [tag, selector] : balancers)
            if (tag == rule.balancerTag)
                for (const auto& member : selector)
                    if (const auto outbound = byTag(member))
                        route.push_back(*outbound);
        return route;
    }
    // With no rule for the inbound, traffic takes the first outbound, or nothing when there are no
    // outbounds.
    if (outbounds.empty())
        return {};
    return {outbounds.front()};
}

bool isAlive(const FakeCoreConfig::Outbound& outbound, const QSet<QString>& deadAddresses)
{
    // A blackhole never counts as alive. An outbound with no server address (freedom, dns) always
    // does.
    if (outbound.protocol == QLatin1String("blackhole"))
        return false;
    if (!outbound.serverAddress)
        return true;
    // A bare address marks every port of the host dead. The "address:port" form is checked only
    // when the port is known, so dead {"h:443"} kills h:443 but not h:8443.
    if (deadAddresses.contains(*outbound.serverAddress))
        return false;
    return !outbound.serverPort
           || !deadAddresses.contains(*outbound.serverAddress + QLatin1Char(':')
                                      + QString::number(*outbound.serverPort));
}

QSet<QString> deadAddresses()
{
    QSet<QString> dead;
    // Entries are trimmed and blank ones skipped, so "a, b,,\n" yields {a, b}.
    const auto add = [&dead](const QStringList& entries) {
        for (const QString& entry : entries)
            if (!entry.trimmed().isEmpty())
                dead.insert(entry.trimmed());
    };
    add(qEnvironmentVariable("NORV_FAKE_CORE_DEAD").split(QLatin1Char(',')));
    if (const QString file = qEnvironmentVariable("NORV_FAKE_CORE_DEAD_FILE"); !file.isEmpty()) {
        QFile list(file);
        // An unreadable file is silently ignored, leaving only the environment entries.
        if (list.open(QIODevice::ReadOnly))
            add(QString::fromUtf8(list.readAll()).split(QLatin1Char('\n')));
    }
    return dead;
}
