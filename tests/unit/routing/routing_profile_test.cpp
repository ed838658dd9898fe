/*
 * Tests RoutingProfile in two steps. parseHeader reads a profile from the textual forms a header
 * can take: plain JSON, Base64 in either alphabet, prefixed, wrapped, or inside a deep link.
 * fromJson then reads each member leniently from the decoded object. Scalar members are found
 * under their spelt or all-lowercase name, and the spelt name wins unless it is null. Later tests
 * pin the text toJson writes and the built-in profile that sends Russian sites direct.
 */
#include <gtest/gtest.h>

#include <QUrl>

#include "features/routing/routing_profile.h"
#include "utils/defaults.h"

using namespace norv;
using namespace Qt::StringLiterals;
using nlohmann::ordered_json;

namespace {

// The Cyrillic name makes the encoded forms carry multi-byte UTF-8. Its bytes also make URL-safe
// Base64 contain '-' or '_', which the header test asserts.
const char* const kProfileJson = R"({"Name":"Мой профиль","DirectSites":["domain:ru"],"RouteOrder":"direct-proxy"})";

// Latin-1 is enough because Base64 output is ASCII. The options choose the standard or URL-safe
// alphabet and the padding.
QString base64(const QByteArray& bytes, QByteArray::Base64Options options = QByteArray::Base64Encoding)
{
    return QString::fromLatin1(bytes.toBase64(options));
}

// nlohmann's parse throws on malformed text, so every case passed here must be valid JSON.
RoutingProfile fromText(const char* json)
{
    return RoutingProfile::fromJson(ordered_json::parse(json));
}

} // namespace

TEST(RoutingProfileHeader, EveryFormOfTheHeader)
{
    const QByteArray json(kProfileJson);
    const QString urlSafe = base64(json, QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    // Without these letters, the URL-safe case would encode exactly like standard Base64 and would
    // test nothing new.
    ASSERT_TRUE(urlSafe.contains(u'-') || urlSafe.contains(u'_')) << "the fixture must exercise the URL-safe letters";
    QString wrapped = base64(json);
    // The newline and space inside the encoded body check that whitespace within Base64 is
    // skipped.
    wrapped.insert(20, u"\n "_s);

    // The accepted forms cover several variations. Surrounding whitespace may include a no-break
    // space, a byte order mark or an em space. The base64: prefix may be in any case. Deep-link
    // schemes and paths are matched without regard to case, with a payload that is percent-encoded
    // or raw.
    const QString accepted[] = {
        QString::fromUtf8(json),
        u"  \u00a0"_s + QString::fromUtf8(json) + u"\n"_s,
        u"\ufeff"_s + base64(json) + u"\u2003"_s,
        base64(json),
        wrapped,
        u"base64:"_s + urlSafe,
        u"BASE64:"_s + base64(json),
        u"norv://routing/add/"_s + QString::fromLatin1(QUrl::toPercentEncoding(u"base64:"_s + urlSafe)),
        u"HAPP://Routing/OnAdd/"_s + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(json))),
        u"v2raytun://routing/onadd/"_s + urlSafe,
    };
    for (const QString& header : accepted) {
        const auto profile = RoutingProfile::parseHeader(header);
        ASSERT_TRUE(profile) << header.toStdString();
        EXPECT_EQ(profile->name, u"Мой профиль"_s);
        EXPECT_EQ(profile->directSites, QStringList{u"domain:ru"_s});
        // "direct-proxy" splits at the hyphen into two entries.
        EXPECT_EQ(profile->routeOrder, (QStringList{u"direct"_s, u"proxy"_s}));
    }
}

