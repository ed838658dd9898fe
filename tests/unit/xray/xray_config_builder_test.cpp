#include <gtest/gtest.h>

#include "services/xray/xray_config_builder.h"
#include "services/xray/xray_probes.h"
#include "utils/defaults.h"
#include "utils/exception.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;
using norv::XrayConfigBuilder;

namespace {

norv::Profile server(const QString& id, QString rawKey = {})
{
    norv::Profile profile;
    profile.id = id;
    profile.name = u"Server "_s + id;
    profile.rawKey = rawKey.isNull() ? u"ss://aes-128-gcm:p@%1.example:1"_s.arg(id) : rawKey;
    return profile;
}

std::string outbound(const char* id)
{
    return std::string(R"({"tag":")") + id + R"(","protocol":"shadowsocks","settings":{"servers":[{"address":")" + id
           + R"(.example","port":1,"method":"aes-128-gcm","password":"p"}]}})";
}

norv::RoutingSettings switches(bool bypassLan, bool blockAds, bool blockQuic,
                               norv::RoutingMode mode = norv::RoutingMode::subscription)
{
    norv::RoutingSettings settings;
    settings.mode = mode;
    settings.bypassLan = bypassLan;
    settings.blockAds = blockAds;
    settings.blockQuic = blockQuic;
    return settings;
}

const norv::RoutingSettings kAllOff = switches(false, false, false);

std::string q(const QString& text)
{
    return '"' + text.toStdString() + '"';
}

// The parts of every document that depend on nothing but the server count.
std::string dnsDefault()
{
    return R"("dns":{"servers":[)" + q(norv::defaults::remoteResolver()) + R"(],"queryStrategy":"UseIPv4"})";
}

std::string inbounds(int servers)
{
    std::string text = R"("inbounds":[{"tag":"tun-in","port":0,"protocol":"tun","settings":{"name":"utun","mtu":1500},)"
                       R"("sniffing":{"enabled":true,"destOverride":["http","tls","quic"],"routeOnly":true}})";
    for (int i = 0; i < servers; ++i)
        text += R"(,{"tag":"probe-)" + std::to_string(i) + R"(","listen":"127.0.0.1","port":)"
                + std::to_string(10900 + i) + R"(,"protocol":"http"})";
    return text + "]";
}

std::string outbounds(std::initializer_list<const char*> ids)
{
    std::string text = R"("outbounds":[)";
    for (const char* id : ids)
        text += outbound(id) + ",";
    return text
           + R"({"tag":"direct","protocol":"freedom","streamSettings":{"sockopt":{"domainStrategy":"UseIPv4"}}},)"
             R"({"tag":"block","protocol":"blackhole"},{"tag":"dns-out","protocol":"dns"}])";
}

std::string probeRules(std::initializer_list<const char*> ids)
{
    std::string text;
    int i = 0;
    for (const char* id : ids)
        text += R"({"inboundTag":["probe-)" + std::to_string(i++) + R"("],"outboundTag":")" + id + R"("},)";
    return text + R"({"inboundTag":["tun-in"],"port":"53","outboundTag":"dns-out"},)";
}

const std::string kLanRules
    = R"({"ip":["geoip:private"],"outboundTag":"direct"},)"
      R"({"domain":["domain:local","domain:lan","domain:home.arpa","full:localhost"],"outboundTag":"direct"},)";

const std::string kTail = R"("stats":{},"policy":{"system":{"statsInboundUplink":true,"statsInboundDownlink":true}},)"
                          R"("metrics":{"listen":"127.0.0.1:10813"}})";

std::string observatory(const char* selector)
{
    return R"("observatory":{"subjectSelector":)" + std::string(selector) + R"(,"probeURL":)"
           + q(norv::defaults::connectivityCheckUrl()) + R"(,"probeInterval":"3m","enableConcurrency":true},)";
}

std::string built(XrayConfigBuilder builder)
{
    return builder.build().dump();
}

} // namespace

TEST(XrayConfigBuilder, OneServer)
{
    XrayConfigBuilder builder({server(u"a"_s)}, std::nullopt, std::nullopt, norv::RoutingSettings());
    EXPECT_EQ(builder.build().dump(), R"({"log":{"loglevel":"warning"},)" + dnsDefault() + "," + inbounds(1) + ","
                                          + outbounds({"a"}) + "," + R"("routing":{"domainStrategy":"AsIs","rules":[)"
                                          + probeRules({"a"}) + kLanRules
                                          + R"({"network":"tcp,udp","outboundTag":"a"}]},)" + kTail);
    EXPECT_EQ(builder.builtTags, QStringList{u"a"_s});
}

