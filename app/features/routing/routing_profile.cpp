/*
 * Reads a routing profile from text that arrives as a deep link, a "base64:" block, bare Base64 or
 * a JSON object, and writes it back as JSON with camel-case keys. parseHeader strips the wrappers
 * down to JSON text and hands the object to fromJson. fromJson reads each member through small
 * helpers that treat null as absent, accept lower-case scalar keys and fall back to defaults.
 * RoutingDns carries a resolver address and, for DoH only, its domain. ruDirectProfile supplies
 * one fixed profile built on first use.
 */
#include "routing_profile.h"

#include <limits>
#include <stdexcept>

#include <QRegularExpression>

#include "features/keys/share_uri.h"
#include "utils/defaults.h"
#include "utils/json/iso_date_time.h"
#include "utils/json/shallow_json.h"
#include "utils/text/base64_text.h"
#include "utils/text/decimal_text.h"
#include "utils/text/white_space.h"

using namespace Qt::StringLiterals;
using nlohmann::ordered_json;

namespace norv {
namespace {

// Absent and null read the same.
const ordered_json* member(const ordered_json& json, const std::string& key)
{
    const auto it = json.find(key);
    // A member holding JSON null counts as absent, so scalar falls back to its default for it too.
    return it == json.end() || it->is_null() ? nullptr : &*it;
}

// Scalar keys may also arrive spelt in lower case.
const ordered_json* memberAnyCase(const ordered_json& json, const std::string& key)
{
    if (const ordered_json* value = member(json, key))
        return value;
    // The exact key wins; otherwise its lower-cased form is tried, e.g. "RouteOrder" then
    // "routeorder". Mixed spellings such as "routeOrder" are not matched.
    return member(json, QString::fromStdString(key).toLower().toStdString());
}

// Any JSON value as text: a string as itself, everything else as written in JSON.
QString textForm(const ordered_json& value)
{
    if (value.is_string())
        return QString::fromStdString(value.get_ref<const std::string&>());
    // Non-strings are written as JSON text: 1 becomes "1" and true becomes "true", so numeric and
    // boolean members read like their string forms.
    return QString::fromStdString(value.dump());
}

QString scalar(const ordered_json& json, const std::string& key, const QString& fallback = {})
{
    const ordered_json* value = memberAnyCase(json, key);
    return value ? textForm(*value) : fallback;
}

// Splits where `isSeparator` holds, dropping the empty pieces.
template <typename Predicate>
QStringList splitOn(QStringView text, Predicate isSeparator)
{
    QStringList pieces;
    qsizetype start = 0;
    // Runs one step past the end so the last piece is emitted. "a--b" gives "a" and "b", and the
    // empty piece between the two separators is dropped.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isSeparator(text[i]))
            continue;
        if (i > start)
            pieces.append(text.sliced(start, i - start).toString());
        start = i + 1;
    }
    return pieces;
}

QStringList matcherList(const ordered_json& json, const std::string& key)
{
    const ordered_json* value = member(json, key);
    if (!value)
        return {};
    QStringList raw;
    if (value->is_array()) {
        for (const auto& element : *value)
            raw.append(textForm(element));
    } else {
        // A single string is split on newlines and commas. For example, "a.com, b.com\n#c" gives
        // "a.com" and "b.com" after trimming, because pieces starting with "#" are dropped.
        raw = textForm(*value).split(QRegularExpression(u"[\\n,]"_s));
    }
    QStringList matchers;
    for (const QString& piece : raw) {
        QString matcher = trimWhiteSpace(piece);
        if (!matcher.isEmpty() && !matcher.startsWith(u'#'))
            matchers.append(std::move(matcher));
    }
    return matchers;
}

QStringList routeOrderFrom(const QString& text)
{
    static const QStringList kWords{u"block"_s, u"proxy"_s, u"direct"_s};
    QStringList order;
    const auto isSeparator = [](QChar c) { return c == u'-' || c == u',' || isWhiteSpace(c); };
    // Words are matched after lower-casing, so "Proxy-Direct" gives ["proxy", "direct"]. Unknown
    // words are dropped and repeats are kept.
    for (const QString& piece : splitOn(text.toLower(), isSeparator))
        if (kWords.contains(piece))
            order.append(piece);
    // When no known word appears at all, e.g. "foo", the default order is used.
    return order.isEmpty() ? RoutingProfile::defaultRouteOrder() : order;
}

std::optional<QDateTime> lastUpdatedFrom(const QString& text)
{
    const std::optional<qint64> seconds = parseDecimalInteger(text);
    // Rejects zero, negatives and any value large enough that counting it in milliseconds would
    // exceed qint64.
    if (!seconds || *seconds < 1 || *seconds > std::numeric_limits<qint64>::max() / 1000)
        return std::nullopt;
    QDateTime moment = QDateTime::fromSecsSinceEpoch(*seconds);
    return moment.isValid() ? std::optional(moment) : std::nullopt;
}

QList<std::pair<QString, QString>> hostsFrom(const ordered_json& json)
{
    QList<std::pair<QString, QString>> hosts;
    const auto it = json.find("DnsHosts");
    if (it == json.end() || !it->is_object())
        return hosts;
    for (const auto& [name, value] : it->items()) {
        if (value.is_null())
            continue;
        // A non-empty array contributes only its first element.
        const bool listed = value.is_array() && !value.empty();
        hosts.append({QString::fromStdString(name), textForm(listed ? value.front() : value)});
    }
    return hosts;
}

std::optional<RoutingDns> dnsFrom(const ordered_json& json, const std::string& prefix)
{
    // Each DNS entry comes from three prefixed scalars, e.g. "RemoteDNSIP" or its lower-case form
    // "remotednsip".
    return RoutingDns::fromProfile(scalar(json, prefix + "DNSDomain"), scalar(json, prefix + "DNSIP"),
                                   scalar(json, prefix + "DNSType"));
}

ordered_json stringArray(const QStringList& list)
{
    ordered_json array = ordered_json::array();
    for (const QString& item : list)
        array.push_back(item.toStdString());
    return array;
}

ordered_json optionalDns(const std::optional<RoutingDns>& dns)
{
    return dns ? dns->toJson() : ordered_json();
}

} // namespace