TEST(RoutingProfileHeader, UnreadableValuesGiveNone)
{
    // Only a JSON object counts. Base64 of an array, a string, a number or null is refused, and so
    // is an object whose bytes are not UTF-8. A deep link whose path is import instead of add is
    // not taken as a routing link.
    const std::optional<QString> refused[] = {
        std::nullopt,
        u""_s,
        u" \t\n"_s,
        u"{\"Name\": "_s, // broken JSON
        u"not base64 at all!"_s,
        base64("[1, 2]"),
        base64("\"a text\""),
        base64("5"),
        u"base64:"_s + base64("null"),
        base64("{\"Name\":\"\xff\"}"), // not UTF-8
        u"[{\"Name\":\"x\"}]"_s,       // a JSON array written plainly is read as Base64
        u"norv://routing/add/"_s,      // no payload: the whole text is tried as Base64
        u"norv://routing/import/"_s + base64(kProfileJson),
    };
    for (const auto& header : refused)
        EXPECT_FALSE(RoutingProfile::parseHeader(header)) << header.value_or(u"<none>"_s).toStdString();
}

TEST(RoutingProfileHeader, HostileNestingGivesNone)
{
    // 20,000 levels in a member used to overflow the stack when written back as text.
    const QString deep = u"{\"DirectSites\": "_s + QString(20000, u'[') + QString(20000, u']') + u"}"_s;
    // 20,000 nested levels are refused while 3 are read, so the nesting limit lies between the
    // two.
    EXPECT_FALSE(RoutingProfile::parseHeader(deep));
    const QString shallow = u"{\"DirectSites\": "_s + QString(3, u'[') + QString(3, u']') + u"}"_s;
    EXPECT_TRUE(RoutingProfile::parseHeader(shallow));
}

TEST(RoutingProfileHeader, BadPercentEscapeInTheDeepLinkReachesTheCaller)
{
    // "%zz" is not a valid escape. The decoding error leaves parseHeader as std::invalid_argument
    // instead of nullopt, so callers must catch it.
    EXPECT_THROW(RoutingProfile::parseHeader(u"norv://routing/add/%7B%zz"_s), std::invalid_argument);
}

TEST(RoutingProfile, EmptyObjectGivesTheDefaults)
{
    // An empty object equals a default-constructed profile, so each default of RoutingProfile() is
    // what a missing member reads as.
    const RoutingProfile profile = fromText("{}");
    EXPECT_EQ(profile, RoutingProfile());
    EXPECT_EQ(profile.name, u"Routing"_s);
    EXPECT_TRUE(profile.globalProxy);
    EXPECT_EQ(profile.routeOrder, (QStringList{u"block"_s, u"proxy"_s, u"direct"_s}));
    EXPECT_EQ(profile.domainStrategy, u"AsIs"_s);
    EXPECT_FALSE(profile.lastUpdated || profile.remoteDns || profile.domesticDns);
    EXPECT_TRUE(profile.hosts.isEmpty());
    // With the AsIs strategy, domains are not resolved for IP rules.
    EXPECT_FALSE(profile.resolvesForIpRules());
}

TEST(RoutingProfile, RouteOrder)
{
    // RouteOrder is read without regard to case and split at commas, hyphens, spaces and no-break
    // spaces. Empty pieces are dropped and repeats are kept: "proxy--block,,direct proxy" gives
    // proxy, block, direct, proxy. Text with none of the three words, or a non-string value, gives
    // the default block, proxy, direct.
    const std::pair<const char*, QStringList> cases[] = {
        {R"({"RouteOrder":"DIRECT, PROXY"})", {u"direct"_s, u"proxy"_s}},
        {R"({"RouteOrder":"nothing useful"})", {u"block"_s, u"proxy"_s, u"direct"_s}},
        {R"({"RouteOrder":"proxy--block,,direct proxy"})", {u"proxy"_s, u"block"_s, u"direct"_s, u"proxy"_s}},
        {R"({"RouteOrder":"direct\u00a0block"})", {u"direct"_s, u"block"_s}},
        {R"({"routeorder":"proxy-direct"})", {u"proxy"_s, u"direct"_s}},
        {R"({"RouteOrder":null,"routeorder":"block"})", {u"block"_s}},
        {R"({"RouteOrder":"direct","routeorder":"block"})", {u"direct"_s}},
        {R"({"RouteOrder":5})", {u"block"_s, u"proxy"_s, u"direct"_s}},
    };
    for (const auto& [json, expected] : cases)
        EXPECT_EQ(fromText(json).routeOrder, expected) << json;
}