TEST(XrayConfigBuilder, ServerChoice)
{
    const QList<norv::Profile> three{server(u"a"_s), server(u"b"_s), server(u"c"_s)};
    const std::string head = R"({"log":{"loglevel":"warning"},)" + dnsDefault() + "," + inbounds(3) + ",";
    const std::string balancedRouting
        = R"("routing":{"domainStrategy":"AsIs","rules":[)" + probeRules({"a", "b", "c"})
          + R"({"network":"tcp,udp","balancerTag":"auto"}],"balancers":[{"tag":"auto","selector":["a","b","c"],)"
            R"("strategy":{"type":"leastPing"},"fallbackTag":"a"}]},)";

    // None selected: the core balances over all three.
    EXPECT_EQ(built({three, std::nullopt, std::nullopt, kAllOff}),
              head + outbounds({"a", "b", "c"}) + "," + balancedRouting + observatory(R"(["a","b","c"])") + kTail);

    // The second selected: it goes first and takes the proxied traffic.
    EXPECT_EQ(built({three, u"b"_s, std::nullopt, kAllOff}),
              head + outbounds({"b", "a", "c"}) + "," + R"("routing":{"domainStrategy":"AsIs","rules":[)"
                  + probeRules({"a", "b", "c"}) + R"({"network":"tcp,udp","outboundTag":"b"}]},)" + kTail);

    // A selected id that matches no server balances as if nothing were selected.
    EXPECT_EQ(built({three, u"gone"_s, std::nullopt, kAllOff}),
              head + outbounds({"a", "b", "c"}) + "," + balancedRouting + observatory(R"(["a","b","c"])") + kTail);
}

TEST(XrayConfigBuilder, ServersThatDoNotBuildAreLeftOut)
{
    norv::vpnLogBuffer().clear();
    const QList<norv::Profile> servers{server(u"bad"_s, u"vless://%zz@h"_s), server(u"empty"_s, u""_s), server(u"a"_s),
                                       server(u"tuic"_s, u"tuic://u:p@h:1"_s), server(u"b"_s)};
    XrayConfigBuilder builder(servers, u"bad"_s, std::nullopt, kAllOff);
    EXPECT_EQ(builder.build().dump(),
              R"({"log":{"loglevel":"warning"},)" + dnsDefault() + "," + inbounds(2) + "," + outbounds({"a", "b"})
                  + R"(,"routing":{"domainStrategy":"AsIs","rules":[)" + probeRules({"a", "b"})
                  + R"({"network":"tcp,udp","balancerTag":"auto"}],"balancers":[{"tag":"auto","selector":["a","b"],)"
                    R"("strategy":{"type":"leastPing"},"fallbackTag":"a"}]},)"
                  + observatory(R"(["a","b"])") + kTail);
    EXPECT_EQ(builder.builtTags, (QStringList{u"a"_s, u"b"_s}));

    QStringList messages;
    for (const auto& entry : norv::vpnLogBuffer().entries())
        messages.append(entry.message);
    EXPECT_EQ(messages, (QStringList{
                            u"✗ Сервер «Server bad» не разобран: Exception: в ссылке неверная %-последовательность"_s,
                            u"ℹ Сервер «Server bad» пропущен: протокол не поддерживается Xray"_s,
                            u"ℹ Сервер «Server tuic» пропущен: протокол не поддерживается Xray"_s,
                        }));

    XrayConfigBuilder nothing({server(u"tuic"_s, u"tuic://u:p@h:1"_s), server(u"empty"_s, u""_s)}, std::nullopt,
                              std::nullopt, kAllOff);
    try {
        nothing.build();
        ADD_FAILURE() << "built without servers";
    } catch (const norv::Exception& error) {
        EXPECT_EQ(error.message(), u"Ни один сервер не удалось собрать для Xray"_s);
    }
    EXPECT_TRUE(nothing.builtTags.isEmpty());
}

