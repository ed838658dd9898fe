/*
 * Tests the latency probes against LoopbackHttpProxy, a local proxy that plays a script of replies
 * and records the request lines and connections it saw. check builds the probe target and timeout.
 * probeConfig writes a minimal engine config: a tun inbound, one http inbound probe-N per server
 * on the given port, a rule routing that inbound to the server's tag, and fixed direct, block and
 * dns-out outbounds with their own rules. The tests cover how viaProxy picks a result from two
 * requests, how serverTags and probePorts read a config, and that measureAll reports every server
 * through its callback.
 */
#include <QHostAddress>
#include <QTcpServer>

#include <gtest/gtest.h>

#include "loopback_http_proxy.h"
#include "services/xray/xray_probes.h"
#include "test_support.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using norv::XrayProbes;
using Reply = LoopbackHttpProxy::Reply;

namespace {

// The proxy answers itself, so the check URL never leaves the machine.
XrayProbes::ProxyCheck check(std::chrono::milliseconds timeout = 2000ms)
{
    return {QUrl(u"http://connectivity.test/generate_204"_s), timeout};
}

QString probeConfig(const QList<std::pair<QString, int>>& servers)
{
    QString inbounds = uR"({"tag":"tun-in","port":0,"protocol":"tun"})"_s;
    QString rules;
    QString outbounds;
    for (int i = 0; i < servers.size(); ++i) {
        inbounds += uR"(,{"tag":"probe-%1","listen":"127.0.0.1","port":%2,"protocol":"http"})"_s.arg(i).arg(
            servers[i].second);
        rules += uR"({"inboundTag":["probe-%1"],"outboundTag":"%2"},)"_s.arg(i).arg(servers[i].first);
        outbounds += uR"({"tag":"%1","protocol":"vless"},)"_s.arg(servers[i].first);
    }
    // With an empty server list only the tun inbound, the fixed outbounds and the two fixed rules
    // remain, and the readers must report nothing for them.
    return uR"({"inbounds":[%1],"outbounds":[%2{"tag":"direct"},{"tag":"block"},{"tag":"dns-out"}],)"
           uR"("routing":{"rules":[%3{"inboundTag":["tun-in"],"port":"53","outboundTag":"dns-out"},)"
           uR"({"network":"tcp,udp","outboundTag":"a"}]}})"_s.arg(inbounds, outbounds, rules);
}

} // namespace

TEST(XrayProbes, ViaProxyMeasuresTwiceOnOneConnection)
{
    // Every request gets an immediate 204.
    LoopbackHttpProxy proxy({Reply{204, 0ms}});
    const int delay = testsupport::runTask(XrayProbes::viaProxy(proxy.port(), check()));
    EXPECT_GE(delay, 0);
    // Two request lines but one connection: the second measurement reuses the kept-alive
    // connection.
    ASSERT_EQ(proxy.requestLines.size(), 2u);
    EXPECT_EQ(proxy.requestLines[0], "GET http://connectivity.test/generate_204 HTTP/1.1");
    EXPECT_EQ(proxy.connections, 1);
}

TEST(XrayProbes, ViaProxyChoosesBetweenItsTwoMeasurements)
{
    struct Case {
        const char* name;
        std::vector<Reply> script;
        int atLeast;
        int below;
        size_t requests;
    };
    // atLeast and below bound the returned delay in ms, and requests is how many request lines the
    // proxy saw. A 350 ms first reply and an immediate second give a result under 350, so the
    // second measurement wins. When the second fails, the 350 ms first one is kept.
    const std::vector<Case> cases{
        // A live server that is not the check endpoint.
        {"200 is no answer", {Reply{200, 0ms}}, -1, 0, 1},
        {"second answers", {Reply{204, 350ms}, Reply{204, 0ms}}, 0, 350, 2},
        {"second times out", {Reply{204, 350ms}, Reply{204, 0ms, true}}, 350, 1000, 2},
        {"second is not 204", {Reply{204, 350ms}, Reply{500, 0ms}}, 350, 1000, 2},
        {"first times out", {Reply{204, 0ms, true}}, -1, 0, 1},
    };
    for (const Case& c : cases) {
        LoopbackHttpProxy proxy(c.script);
        // An 800 ms timeout leaves the 350 ms delays well inside it.
        const int delay = testsupport::runTask(XrayProbes::viaProxy(proxy.port(), check(800ms)));
        EXPECT_GE(delay, c.atLeast) << c.name;
        EXPECT_LT(delay, c.below) << c.name;
        EXPECT_EQ(proxy.requestLines.size(), c.requests) << c.name;
    }
}