TEST(RoutingProfile, MatcherLists)
{
    // A list member may be one string split at newlines and commas, or an array. Items are
    // trimmed, and empty items and items starting with '#' are dropped. A non-string item such as
    // 5 becomes its text, and null or an empty string gives an empty list.
    const RoutingProfile profile = fromText(R"({
        "DirectSites": "domain:ru\n  geosite:vk \n# a note\r\nfull:a.example,",
        "DirectIp": [" 10.0.0.0/8 ", "", "#off", 5, "geoip:ru"],
        "ProxySites": "geosite:google,domain:x.example",
        "ProxyIp": null,
        "BlockSites": "",
        "blockip": "1.2.3.4"
    })");
    EXPECT_EQ(profile.directSites, (QStringList{u"domain:ru"_s, u"geosite:vk"_s, u"full:a.example"_s}));
    EXPECT_EQ(profile.directIp, (QStringList{u"10.0.0.0/8"_s, u"5"_s, u"geoip:ru"_s}));
    EXPECT_EQ(profile.proxySites, (QStringList{u"geosite:google"_s, u"domain:x.example"_s}));
    EXPECT_TRUE(profile.proxyIp.isEmpty());
    EXPECT_TRUE(profile.blockSites.isEmpty());
    EXPECT_TRUE(profile.blockIp.isEmpty()) << "list keys are read only as spelt";
}

TEST(RoutingProfile, ScalarsByTheirTextForm)
{
    // Scalars are read by their text form. Name turns 5 into "5" and true into "true". GlobalProxy
    // takes "YES", 1 and true as on, and "0", false or an unknown word like "maybe" as off.
    // DomainStrategy keeps its text and case as given.
    struct Case {
        const char* json;
        QString name;
        bool globalProxy;
        QString domainStrategy;
    };
    const Case cases[] = {
        {R"({"Name":5,"GlobalProxy":"YES"})", u"5"_s, true, u"AsIs"_s},
        {R"({"name":"lower","GlobalProxy":"0"})", u"lower"_s, false, u"AsIs"_s},
        {R"({"GlobalProxy":false,"DomainStrategy":"IPOnDemand"})", u"Routing"_s, false, u"IPOnDemand"_s},
        {R"({"globalproxy":1,"domainstrategy":"ipifnonmatch"})", u"Routing"_s, true, u"ipifnonmatch"_s},
        {R"({"GlobalProxy":"maybe"})", u"Routing"_s, false, u"AsIs"_s},
        {R"({"Name":true})", u"true"_s, true, u"AsIs"_s},
    };
    for (const auto& c : cases) {
        const RoutingProfile profile = fromText(c.json);
        EXPECT_EQ(profile.name, c.name) << c.json;
        EXPECT_EQ(profile.globalProxy, c.globalProxy) << c.json;
        EXPECT_EQ(profile.domainStrategy, c.domainStrategy) << c.json;
    }
}

TEST(RoutingProfile, LastUpdatedIsAPositiveWholeNumberOfSeconds)
{
    // The value must be a positive whole number or a string of digits with an optional '+'. Zero,
    // negatives, 1.7e9, a leading space, words, a 20-digit string and the int64 maximum all give
    // nullopt.
    const QDateTime moment = QDateTime::fromSecsSinceEpoch(1700000000);
    const std::pair<const char*, std::optional<QDateTime>> cases[] = {
        {R"({"LastUpdated":1700000000})", moment},
        {R"({"LastUpdated":"1700000000"})", moment},
        {R"({"lastupdated":"+1700000000"})", moment},
        {R"({"LastUpdated":0})", std::nullopt},
        {R"({"LastUpdated":-5})", std::nullopt},
        {R"({"LastUpdated":1.7e9})", std::nullopt},
        {R"({"LastUpdated":" 1700000000"})", std::nullopt},
        {R"({"LastUpdated":"yesterday"})", std::nullopt},
        {R"({"LastUpdated":"99999999999999999999"})", std::nullopt},
        {R"({"LastUpdated":9223372036854775807})", std::nullopt},
    };
    for (const auto& [json, expected] : cases) {
        const auto lastUpdated = fromText(json).lastUpdated;
        EXPECT_EQ(lastUpdated, expected) << json;
        if (lastUpdated) {
            // The time is kept in local time, which toJson writes without an offset, as JsonForm
            // shows.
            EXPECT_EQ(lastUpdated->timeSpec(), Qt::LocalTime);
        }
    }
}

