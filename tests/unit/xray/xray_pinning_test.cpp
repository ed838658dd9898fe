/*
 * Tests that pinAddresses replaces outbound host names with IPv4 addresses obtained through an
 * injected resolver. ResolverStub answers from a table after a 5 ms sleep, so lookups overlap, and
 * its counters record which hosts were asked, how often, and how many at once. outbounds builds a
 * list from share links and appends a direct entry. address reads each entry's server back from
 * whichever settings shape it has, and logMessages collects the shared log buffer. The tests cover
 * pinned and unpinned link kinds, malformed entries that must come through unchanged, and the
 * system IPv4 lookup.
 */
#include <QCoro/QCoroTimer>
#include <gtest/gtest.h>

#include "services/xray/xray_outbound.h"
#include "test_support.h"
#include "utils/exception.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;
using norv::XrayOutbound;
using Json = XrayOutbound::Json;

namespace {

// Answers from a table after a short wait, counting lookups per host and
// how many were in flight at once.
struct ResolverStub {
    // A host mapped to an empty list resolves to nothing rather than failing, which is how the
    // test gives one entry no IPv4 answer.
    QHash<QString, QStringList> answers; // hosts missing here fail
    // Counted per host string passed in; the test expects one per distinct host, so R.EXAMPLE and
    // r.example must share one lookup.
    QHash<QString, int> lookups;
    int inFlight = 0;
    // Peak of inFlight. It equals the number of lookups only when all of them overlap.
    int mostInFlight = 0;

    XrayOutbound::Resolver resolver()
    {
        // Captures this, so the stub must outlive every task the resolver starts; each test keeps
        // it on the stack until runTask returns.
        return [this](QString host, std::chrono::milliseconds limit) -> QCoro::Task<QStringList> {
            // Every lookup must be given the 3000 ms limit.
            EXPECT_EQ(limit, std::chrono::milliseconds(3000));
            ++lookups[host];
            mostInFlight = std::max(mostInFlight, ++inFlight);
            // Suspends so that other lookups start before this one ends; without it mostInFlight
            // could not rise above 1.
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            --inFlight;
            if (!answers.contains(host))
                throw norv::Exception(u"Host not found"_s);
            co_return answers.value(host);
        };
    }
};

// Tags entries s0, s1, and so on by position, and appends a direct freedom outbound whose empty
// sockopt object must survive pinning unchanged.
Json outbounds(const QStringList& links)
{
    Json list = Json::array();
    for (qsizetype i = 0; i < links.size(); ++i)
        list.push_back(*XrayOutbound::fromLink(links[i], u"s%1"_s.arg(i)));
    list.push_back(
        Json{{"tag", "direct"}, {"protocol", "freedom"}, {"streamSettings", Json{{"sockopt", Json::object()}}}});
    return list;
}

// Reads the first vnext or servers entry, or else settings.address, so one helper covers every
// outbound shape in these lists.
std::string address(const Json& list, size_t index)
{
    const Json& settings = list.at(index).at("settings");
    if (settings.contains("vnext"))
        return settings["vnext"][0]["address"];
    if (settings.contains("servers"))
        return settings["servers"][0]["address"];
    return settings["address"];
}

// Returns message text only, in buffer order.
QStringList logMessages()
{
    QStringList messages;
    for (const auto& entry : norv::vpnLogBuffer().entries())
        messages.append(entry.message);
    return messages;
}

} // namespace

