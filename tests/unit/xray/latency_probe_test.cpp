#include <chrono>
#include <thread>

#include <QHostAddress>
#include <QTcpServer>

#include <QCoro/QCoroTimer>
#include <gtest/gtest.h>

#include "services/latency_probe.h"
#include "test_support.h"

using namespace Qt::StringLiterals;
using norv::LatencyProbe;

namespace {

quint16 closedLoopbackPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

QList<LatencyProbe::Target> targets(int count)
{
    QList<LatencyProbe::Target> list;
    for (int i = 0; i < count; ++i)
        list.append({u"k%1"_s.arg(i), u"h%1"_s.arg(i), 1000 + i});
    return list;
}

// A connector that takes a while and records how many attempts were in flight
// each time one started.
struct CountingConnector {
    int inFlight = 0;
    std::vector<int> inFlightAtStart;

    LatencyProbe::Connector connector()
    {
        return [this](QString host, int port) -> QCoro::Task<std::optional<int>> {
            inFlightAtStart.push_back(++inFlight);
            // Different lengths, so attempts finish out of their start order.
            co_await QCoro::sleepFor(std::chrono::milliseconds(5 + (port % 4) * 7));
            --inFlight;
            if (host == u"h3"_s)
                co_return std::nullopt;
            co_return port - 1000;
        };
    }
};

} // namespace

TEST(LatencyProbe, TcpMeasuresAnOpenPortAndFailsOnAClosedOne)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    const auto open = testsupport::runTask(LatencyProbe::tcp(u"127.0.0.1"_s, server.serverPort()));
    ASSERT_TRUE(open.has_value());
    EXPECT_GE(*open, 0);

    EXPECT_EQ(testsupport::runTask(LatencyProbe::tcp(u"127.0.0.1"_s, closedLoopbackPort())), std::nullopt);
    EXPECT_EQ(testsupport::runTask(LatencyProbe::tcp(u"127.0.0.1"_s, 0)), std::nullopt);
}

TEST(LatencyProbe, TcpTimesTheHandshakeNotABusyInterfaceThread)
{
    // A loopback connection opens in well under a millisecond; the interface
    // thread busy for 300 ms meanwhile once made it read as 300.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    auto probe = LatencyProbe::tcp(u"localhost"_s, server.serverPort());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto delay = testsupport::runTask(std::move(probe));
    ASSERT_TRUE(delay.has_value());
    EXPECT_LT(*delay, 150);
}

TEST(LatencyProbe, ManyProbesInARowLeaveEverySocketAlone)
{
    // The probe ends its socket as soon as it connects or fails; it once did
    // so inside the socket's own signal, and the process crashed now and then.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    const quint16 closed = closedLoopbackPort();
    for (int i = 0; i < 40; ++i) {
        EXPECT_TRUE(testsupport::runTask(LatencyProbe::tcp(u"127.0.0.1"_s, server.serverPort())).has_value());
        EXPECT_EQ(testsupport::runTask(LatencyProbe::tcp(u"127.0.0.1"_s, closed)), std::nullopt);
    }
}

TEST(LatencyProbe, TcpManyKeepsAtMostSixAttemptsInFlight)
{
    struct Case {
        int entries;
        std::vector<int> inFlightAtStart;
    };
    const std::vector<Case> cases{
        // Six start at once; each later one replaces one that finished.
        {10, {1, 2, 3, 4, 5, 6, 6, 6, 6, 6}},
        {2, {1, 2}},
        {1, {1}},
    };
    for (const Case& c : cases) {
        CountingConnector counter;
        QHash<QString, int> seen;
        const auto results = testsupport::runTask(LatencyProbe::tcpMany(
            targets(c.entries), [&](const QString& key, int delay) { seen.insert(key, delay); }, counter.connector()));
        EXPECT_EQ(counter.inFlightAtStart, c.inFlightAtStart) << c.entries;
        EXPECT_EQ(results.size(), c.entries);
        EXPECT_EQ(seen, results);
        for (int i = 0; i < c.entries; ++i)
            EXPECT_EQ(results.value(u"k%1"_s.arg(i)), i == 3 ? -1 : i) << i;
    }
}

TEST(LatencyProbe, TcpManyReportsARefusingHostAsMinusOne)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QList<std::pair<QString, int>> calls;
    const auto results = testsupport::runTask(LatencyProbe::tcpMany(
        {{u"up"_s, u"127.0.0.1"_s, server.serverPort()}, {u"down"_s, u"127.0.0.1"_s, closedLoopbackPort()}},
        [&](const QString& key, int delay) {
            calls.append({key, delay});
        }));
    EXPECT_EQ(results.value(u"down"_s), -1);
    EXPECT_GE(results.value(u"up"_s, -1), 0);
    ASSERT_EQ(calls.size(), 2);
    for (const auto& [key, delay] : calls)
        EXPECT_EQ(delay, results.value(key));
}