TEST(XrayProbes, ViaProxyWithoutAProxyIsMinusOne)
{
    // Binding port 0 and then closing leaves a local port with nothing listening, so the
    // connection is refused.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    EXPECT_EQ(testsupport::runTask(XrayProbes::viaProxy(port, check())), -1);
}

TEST(XrayProbes, ReadsServerTagsAndProbePorts)
{
    const QString config = probeConfig({{u"a"_s, 10900}, {u"b"_s, 10901}, {u"c"_s, 10902}});
    // The fixed direct, block and dns-out tags are not server tags.
    EXPECT_EQ(XrayProbes::serverTags(config), (QSet<QString>{u"a"_s, u"b"_s, u"c"_s}));
    EXPECT_EQ(XrayProbes::probePorts(config), (QHash<QString, int>{{u"a"_s, 10900}, {u"b"_s, 10901}, {u"c"_s, 10902}}));

    const QString fixedOnly = probeConfig({});
    EXPECT_TRUE(XrayProbes::serverTags(fixedOnly).isEmpty());
    EXPECT_TRUE(XrayProbes::probePorts(fixedOnly).isEmpty());

    // Unparsable text, a non-object root, a non-array outbounds, or a non-object entry each give
    // an empty set instead of throwing.
    for (const QString& unreadable : {u""_s, u"{"_s, u"[]"_s, uR"({"outbounds":{}})"_s, uR"({"outbounds":[1]})"_s})
        EXPECT_TRUE(XrayProbes::serverTags(unreadable).isEmpty()) << unreadable.toStdString();
    // Entries without a string tag are skipped.
    EXPECT_EQ(XrayProbes::serverTags(uR"({"outbounds":[{"tag":7},{"tag":"x"},{}]})"_s), QSet<QString>{u"x"_s});

    // Empty text yields nothing, while the malformed configs below throw, including one whose port
    // is written as a string.
    EXPECT_TRUE(XrayProbes::probePorts(u""_s).isEmpty());
    // Only the engine's own documents are read; anything else is a fault.
    for (const QString& bad : {u"{"_s, u"{}"_s, uR"({"routing":{"rules":[]}})"_s,
                               uR"({"routing":{"rules":[{"inboundTag":["probe-0"],"outboundTag":"a"}]},)"
                               uR"("inbounds":[{"tag":"probe-0","port":"10900"}]})"_s})
        EXPECT_THROW(XrayProbes::probePorts(bad), std::exception) << bad.toStdString();
}

TEST(XrayProbes, MeasureAllReportsEveryServer)
{
    LoopbackHttpProxy live({Reply{204, 0ms}});
    LoopbackHttpProxy wrong({Reply{200, 0ms}});
    QHash<QString, int> seen;
    // Server a goes to a proxy answering 204, server b to one answering 200.
    testsupport::runTask(XrayProbes::measureAll(
        probeConfig({{u"a"_s, live.port()}, {u"b"_s, wrong.port()}}),
        [&](const QString& tag, int delay) { seen.insert(tag, delay); }, check()));
    ASSERT_EQ(seen.size(), 2);
    EXPECT_GE(seen.value(u"a"_s), 0);
    // A failed server is reported as -1, not left out.
    EXPECT_EQ(seen.value(u"b"_s), -1);

    bool called = false;
    // With an empty config the callback is never called.
    testsupport::runTask(XrayProbes::measureAll(
        u""_s, [&](const QString&, int) { called = true; }, check()));
    EXPECT_FALSE(called);
}