TEST(RoutingProfile, DnsEntries)
{
    struct Case {
        const char* json;
        std::optional<RoutingDns> remote;
    };
    // A remote DNS entry exists only when RemoteDNSIP is non-empty. Its domain is kept only when
    // the type is DoH, in any case, and the domain text is non-empty. The lowercase keys are read
    // as well.
    const Case cases[] = {
        {R"({"RemoteDNSType":"DoH","RemoteDNSDomain":"https://dns.example/dns-query","RemoteDNSIP":""})", {}},
        {R"({"RemoteDNSType":"dOh","RemoteDNSDomain":"https://dns.example/dns-query","RemoteDNSIP":"9.9.9.9"})",
         RoutingDns{u"9.9.9.9"_s, u"https://dns.example/dns-query"_s}},
        {R"({"RemoteDNSType":"udp","RemoteDNSDomain":"https://dns.example/dns-query","RemoteDNSIP":"9.9.9.9"})",
         RoutingDns{u"9.9.9.9"_s, std::nullopt}},
        {R"({"RemoteDNSType":"DoH","RemoteDNSDomain":"","RemoteDNSIP":"9.9.9.9"})", RoutingDns{u"9.9.9.9"_s, {}}},
        {R"({"remotednstype":"doh","remotednsdomain":"https://d.example","remotednsip":"1.1.1.1"})",
         RoutingDns{u"1.1.1.1"_s, u"https://d.example"_s}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fromText(c.json).remoteDns, c.remote) << c.json;

    const RoutingProfile both = fromText(R"({"RemoteDNSIP":"1.1.1.1","DomesticDNSType":"DoH",)"
                                         R"("DomesticDNSDomain":"https://d.example","DomesticDNSIP":"77.88.8.8"})");
    ASSERT_TRUE(both.remoteDns && both.domesticDns);
    // The remote entry has no type, so it is not DoH. The domestic entry has type DoH and a
    // domain, so it is.
    EXPECT_FALSE(both.remoteDns->isDoh());
    EXPECT_TRUE(both.domesticDns->isDoh());
    EXPECT_EQ(both.domesticDns->ip, u"77.88.8.8"_s);
}

TEST(RoutingProfile, Hosts)
{
    // Each host keeps the first address of an array, or the text form of a scalar. An array in
    // place of the object, or the lowercase key, gives no hosts.
    const RoutingProfile profile = fromText(R"({"DnsHosts":{
        "z.example": ["10.0.0.1", "10.0.0.2"], "a.example": "10.0.0.3", "gone.example": null, "n.example": 5}})");
    const QList<std::pair<QString, QString>> expected{
        {u"z.example"_s, u"10.0.0.1"_s}, {u"a.example"_s, u"10.0.0.3"_s}, {u"n.example"_s, u"5"_s}};
    EXPECT_EQ(profile.hosts, expected) << "in the order received, nulls skipped";
    EXPECT_TRUE(fromText(R"({"DnsHosts":["a"]})").hosts.isEmpty());
    EXPECT_TRUE(fromText(R"({"dnshosts":{"a":"1"}})").hosts.isEmpty());
}

TEST(RoutingProfile, ResolvesForIpRulesUnlessAsIs)
{
    // Only AsIs, in any case, turns resolving off. Any other text, even an empty one, turns it on.
    for (const char* strategy : {"AsIs", "asis", "ASIS"})
        EXPECT_FALSE(fromText((std::string(R"({"DomainStrategy":")") + strategy + "\"}").c_str()).resolvesForIpRules());
    for (const char* strategy : {"IPIfNonMatch", "IPOnDemand", ""})
        EXPECT_TRUE(fromText((std::string(R"({"DomainStrategy":")") + strategy + "\"}").c_str()).resolvesForIpRules());
}

TEST(RoutingProfile, JsonForm)
{
    // GlobalProxy "no" reads as false. lastUpdated is then replaced by a fixed local date and
    // time, so the written text does not depend on the time zone that seconds since the epoch
    // would be shown in.
    RoutingProfile profile = fromText(R"({"Name":"P","LastUpdated":1700000000,"GlobalProxy":"no","DirectSites":"a",)"
                                      R"("BlockIp":["b"],"RemoteDNSIP":"1.1.1.1","DomesticDNSType":"doh",)"
                                      R"("DomesticDNSIP":"77.88.8.8","DomesticDNSDomain":"https://d.example",)"
                                      R"("DnsHosts":{"h":"1.2.3.4"}})");
    profile.lastUpdated = QDateTime(QDate(2025, 3, 7), QTime(12, 0));
    // toJson writes every member under camel-case names in a fixed order. Lists become arrays,
    // absent values become null and hosts become an object. The lowercase domestic type "doh"
    // still keeps the domain.
    EXPECT_EQ(profile.toJson().dump(),
              R"({"name":"P","lastUpdated":"2025-03-07T12:00:00.000","globalProxy":false,"directSites":["a"],)"
              R"("directIp":[],"proxySites":[],"proxyIp":[],"blockSites":[],"blockIp":["b"],)"
              R"("routeOrder":["block","proxy","direct"],"domainStrategy":"AsIs",)"
              R"("remoteDns":{"ip":"1.1.1.1","domain":null},)"
              R"("domesticDns":{"ip":"77.88.8.8","domain":"https://d.example"},"hosts":{"h":"1.2.3.4"}})");
    EXPECT_EQ(RoutingProfile().toJson().dump(),
              R"({"name":"Routing","lastUpdated":null,"globalProxy":true,"directSites":[],"directIp":[],)"
              R"("proxySites":[],"proxyIp":[],"blockSites":[],"blockIp":[],"routeOrder":["block","proxy","direct"],)"
              R"("domainStrategy":"AsIs","remoteDns":null,"domesticDns":null,"hosts":{}})");
}

TEST(RoutingProfile, BuiltInRussianSitesDirect)
{
    // The built-in profile sends Russian geosite and domain matchers and geoip:ru direct. It uses
    // IPIfNonMatch, so IP rules see resolved domains, and takes both resolvers from defaults
    // without DoH.
    const RoutingProfile& profile = ruDirectProfile();
    EXPECT_EQ(profile.name, u"Рунет напрямую"_s);
    EXPECT_FALSE(profile.lastUpdated);
    EXPECT_TRUE(profile.globalProxy);
    EXPECT_EQ(profile.directSites,
              (QStringList{u"geosite:category-ru"_s, u"geosite:yandex"_s, u"geosite:vk"_s, u"domain:ru"_s,
                           u"domain:su"_s, u"domain:xn--p1ai"_s, u"domain:by"_s, u"domain:kz"_s}));
    EXPECT_EQ(profile.directIp, QStringList{u"geoip:ru"_s});
    EXPECT_TRUE(profile.proxySites.isEmpty() && profile.proxyIp.isEmpty() && profile.blockSites.isEmpty()
                && profile.blockIp.isEmpty());
    EXPECT_EQ(profile.routeOrder, RoutingProfile::defaultRouteOrder());
    EXPECT_EQ(profile.domainStrategy, u"IPIfNonMatch"_s);
    EXPECT_TRUE(profile.resolvesForIpRules());
    EXPECT_EQ(profile.remoteDns, (RoutingDns{defaults::remoteResolver(), std::nullopt}));
    EXPECT_EQ(profile.domesticDns, (RoutingDns{defaults::domesticResolver(), std::nullopt}));
    EXPECT_TRUE(profile.hosts.isEmpty());
}