std::optional<RoutingDns> RoutingDns::fromProfile(const QString& domain, const QString& ip, const QString& type)
{
    // Without an address there is no resolver, whatever the other two values are.
    if (ip.isEmpty())
        return std::nullopt;
    RoutingDns dns{ip, std::nullopt};
    // The domain is kept only for type "doh" in any letter case, e.g. "DoH"; other types drop it.
    if (type.toLower() == u"doh" && !domain.isEmpty())
        dns.domain = domain;
    return dns;
}

ordered_json RoutingDns::toJson() const
{
    return ordered_json{{"ip", ip.toStdString()}, {"domain", domain ? ordered_json(domain->toStdString()) : nullptr}};
}

QStringList RoutingProfile::defaultRouteOrder()
{
    return {u"block"_s, u"proxy"_s, u"direct"_s};
}

std::optional<RoutingProfile> RoutingProfile::parseHeader(const std::optional<QString>& value)
{
    if (!value)
        return std::nullopt;
    const QString trimmed = trimWhiteSpace(*value);
    if (trimmed.isEmpty())
        return std::nullopt;

    // Accepts any scheme followed by "://routing/add/" or "://routing/onadd/", and captures
    // everything after that as the payload.
    static const QRegularExpression deepLink(u"^[a-z][a-z0-9+\\-.]*://routing/(?:onadd|add)/(.+)$"_s,
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = deepLink.match(trimmed);
    QString payload = trimmed;
    if (match.hasMatch()) {
        const std::optional<QString> decoded = percentDecodeStrict(match.captured(1));
        // A malformed escape throws, unlike the failures below, which return nullopt.
        if (!decoded)
            throw std::invalid_argument("routing deep link: invalid percent escape");
        payload = *decoded;
    }

    // The prefix is matched in any letter case, and its seven characters are removed.
    if (payload.toLower().startsWith(u"base64:"))
        payload.remove(0, 7);
    // Anything that does not already start as a JSON object is taken as Base64; text that fails to
    // decode gives nullopt.
    if (!payload.startsWith(u'{')) {
        const std::optional<QString> decoded = decodeBase64IgnoringWhiteSpace(payload);
        if (!decoded)
            return std::nullopt;
        payload = *decoded;
    }
    const auto json = parseShallowJsonObject(payload.toStdString());
    if (!json)
        return std::nullopt;
    return fromJson(*json);
}

RoutingProfile RoutingProfile::fromJson(const ordered_json& json)
{
    RoutingProfile profile;
    // An absent order reads as the default string, which routeOrderFrom turns into the default
    // list.
    profile.routeOrder = routeOrderFrom(scalar(json, "RouteOrder", u"block-proxy-direct"_s));
    profile.lastUpdated = lastUpdatedFrom(scalar(json, "LastUpdated"));
    profile.name = scalar(json, "Name", u"Routing"_s);
    const QString globalProxy = scalar(json, "GlobalProxy", u"true"_s).toLower();
    // Only "true", "1" and "yes" in any letter case turn it on, and an absent member counts as
    // "true"; any other value turns it off.
    profile.globalProxy = globalProxy == u"true" || globalProxy == u"1" || globalProxy == u"yes";
    profile.directSites = matcherList(json, "DirectSites");
    profile.directIp = matcherList(json, "DirectIp");
    profile.proxySites = matcherList(json, "ProxySites");
    profile.proxyIp = matcherList(json, "ProxyIp");
    profile.blockSites = matcherList(json, "BlockSites");
    profile.blockIp = matcherList(json, "BlockIp");
    profile.domainStrategy = scalar(json, "DomainStrategy", u"AsIs"_s);
    profile.remoteDns = dnsFrom(json, "Remote");
    profile.domesticDns = dnsFrom(json, "Domestic");
    profile.hosts = hostsFrom(json);
    return profile;
}

bool RoutingProfile::resolvesForIpRules() const
{
    // Any strategy other than AsIs in any letter case, e.g. "IPIfNonMatch", counts.
    return domainStrategy.toLower() != u"asis";
}

ordered_json RoutingProfile::toJson() const
{
    ordered_json hostMap = ordered_json::object();
    // A host repeated in the list keeps its last address, since each assignment overwrites the
    // key.
    for (const auto& [host, address] : hosts)
        hostMap[host.toStdString()] = address.toStdString();
    // Keys are written in camel case, not in the capitalised spelling fromJson reads first.
    return ordered_json{
        {"name", name.toStdString()},
        {"lastUpdated", lastUpdated ? ordered_json(toIsoDateTime(*lastUpdated).toStdString()) : nullptr},
        {"globalProxy", globalProxy},
        {"directSites", stringArray(directSites)},
        {"directIp", stringArray(directIp)},
        {"proxySites", stringArray(proxySites)},
        {"proxyIp", stringArray(proxyIp)},
        {"blockSites", stringArray(blockSites)},
        {"blockIp", stringArray(blockIp)},
        {"routeOrder", stringArray(routeOrder)},
        {"domainStrategy", domainStrategy.toStdString()},
        {"remoteDns", optionalDns(remoteDns)},
        {"domesticDns", optionalDns(domesticDns)},
        {"hosts", std::move(hostMap)},
    };
}

const RoutingProfile& ruDirectProfile()
{
    // Built on the first call and kept for the program's lifetime; every caller gets the same
    // object.
    static const RoutingProfile profile = [] {
        RoutingProfile p;
        p.name = u"Рунет напрямую"_s;
        p.directSites = {u"geosite:category-ru"_s, u"geosite:yandex"_s,  u"geosite:vk"_s, u"domain:ru"_s,
                         u"domain:su"_s,           u"domain:xn--p1ai"_s, u"domain:by"_s,  u"domain:kz"_s};
        p.directIp = {u"geoip:ru"_s};
        // IPIfNonMatch makes resolvesForIpRules true for this profile.
        p.domainStrategy = u"IPIfNonMatch"_s;
        p.remoteDns = RoutingDns{defaults::remoteResolver(), std::nullopt};
        p.domesticDns = RoutingDns{defaults::domesticResolver(), std::nullopt};
        return p;
    }();
    return profile;
}

} // namespace norv