TEST(XrayPinning, ResolvesRealityAndHysteriaHostsOnceEach)
{
    // The log buffer is shared by the process, so entries from earlier tests would otherwise break
    // the exact message check below.
    norv::vpnLogBuffer().clear();
    Json list = outbounds({
        u"vless://u@r.example?security=reality&pbk=k"_s,                // 0: pinned
        u"vless://u@R.EXAMPLE:8443?security=reality&pbk=k&type=grpc"_s, // 1: same host, same lookup
        u"vless://u@1.2.3.4?security=reality"_s,                        // 2: literal
        u"vless://u@[2001:db8::1]?security=reality"_s,                  // 3: literal
        u"vless://u@tls.example?security=tls"_s,                        // 4: not REALITY
        u"trojan://p@t.example?security=reality"_s,                     // 5: pinned
        u"hy2://a@hy.example"_s,                                        // 6: pinned
        u"hy2://a@hy-nosni.example?sni="_s,                             // 7: no server name
        u"vmess://"_s + QString::fromLatin1(QByteArray(R"({"add":"vm.example","port":"1"})").toBase64()), // 8
        u"ss://m:p@ss.example:1"_s,                                                                       // 9
        u"vless://u@dead.example?security=reality"_s,                      // 10: lookup fails
        u"vless://u@v6only.example?security=reality"_s,                    // 11: no IPv4 answer
        u"vless://u@r.example?security=reality&pbk=k&sni=front.example"_s, // 12: pinned, keeps its name
    });
    // Copy taken before pinning, used to prove that nothing but addresses and empty REALITY server
    // names changed.
    const Json untouched = list;
    ResolverStub stub;
    stub.answers = {{u"r.example"_s, {u"10.0.0.1"_s, u"10.0.0.2"_s}},
                    {u"t.example"_s, {u"10.0.0.3"_s}},
                    {u"hy.example"_s, {u"10.0.0.4"_s}},
                    {u"v6only.example"_s, {}}};
    testsupport::runTask(XrayOutbound::pinAddresses(list, stub.resolver()));

    // Five names are looked up once each. Literals, the TLS entry, the entry with an empty sni,
    // vmess and shadowsocks are never asked for, and the upper-case r.example reuses the first
    // lookup.
    EXPECT_EQ(stub.lookups, (QHash<QString, int>{{u"r.example"_s, 1},
                                                 {u"t.example"_s, 1},
                                                 {u"hy.example"_s, 1},
                                                 {u"dead.example"_s, 1},
                                                 {u"v6only.example"_s, 1}}));
    // All five lookups run at the same time rather than one after another.
    EXPECT_EQ(stub.mostInFlight, 5);
    const std::vector<std::string> expected{
        "10.0.0.1",         "10.0.0.1",   "1.2.3.4",    "2001:db8::1",  "tls.example",    "10.0.0.3", "10.0.0.4",
        "hy-nosni.example", "vm.example", "ss.example", "dead.example", "v6only.example", "10.0.0.1"};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(address(list, i), expected[i]) << i;
    // An empty REALITY server name takes the host name that pinning replaced
    // (the core would send the address instead); a given one stays.
    const auto realityName = [&list](size_t i) { return list[i]["streamSettings"]["realitySettings"]["serverName"]; };
    EXPECT_EQ(realityName(0), "r.example");
    EXPECT_EQ(realityName(1), "r.example");
    EXPECT_EQ(realityName(5), "t.example");
    EXPECT_EQ(realityName(12), "front.example");
    // Literal addresses and failed lookups keep the empty name, since no host name was replaced.
    EXPECT_EQ(realityName(2), "");
    EXPECT_EQ(realityName(10), "");
    // Otherwise only addresses change.
    for (size_t i : {0, 1, 5, 6, 12}) {
        // Puts back the original address and server name; if pinning touched any other field, the
        // comparison fails.
        Json restored = list[i];
        if (restored["streamSettings"].contains("realitySettings"))
            restored["streamSettings"]["realitySettings"]["serverName"]
                = untouched[i]["streamSettings"]["realitySettings"]["serverName"];
        if (restored["settings"].contains("vnext"))
            restored["settings"]["vnext"][0]["address"] = untouched[i]["settings"]["vnext"][0]["address"];
        else if (restored["settings"].contains("servers"))
            restored["settings"]["servers"][0]["address"] = untouched[i]["settings"]["servers"][0]["address"];
        else
            restored["settings"]["address"] = untouched[i]["settings"]["address"];
        EXPECT_EQ(restored, untouched[i]) << i;
    }
    // The appended direct outbound is not touched.
    EXPECT_EQ(list.back(), untouched.back());

    QStringList messages = logMessages();
    // Lookups finish in any order, so the messages are sorted before comparing. The empty answer
    // for v6only.example logs nothing.
    messages.sort();
    EXPECT_EQ(messages,
              (QStringList{
                  u"ℹ Нода dead.example: не зарезолвилась заранее (Exception: Host not found), оставляем домен"_s,
                  u"ℹ Нода hy.example → 10.0.0.4"_s,
                  u"ℹ Нода r.example → 10.0.0.1"_s,
                  u"ℹ Нода t.example → 10.0.0.3"_s,
              }));
}

TEST(XrayPinning, LeavesOddShapesAlone)
{
    // Each entry breaks one expectation: an entry that is not an object, two vnext servers, a
    // numeric address, streamSettings given as a string, and a hysteria entry with empty stream
    // settings.
    Json list = Json::array({
        1,
        Json{{"protocol", "vless"},
             {"settings",
              Json{{"vnext", Json::array({Json{{"address", "a.example"}}, Json{{"address", "b.example"}}})}}},
             {"streamSettings", Json{{"security", "reality"}}}},
        Json{{"protocol", "vless"},
             {"settings", Json{{"vnext", Json::array({Json{{"address", 7}}})}}},
             {"streamSettings", Json{{"security", "reality"}}}},
        Json{{"protocol", "trojan"},
             {"settings", Json{{"servers", Json::array({Json{{"address", "c.example"}}})}}},
             {"streamSettings", "x"}},
        Json{
            {"protocol", "hysteria"}, {"settings", Json{{"address", "d.example"}}}, {"streamSettings", Json::object()}},
    });
    const Json before = list;
    ResolverStub stub;
    testsupport::runTask(XrayOutbound::pinAddresses(list, stub.resolver()));
    // None of these reach the resolver.
    EXPECT_TRUE(stub.lookups.isEmpty());
    EXPECT_EQ(list, before);

    // A top-level object instead of an array is ignored as well.
    Json notAList = Json::object();
    testsupport::runTask(XrayOutbound::pinAddresses(notAList, stub.resolver()));
    EXPECT_TRUE(stub.lookups.isEmpty());
}

TEST(XrayPinning, SystemLookupAnswersIpv4Only)
{
    // Uses the real system resolver with the production timeout; the answer for localhost must
    // include 127.0.0.1.
    const QStringList local = testsupport::runTask(
        XrayOutbound::lookupIpv4(u"localhost"_s, XrayOutbound::kLookupTimeout));
    EXPECT_TRUE(local.contains(u"127.0.0.1"_s)) << local.join(u',').toStdString();
    // An IPv6 literal yields an empty list; an exception here would fail the test.
    EXPECT_TRUE(testsupport::runTask(XrayOutbound::lookupIpv4(u"::1"_s, XrayOutbound::kLookupTimeout)).isEmpty());
}
