/*
 * Builds the Xray core configuration document from a session's servers and routing settings. build
 * turns each server link into an outbound and drops those the core would refuse, recording
 * accepted ids in builtTags. The probe inbounds, their routing rules, the balancer and the
 * observatory are all built from builtTags, so they line up with the servers actually included.
 * rules and dns read the effective routing profile, which in ruDirect mode is the built-in one
 * instead of the session's.
 */
#include "xray_config_builder.h"

#include <algorithm>

#include "l10n/l10n.h"
#include "tunnel_contract.h"
#include "utils/defaults.h"
#include "utils/exception.h"
#include "utils/logger.h"
#include "utils/text/white_space.h"
#include "xray_core_rules.h"
#include "xray_json.h"
#include "xray_outbound.h"

using namespace Qt::StringLiterals;

namespace norv {
namespace {

using Json = XrayConfigBuilder::Json;
using namespace xrayjson;
using namespace tunnelcontract;

// A routing action that sends matching traffic to the outbound with this tag.
Json outboundTo(std::string tag)
{
    return object("outboundTag", std::move(tag));
}

// Site matchers worth handing to the core: comments, blanks and external
// list files ("ext:"), which the core here does not ship, are dropped.
std::string probeTag(qsizetype index)
{
    // probeTag(2) gives "probe-2", the tag shared by that probe inbound and its routing rule.
    return kProbeTagPrefix + std::to_string(index);
}

QStringList filterDomains(const QStringList& entries)
{
    QStringList kept;
    for (const QString& entry : entries) {
        QString trimmed = trimWhiteSpace(entry);
        // The prefix check is case-insensitive, so "EXT:list" is dropped too. Kept entries are
        // stored trimmed.
        if (trimmed.isEmpty() || trimmed.startsWith(u'#') || trimmed.toLower().startsWith(u"ext:"_s))
            continue;
        kept.append(std::move(trimmed));
    }
    return kept;
}

QStringList nonBlank(const QStringList& entries)
{
    QStringList kept;
    for (const QString& entry : entries) {
        // Unlike filterDomains, only blank entries are dropped, and kept entries keep their
        // original spacing.
        if (!trimWhiteSpace(entry).isEmpty())
            kept.append(entry);
    }
    return kept;
}

// A rule: its matchers first, then the members of the action.
Json withAction(Json rule, const Json& action)
{
    // The ordered document keeps insertion order, so the matcher members stay ahead of the action
    // members in the output.
    for (const auto& [key, value] : action.items())
        add(rule, key.c_str(), value);
    return rule;
}

Json rule(const char* matcher, Json values, const Json& action)
{
    // rule("ip", ["geoip:private"], {"outboundTag":"direct"}) gives
    // {"ip":["geoip:private"],"outboundTag":"direct"}.
    return withAction(object<1>(matcher, std::move(values)), action);
}

} // namespace

Json XrayTun::inbound()
{
    // Room for the sniffing settings the builder adds.
    return object<1>("tag", kTunInboundTag, "port", 0, "protocol", "tun", "settings",
                     object("name", kName, "mtu", kMtu));
}

XrayConfigBuilder::XrayConfigBuilder(QList<Profile> servers, std::optional<QString> selectedId,
                                     std::optional<RoutingProfile> routingProfile, RoutingSettings routing)
    : servers(std::move(servers)), selectedId(std::move(selectedId)), routingProfile(std::move(routingProfile)),
      routing(std::move(routing))
{
}

const RoutingProfile* XrayConfigBuilder::effectiveProfile() const
{
    // In ruDirect mode the built-in profile replaces the session's routing profile.
    if (routing.mode == RoutingMode::ruDirect)
        return &ruDirectProfile();
    return routingProfile ? &*routingProfile : nullptr;
}

Json XrayConfigBuilder::build()
{
    // Cleared so that a second build starts from no accepted servers.
    builtTags.clear();
    // Sized up front: each large block the allocator hands out mid-build
    // makes it sweep the small blocks freed so far.
    builtTags.reserve(servers.size());
    Json outbounds(Json::value_t::array);
    auto& outboundList = outbounds.get_ref<Json::array_t&>();
    // The three extra slots are for the direct, block and dns-out outbounds appended after the
    // servers.
    outboundList.reserve(size_t(servers.size()) + 3);
    // The first server the core would refuse, for the error when none is left.
    std::optional<std::pair<QString, XrayRefusal>> firstRefused;
    for (const Profile& server : servers) {
        // A server without a link is skipped without any log line.
        if (server.rawKey.isEmpty())
            continue;
        std::optional<Json> outbound;
        QStringList notes;
        try {
            // An unsupported protocol gives none and an unreadable link throws; both skip the
            // server.
            outbound = XrayOutbound::fromLink(server.rawKey, server.id, &notes);
        } catch (const std::exception& error) {
            logVpnError(u"Сервер «%1» не разобран"_s.arg(server.name), error);
        }
        if (!outbound) {
            logVpnInfo(u"Сервер «%1» пропущен: протокол не поддерживается Xray"_s.arg(server.name));
            continue;
        }
        // One outbound the core cannot build would fail the whole file.
        const XrayCheck check = XrayCoreRules::apply(*outbound);
        if (check.refusal) {
            logVpnError(u"Сервер «%1» пропущен: ядро его не примет — %2"_s.arg(server.name, check.refusalText));
            // Only the first refusal is kept, for the error raised when no server is left.
            if (!firstRefused)
                firstRefused.emplace(server.name, *check.refusal);
            continue;
        }
        for (const QString& note : notes + check.mended)
            logVpnInfo(u"Сервер «%1»: %2"_s.arg(server.name, note));
        outboundList.push_back(std::move(*outbound));
        builtTags.append(server.id);
    }
    // If any server was refused, the localized error names the first refused server and its
    // reason. Otherwise the generic error below applies.
    if (builtTags.isEmpty() && firstRefused) {
        throw Exception(
            L10n::instance().s().noServerUsable(firstRefused->first, XrayCoreRules::describe(firstRefused->second)));
    }
    if (builtTags.isEmpty())
        throw Exception(u"Ни один сервер не удалось собрать для Xray"_s);

    // Index into builtTags: -1 when nothing is pinned or when the pinned server was dropped.
    const qsizetype selected = selectedId ? builtTags.indexOf(*selectedId) : -1;
    // Balancing needs at least two servers and no usable pin. With one server, or a valid pin,
    // traffic goes straight to one outbound; max(selected, 0) picks the only server when nothing
    // is pinned.
    const bool balancing = builtTags.size() >= 2 && selected < 0;
    const Json proxyTarget = balancing ? object("balancerTag", kBalancerTag)
                                       : outboundTo(utf8(builtTags.at(std::max<qsizetype>(selected, 0))));

    // The selected server goes first, the others keep their order.
    if (selected > 0)
        std::rotate(outboundList.begin(), outboundList.begin() + selected, outboundList.begin() + selected + 1);
    // Direct traffic resolves names to IPv4 only, as does the DNS section's queryStrategy.
    outboundList.push_back(object("tag", kDirectTag, "protocol", "freedom", "streamSettings",
                                  object("sockopt", object("domainStrategy", "UseIPv4"))));
    outboundList.push_back(object("tag", kBlockTag, "protocol", "blackhole"));
    outboundList.push_back(object("tag", kDnsOutTag, "protocol", "dns"));

    const RoutingProfile* profile = effectiveProfile();

    Json inbounds(Json::value_t::array);
    auto& inboundList = inbounds.get_ref<Json::array_t&>();
    inboundList.reserve(size_t(builtTags.size()) + 1);
    Json tun = XrayTun::inbound();
    add(tun, "sniffing",
        object("enabled", true, "destOverride", textList({u"http"_s, u"tls"_s, u"quic"_s}), "routeOnly", true));
    inboundList.push_back(std::move(tun));
    // One HTTP probe inbound per accepted server. With a base port of 10900, the third accepted
    // server listens on 10902.
    for (qsizetype i = 0; i < builtTags.size(); ++i) {
        inboundList.push_back(
            object("tag", probeTag(i), "listen", kLoopbackHost, "port", kProbeBasePort + i, "protocol", "http"));
    }

    // IPIfNonMatch is used when the profile's resolvesForIpRules asks for it, so a domain that
    // matches no domain rule is resolved and tried against the IP rules. Otherwise routing matches
    // on the name as given.
    Json routingSection = object<1>("domainStrategy",
                                    profile && profile->resolvesForIpRules() ? "IPIfNonMatch" : "AsIs", "rules",
                                    rules(profile, proxyTarget));
    if (balancing) {
        // leastPing chooses among builtTags by the observatory's measurements, and the first
        // accepted server is the fallback.
        add(routingSection, "balancers",
            single(object("tag", kBalancerTag, "selector", textList(builtTags), "strategy", object("type", "leastPing"),
                          "fallbackTag", utf8(builtTags.first()))));
    }

    // Room is left for the four members added below: observatory, stats, policy and metrics.
    Json document = object<4>("log", object("loglevel", utf8(loglevel)), "dns", dns(profile), "inbounds",
                              std::move(inbounds), "outbounds", std::move(outbounds), "routing",
                              std::move(routingSection));
    if (balancing) {
        add(document, "observatory",
            object("subjectSelector", textList(builtTags), "probeURL", utf8(defaults::connectivityCheckUrl()),
                   "probeInterval", "3m", "enableConcurrency", true));
    }
    // Together with the policy below, this turns on per-inbound byte counters that the metrics
    // listener reports.
    add(document, "stats", Json(Json::value_t::object));
    add(document, "policy", object("system", object("statsInboundUplink", true, "statsInboundDownlink", true)));
    add(document, "metrics", object("listen", kLoopbackHost + (":" + std::to_string(metricsPort))));
    return document;
}

// The core applies the first rule that matches, so order decides precedence. Probe rules come
// first, then DNS, the domestic resolver, QUIC, LAN and ads, then the profile's groups, and
// finally the catch-all.
Json XrayConfigBuilder::rules(const RoutingProfile* profile, const Json& proxyTarget) const
{
    Json list(Json::value_t::array);
    list.get_ref<Json::array_t&>().reserve(size_t(builtTags.size()) + 16);
    for (qsizetype i = 0; i < builtTags.size(); ++i)
        list.push_back(object("inboundTag", single(probeTag(i)), "outboundTag", utf8(builtTags[i])));
    list.push_back(object("inboundTag", single(kTunInboundTag), "port", "53", "outboundTag", kDnsOutTag));
    // Queries to the domestic resolver's address go direct, not through a server.
    if (profile && profile->domesticDns && !profile->domesticDns->ip.isEmpty())
        list.push_back(rule("ip", single(utf8(profile->domesticDns->ip)), outboundTo(kDirectTag)));
    // UDP to port 443 is blocked when blockQuic is set.
    if (routing.blockQuic)
        list.push_back(object("network", "udp", "port", "443", "outboundTag", kBlockTag));
    if (routing.bypassLan) {
        list.push_back(rule("ip", single("geoip:private"), outboundTo(kDirectTag)));
        list.push_back(rule("domain",
                            textList({u"domain:local"_s, u"domain:lan"_s, u"domain:home.arpa"_s, u"full:localhost"_s}),
                            outboundTo(kDirectTag)));
    }
    if (routing.blockAds)
        list.push_back(rule("domain", single("geosite:category-ads-all"), outboundTo(kBlockTag)));
    if (profile) {
        // routeOrder sets the order of the block, proxy and direct groups. Unknown words are
        // skipped, and a repeated word adds its rules again.
        for (const QString& word : profile->routeOrder) {
            const QStringList* sites = nullptr;
            const QStringList* addresses = nullptr;
            Json action;
            if (word == u"block"_s) {
                sites = &profile->blockSites;
                addresses = &profile->blockIp;
                action = outboundTo(kBlockTag);
            } else if (word == u"proxy"_s) {
                sites = &profile->proxySites;
                addresses = &profile->proxyIp;
                action = proxyTarget;
            } else if (word == u"direct"_s) {
                sites = &profile->directSites;
                addresses = &profile->directIp;
                action = outboundTo(kDirectTag);
            } else {
                continue;
            }
            // Domain and IP matchers become separate rules with the same action, and an empty list
            // adds no rule.
            if (const QStringList domains = filterDomains(*sites); !domains.isEmpty())
                list.push_back(rule("domain", textList(domains), action));
            if (const QStringList ips = nonBlank(*addresses); !ips.isEmpty())
                list.push_back(rule("ip", textList(ips), action));
        }
    }
    // With no profile, or a global-proxy profile, everything left goes to the proxy target;
    // otherwise it goes direct.
    const bool everythingElseProxied = !profile || profile->globalProxy;
    list.push_back(
        withAction(object<1>("network", "tcp,udp"), everythingElseProxied ? proxyTarget : outboundTo(kDirectTag)));
    return list;
}

Json XrayConfigBuilder::dns(const RoutingProfile* profile) const
{
    // Precedence: the profile's remote domain if it is non-empty, else the profile's remote IP,
    // else the default resolver.
    QString remote = defaults::remoteResolver();
    if (profile && profile->remoteDns)
        remote = profile->remoteDns->domain.value_or(QString()).isEmpty() ? profile->remoteDns->ip
                                                                          : *profile->remoteDns->domain;
    Json servers = single(utf8(remote));
    if (profile && profile->domesticDns) {
        QStringList domains = filterDomains(profile->directSites);
        // The DNS server's domains list takes site matchers, so geoip entries from the direct list
        // are removed.
        domains.removeIf([](const QString& entry) { return entry.startsWith(u"geoip:"_s); });
        if (!domains.isEmpty()) {
            const RoutingDns& domestic = *profile->domesticDns;
            // A DoH resolver is addressed by its domain, any other by its IP. skipFallback keeps
            // these domains from being retried on the remote resolver.
            servers.push_back(object("address", utf8(domestic.isDoh() ? *domestic.domain : domestic.ip), "domains",
                                     textList(domains), "skipFallback", true));
        }
    }
    Json section = object<2>("servers", std::move(servers));
    if (profile && !profile->hosts.isEmpty()) {
        Json hosts = objectWithRoom(size_t(profile->hosts.size()));
        for (const auto& [name, address] : profile->hosts)
            hosts[utf8(name)] = utf8(address); // a repeated name keeps its place, the last address wins
        add(section, "hosts", std::move(hosts));
    }
    // Only IPv4 answers are asked for, consistent with the direct outbound's UseIPv4.
    add(section, "queryStrategy", "UseIPv4");
    return section;
}

} // namespace norv