TEST(XrayConfigBuilder, RoutingProfiles)
{
    const auto subscriptionProfile = norv::RoutingProfile::parseHeader(uR"({
        "GlobalProxy": "false", "DomainStrategy": "IPIfNonMatch", "RouteOrder": "direct-block-proxy-direct",
        "DirectSites": ["geosite:private", "  domain:direct.example ", "#comment", "EXT:list.dat:tag", "geoip:ru", ""],
        "DirectIp": [" 10.0.0.0/8", "  "],
        "ProxySites": ["ext:x.dat:y"], "ProxyIp": ["8.8.8.8"],
        "BlockSites": ["domain:ads.example"], "BlockIp": [],
        "RemoteDNSType": "DoH", "RemoteDNSDomain": "https://dns.example/dns-query", "RemoteDNSIP": "9.9.9.9",
        "DomesticDNSType": "DoH", "DomesticDNSDomain": "https://dns.local/dns-query", "DomesticDNSIP": "77.88.8.8",
        "DnsHosts": {"router.lan": "192.168.1.1", "b.example": ["10.1.1.1", "10.1.1.2"]}
    })"_s);
    ASSERT_TRUE(subscriptionProfile.has_value());

    const std::string head = R"({"log":{"loglevel":"warning"},)";
    const std::string body = inbounds(1) + "," + outbounds({"a"}) + ",";
    const std::string direct = R"("outboundTag":"direct"})";
    const std::string subscriptionRules = R"({"domain":["geosite:private","domain:direct.example","geoip:ru"],)"
                                          + direct + "," + R"({"ip":["10.0.0.0/8"],)" + direct + ","
                                          + R"({"domain":["domain:ads.example"],"outboundTag":"block"},)"
                                          + R"({"ip":["8.8.8.8"],"outboundTag":"a"},)"
                                          + R"({"domain":["geosite:private","domain:direct.example","geoip:ru"],)"
                                          + direct + "," + R"({"ip":["10.0.0.0/8"],)" + direct + ",";

    // The subscription's profile: DoH resolvers, hosts, "ext:" and "#" entries dropped,
    // route order with a repeat, everything else direct.
    EXPECT_EQ(built({{server(u"a"_s)}, std::nullopt, subscriptionProfile, switches(false, true, true)}),
              head
                  + R"("dns":{"servers":["https://dns.example/dns-query",{"address":"https://dns.local/dns-query",)"
                    R"("domains":["geosite:private","domain:direct.example"],"skipFallback":true}],)"
                    R"("hosts":{"router.lan":"192.168.1.1","b.example":"10.1.1.1"},"queryStrategy":"UseIPv4"},)"
                  + body + R"("routing":{"domainStrategy":"IPIfNonMatch","rules":[)" + probeRules({"a"})
                  + R"({"ip":["77.88.8.8"],)" + direct + ","
                  + R"({"network":"udp","port":"443","outboundTag":"block"},)"
                  + R"({"domain":["geosite:category-ads-all"],"outboundTag":"block"},)" + subscriptionRules
                  + R"({"network":"tcp,udp",)" + direct + "]}," + kTail);

    // Russian sites direct: the subscription's profile is ignored.
    const std::string ruSites
        = R"(["geosite:category-ru","geosite:yandex","geosite:vk","domain:ru","domain:su","domain:xn--p1ai","domain:by","domain:kz"])";
    const std::string domestic = q(norv::defaults::domesticResolver());
    EXPECT_EQ(built({{server(u"a"_s)},
                     std::nullopt,
                     subscriptionProfile,
                     switches(true, false, false, norv::RoutingMode::ruDirect)}),
              head + R"("dns":{"servers":[)" + q(norv::defaults::remoteResolver()) + R"(,{"address":)" + domestic
                  + R"(,"domains":)" + ruSites + R"(,"skipFallback":true}],"queryStrategy":"UseIPv4"},)" + body
                  + R"("routing":{"domainStrategy":"IPIfNonMatch","rules":[)" + probeRules({"a"}) + R"({"ip":[)"
                  + domestic + "]," + direct + "," + kLanRules + R"({"domain":)" + ruSites + "," + direct + ","
                  + R"({"ip":["geoip:ru"],)" + direct + R"(,{"network":"tcp,udp","outboundTag":"a"}]},)" + kTail);

    // Only address matchers among the direct sites (once comments, blanks and
    // "ext:" lists are dropped): no domestic DNS entry, but the domestic
    // resolver is still reached directly. Address entries are written as they are.
    norv::RoutingProfile geoipOnly;
    geoipOnly.directSites = {u"geoip:ru"_s, u" #note"_s, u"Ext:geo.dat:x"_s, u"\u00a0"_s, u"geoip:by"_s};
    geoipOnly.directIp = {u" 1.2.3.4 "_s, u" "_s};
    geoipOnly.domainStrategy = u"asis"_s;
    geoipOnly.remoteDns = norv::RoutingDns{u"9.9.9.9"_s, std::nullopt};
    geoipOnly.domesticDns = norv::RoutingDns{u"77.88.8.8"_s, std::nullopt};
    EXPECT_EQ(built({{server(u"a"_s)}, std::nullopt, geoipOnly, kAllOff}),
              head + R"("dns":{"servers":["9.9.9.9"],"queryStrategy":"UseIPv4"},)" + body
                  + R"("routing":{"domainStrategy":"AsIs","rules":[)" + probeRules({"a"}) + R"({"ip":["77.88.8.8"],)"
                  + direct + R"(,{"domain":["geoip:ru","geoip:by"],)" + direct + R"(,{"ip":[" 1.2.3.4 "],)" + direct
                  + R"(,{"network":"tcp,udp","outboundTag":"a"}]},)" + kTail);
}

TEST(XrayConfigBuilder, TagsReadBackFromTheEncodedDocument)
{
    XrayConfigBuilder builder({server(u"a"_s), server(u"skip"_s, u"tuic://u:p@h:1"_s), server(u"b"_s), server(u"c"_s)},
                              u"c"_s, std::nullopt, norv::RoutingSettings());
    const QString text = QString::fromStdString(builder.build().dump());
    EXPECT_EQ(norv::XrayProbes::serverTags(text), QSet<QString>(builder.builtTags.begin(), builder.builtTags.end()));
    EXPECT_EQ(norv::XrayProbes::probePorts(text),
              (QHash<QString, int>{{u"a"_s, 10900}, {u"b"_s, 10901}, {u"c"_s, 10902}}));
}
