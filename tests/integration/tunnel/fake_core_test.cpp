// The fake core: same command line and configuration as the real one, its
// metrics listener, its probe proxies and its ways of failing.
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <QCoro/QCoroNetworkReply>

#include "local_http_server.h"
#include "services/xray/xray_config_builder.h"
#include "services/xray/xray_outbound.h"
#include "test_support.h"
#include "tunnel_test_environment.h"

using testsupport::TunnelTestEnvironment;
using Json = nlohmann::ordered_json;

namespace {

// Status stays 0 when the reply carries no HTTP status, for example when the connection fails,
// because an invalid QVariant converts to 0.
struct Answer {
    int status = 0;
    QByteArray body;
};

// A proxyPort of 0 sends the request directly; any other value routes it through an HTTP proxy on
// loopback at that port.
QCoro::Task<Answer> get(QUrl url, int proxyPort = 0)
{
    QNetworkAccessManager network;
    network.setProxy(proxyPort ? QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxyPort)
                               : QNetworkProxy(QNetworkProxy::NoProxy));
    QNetworkRequest request(url);
    // The 3 s transfer timeout keeps a silent proxy or server from stalling the test.
    request.setTransferTimeout(3000);
    // The reply is declared after the manager, so it is destroyed first. It therefore never
    // outlives the manager that created it.
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    co_await reply.get();
    co_return Answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
}

// Sends CONNECT through the proxy, then one plain request inside the tunnel;
// answers everything the proxy sent back.
QByteArray connectThrough(int proxyPort, quint16 targetPort)
{
    // Leaving the connection direct with NoProxy ensures the CONNECT line goes to the fake core's
    // proxy itself, whatever application proxy is set.
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(proxyPort));
    QByteArray received;
    // Bytes pile up across readyRead signals, so `received` holds the CONNECT answer followed by
    // any inner response.
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { received += socket.readAll(); });
    socket.write("CONNECT 127.0.0.1:" + QByteArray::number(targetPort) + " HTTP/1.1\r\nHost: x\r\n\r\n");
    // The wait ends as soon as the proxy's headers are complete, or when the proxy closes the
    // socket without answering.
    testsupport::waitUntil(
        [&] { return received.contains("\r\n\r\n") || socket.state() == QTcpSocket::UnconnectedState; });
    // The inner GET is sent only when the tunnel was opened. A 502 answer is returned as it
    // stands.
    if (received.startsWith("HTTP/1.1 200")) {
        socket.write("GET /generate_204 HTTP/1.1\r\nHost: check\r\n\r\n");
        testsupport::waitUntil([&] { return received.contains(" 204 "); });
    }
    return received;
}

class FakeCoreTest : public ::testing::Test {
protected:
    // Every test gets fresh loopback ports for the metrics listener and the first probe proxy. The
    // environment also supplies the root where the configuration is written.
    TunnelTestEnvironment environment;
    QProcess core;
    int metricsPort = testsupport::freeLoopbackPort();
    int probePort = testsupport::freeLoopbackPort();

    QString writeConfiguration(const Json& configuration)
    {
        // Every call writes to the same path, so a later write replaces the file that an earlier
        // returned path still names.
        const QString path = environment.root() + QStringLiteral("/config.json");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray::fromStdString(configuration.dump()));
        return path;
    }

    Json configuration(const QStringList& servers)
    {
        // The configuration puts the metrics listener on metricsPort and the first probe proxy on
        // probePort.
        return testsupport::coreConfiguration(servers, metricsPort, probePort);
    }

    // Starts the core and waits until its metrics listener answers.
    void run(const Json& configuration)
    {
        // Merging the channels lets readAll() return standard error and standard output together.
        core.setProcessChannelMode(QProcess::MergedChannels);
        core.start(TunnelTestEnvironment::fakeCoreExecutable(),
                   {QStringLiteral("run"), QStringLiteral("-c"), writeConfiguration(configuration)});
        ASSERT_TRUE(core.waitForStarted());
        // Polls the metrics endpoint until it answers 200. It stops early if the process exits, so
        // a core that fails at start does not wait out the whole poll.
        testsupport::waitUntil(
            [&] { return core.state() != QProcess::Running || testsupport::runTask(get(metricsUrl())).status == 200; });
        // When the core has died, its merged output is printed to show why.
        ASSERT_EQ(core.state(), QProcess::Running) << core.readAll().toStdString();
    }

    QUrl metricsUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/debug/vars").arg(metricsPort)); }

    // Runs the core to its end and answers its exit code and output.
    std::pair<int, QString> runToEnd(const QStringList& arguments)
    {
        core.setProcessChannelMode(QProcess::MergedChannels);
        core.start(TunnelTestEnvironment::fakeCoreExecutable(), arguments);
        // Waits up to 10 s; the exit code and the output are read whether or not the process
        // finished in that time.
        core.waitForFinished(10000);
        return {core.exitCode(), QString::fromUtf8(core.readAll())};
    }

    void TearDown() override
    {
        // Killing the process and waiting for it lets the same QProcess start again. The logging
        // test relies on this by calling TearDown between two runs.
        if (core.state() != QProcess::NotRunning) {
            core.kill();
            core.waitForFinished();
        }
    }
};

} // namespace

TEST_F(FakeCoreTest, MetricsCountersGrowAtTheConfiguredRate)
{
    // With the rates 100000 and 300000, 300 ms should add about 30000 to uplink. The check asks
    // for 25000 to leave slack, and downlink should stay three times uplink, within 3.
    environment.set("NORV_FAKE_CORE_RATE", "100000,300000");
    run(configuration({QStringLiteral("10.0.0.1")}));
    const auto first = Json::parse(testsupport::runTask(get(metricsUrl())).body.toStdString());
    QThread::msleep(300);
    const auto second = Json::parse(testsupport::runTask(get(metricsUrl())).body.toStdString());
    const auto& before = first["stats"]["inbound"]["tun-in"];
    const auto& after = second["stats"]["inbound"]["tun-in"];
    EXPECT_GT(after["uplink"].get<qint64>(), before["uplink"].get<qint64>());
    EXPECT_GE(after["uplink"].get<qint64>() - before["uplink"].get<qint64>(), 25000);
    EXPECT_NEAR(after["downlink"].get<double>(), 3.0 * after["uplink"].get<double>(), 3.0);
    // Only the metrics path is served; any other path gets 404.
    EXPECT_EQ(testsupport::runTask(get(QUrl(QStringLiteral("http://127.0.0.1:%1/other").arg(metricsPort)))).status,
              404);
}

TEST_F(FakeCoreTest, ProbeProxiesReachTheTargetOnlyThroughLiveServers)
{
    testsupport::LocalHttpServer target;
    QTemporaryDir deadList;
    const QString deadFile = deadList.filePath(QStringLiteral("dead"));
    // Marks the second server dead through the environment. A dead-list file is also named, but it
    // does not exist yet.
    environment.set("NORV_FAKE_CORE_DEAD", "10.0.0.2");
    environment.set("NORV_FAKE_CORE_DEAD_FILE", deadFile.toUtf8());
    Json config = configuration({QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.2")});
    // The third inbound gets its own free port and acts as the probe proxy for the second server.
    config["inbounds"][2]["port"] = testsupport::freeLoopbackPort();
    const int secondProbe = config["inbounds"][2]["port"];
    run(config);

    const QUrl check(QStringLiteral("http://127.0.0.1:%1/generate_204").arg(target.port()));
    // Through the live server, the request reaches the target unchanged, both as a plain proxied
    // GET and inside a CONNECT tunnel.
    EXPECT_EQ(testsupport::runTask(get(check, probePort)).status, 204);
    EXPECT_EQ(target.lastRequestLine(), "GET /generate_204 HTTP/1.1");
    EXPECT_TRUE(connectThrough(probePort, target.port()).contains("HTTP/1.1 204"));

    // Through the dead server, the proxy answers 502 both to the proxied GET and to CONNECT.
    EXPECT_EQ(testsupport::runTask(get(check, secondProbe)).status, 502);
    EXPECT_TRUE(connectThrough(secondProbe, target.port()).startsWith("HTTP/1.1 502"));

    // The list in the file is read again for every request.
    QFile list(deadFile);
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("10.0.0.1\n");
    list.close();
    // Now that the file lists the first server as dead, its probe fails too. The target saw only
    // the earlier two requests: the GET and the tunnelled GET.
    EXPECT_EQ(testsupport::runTask(get(check, probePort)).status, 502);
    EXPECT_EQ(target.requests(), 2);
}

TEST_F(FakeCoreTest, LogsToTheConfiguredErrorLogOrElseToStandardOutput)
{
    // Asks for two extra log lines after the start banner.
    environment.set("NORV_FAKE_CORE_LOG_LINES", "2");
    Json config = configuration({QStringLiteral("10.0.0.1")});
    // Without a configured error log, the log lines appear on the core's standard output.
    run(config);
    testsupport::waitUntil([&] { return core.bytesAvailable() > 0; });
    const QString printed = QString::fromUtf8(core.readAll());
    EXPECT_TRUE(printed.contains(QStringLiteral("[Warning] core: Xray 0.0.0-fake started"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("[Info] fake core: line 2")));
    TearDown();

    const QString logFile = environment.root() + QStringLiteral("/xray-error.log");
    // With an error log path configured, the same lines go to that file and the warning no longer
    // reaches standard output.
    config["log"]["error"] = logFile.toStdString();
    run(config);
    QFile log(logFile);
    // The file is filled asynchronously, so the test waits until it has content before reading it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return log.size() > 0; }));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("[Warning] core: Xray 0.0.0-fake started"));
    EXPECT_FALSE(core.readAll().contains("[Warning]"));
}

TEST_F(FakeCoreTest, FailsOnRequestWithAnErrorLine)
{
    // The core exits on its own about 200 ms after starting, with exit code 1 and an error line.
    environment.set("NORV_FAKE_CORE_FAIL_AFTER_MS", "200");
    run(configuration({QStringLiteral("10.0.0.1")}));
    ASSERT_TRUE(core.waitForFinished(5000));
    EXPECT_EQ(core.exitCode(), 1);
    EXPECT_TRUE(core.readAll().contains("[Error] fake core: simulated failure"));
}

TEST_F(FakeCoreTest, RejectsConfigurationsLikeTheRealCore)
{
    Json unknown = configuration({QStringLiteral("10.0.0.1")});
    // An unsupported outbound protocol makes the core refuse the configuration with exit code 23,
    // and the refusal names the protocol.
    unknown["outbounds"][0]["protocol"] = "tuic";
    const QString path = writeConfiguration(unknown);
    const auto [code, output] = runToEnd({QStringLiteral("run"), QStringLiteral("-test"), QStringLiteral("-c"), path});
    EXPECT_EQ(code, 23);
    EXPECT_TRUE(output.contains(QStringLiteral("Failed to start")) && output.contains(QStringLiteral("tuic")))
        << output.toStdString();

    // Rewrites the same path with a valid configuration, so test mode then exits 0.
    writeConfiguration(configuration({QStringLiteral("10.0.0.1")}));
    EXPECT_EQ(runToEnd({QStringLiteral("run"), QStringLiteral("-test"), QStringLiteral("-c"), path}).first, 0);

    // A configuration file that does not exist also gives exit code 23.
    const auto missing = runToEnd({QStringLiteral("run"), QStringLiteral("-c"), path + QStringLiteral(".none")});
    EXPECT_EQ(missing.first, 23);
}

TEST_F(FakeCoreTest, TestModeRefusesWhatTheRealCoreRefuses)
{
    // Each base outbound is accepted as it stands; every failing case changes exactly one field of
    // one base.
    const Json reality = {{"tag", "server-0"},
                          {"protocol", "vless"},
                          {"settings",
                           {{"vnext",
                             {{{"address", "10.0.0.1"},
                               {"port", 443},
                               {"users", {{{"id", "u"}, {"encryption", "none"}, {"flow", "xtls-rprx-vision"}}}}}}}}},
                          {"streamSettings",
                           {{"network", "raw"},
                            {"security", "reality"},
                            {"realitySettings",
                             {{"serverName", "example.com"},
                              {"fingerprint", "chrome"},
                              {"publicKey", "key"},
                              {"shortId", "0123456789abcdef"},
                              {"spiderX", "/"},
                              {"mldsa65Verify", std::string(2603, 'A')}}}}}};
    const Json tls = {{"tag", "server-0"},
                      {"protocol", "trojan"},
                      {"settings", {{"servers", {{{"address", "10.0.0.1"}, {"port", 443}, {"password", "p"}}}}}},
                      {"streamSettings",
                       {{"network", "xhttp"},
                        {"security", "tls"},
                        {"tlsSettings", {{"serverName", "example.com"}, {"fingerprint", "HelloChrome_Auto"}}},
                        {"xhttpSettings", {{"path", "/"}, {"mode", "stream-one"}}}}}};
    const Json shadowsocks = {
        {"tag", "server-0"},
        {"protocol", "shadowsocks"},
        {"settings",
         {{"servers",
           {{{"address", "10.0.0.1"}, {"port", 8388}, {"method", "2022-blake3-aes-128-gcm"}, {"password", "p"}}}}}}};
    const Json hysteria = {{"tag", "server-0"},
                           {"protocol", "hysteria"},
                           {"settings", {{"version", 2}, {"address", "10.0.0.1"}, {"port", 443}}},
                           {"streamSettings",
                            {{"network", "hysteria"},
                             {"security", "tls"},
                             {"tlsSettings", {{"serverName", "example.com"}, {"pinnedPeerCertSha256", "ab"}}},
                             {"finalmask", {{"udp", {{{"type", "salamander"}}}}}}}}};
    const struct {
        const char* name;
        const Json& base;
        const char* pointer; // a JSON pointer into the outbound
        Json value;          // null removes nothing: the base as it is
        const char* reason;  // empty: accepted
    } cases[] = {
        {"a good REALITY server", reality, "", nullptr, ""},
        {"a good TLS server", tls, "", nullptr, ""},
        {"a good Shadowsocks 2022 server", shadowsocks, "", nullptr, ""},
        {"a good Hysteria2 server", hysteria, "", nullptr, ""},
        {"REALITY without a public key", reality, "/streamSettings/realitySettings/publicKey", "",
         "empty \"password\""},
        {"REALITY over ws", reality, "/streamSettings/network", "ws", "REALITY only supports"},
        {"REALITY over httpupgrade", reality, "/streamSettings/network", "httpupgrade", "REALITY only supports"},
        {"a short id too long", reality, "/streamSettings/realitySettings/shortId", "0123456789abcdef0", "shortId"},
        {"a short id not hexadecimal", reality, "/streamSettings/realitySettings/shortId", "xyz1", "shortId"},
        {"a short id of odd length", reality, "/streamSettings/realitySettings/shortId", "abc", "shortId"},
        {"an ML-DSA key of the wrong size", reality, "/streamSettings/realitySettings/mldsa65Verify", "AAAA",
         "mldsa65Verify"},
        {"an ML-DSA key not base64url", reality, "/streamSettings/realitySettings/mldsa65Verify",
         std::string(2602, 'A') + "+", "mldsa65Verify"},
        {"spiderX not a path", reality, "/streamSettings/realitySettings/spiderX", "x", "spiderX"},
        {"an unknown REALITY fingerprint", reality, "/streamSettings/realitySettings/fingerprint", "chrom",
         "unknown fingerprint"},
        {"an unknown TLS fingerprint", tls, "/streamSettings/tlsSettings/fingerprint", "netscape",
         "unknown fingerprint"},
        {"allowInsecure, even false", tls, "/streamSettings/tlsSettings/allowInsecure", false, "allowInsecure"},
        {"an unknown XHTTP mode", tls, "/streamSettings/xhttpSettings/mode", "multi", "unsupported mode"},
        {"network quic", tls, "/streamSettings/network", "quic", "unknown transport protocol"},
        {"network h3", tls, "/streamSettings/network", "h3", "unknown transport protocol"},
        {"network h2", tls, "/streamSettings/network", "h2", "unknown transport protocol"},
        {"network http", tls, "/streamSettings/network", "http", "unknown transport protocol"},
        {"an unknown VLESS flow", reality, "/settings/vnext/0/users/0/flow", "xtls-rprx-direct", "flow"},
        {"a VLESS encryption other than none", reality, "/settings/vnext/0/users/0/encryption", "aes-128-gcm",
         "encryption"},
        {"a post-quantum VLESS encryption", reality, "/settings/vnext/0/users/0/encryption",
         "mlkem768x25519plus.native.0rtt.key", ""},
        {"Shadowsocks without encryption", shadowsocks, "/settings/servers/0/method", "none", "cipher"},
        {"Shadowsocks with a stream cipher", shadowsocks, "/settings/servers/0/method", "aes-256-cfb", "cipher"},
        {"Shadowsocks AEAD", shadowsocks, "/settings/servers/0/method", "chacha20-ietf-poly1305", ""},
        {"an unknown mask", hysteria, "/streamSettings/finalmask/udp/0/type", "wrapper", "mask"},
    };
    const QString path = environment.root() + QStringLiteral("/config.json");
    // An empty pointer leaves the base unchanged, and an empty reason means the core must accept
    // the result.
    for (const auto& c : cases) {
        // Each case copies its base, so changes from one case never reach the next.
        Json outbound = c.base;
        if (*c.pointer)
            outbound[Json::json_pointer(c.pointer)] = c.value;
        Json config = configuration({QStringLiteral("10.0.0.1")});
        // The case's outbound replaces the first outbound of an otherwise valid configuration.
        config["outbounds"][0] = outbound;
        writeConfiguration(config);
        const auto [code, output] = runToEnd(
            {QStringLiteral("run"), QStringLiteral("-test"), QStringLiteral("-c"), path});
        // In every case, the first output line is the version banner. The last line is either the
        // refusal or the success line.
        const QStringList lines = output.trimmed().split(QLatin1Char('\n'));
        EXPECT_TRUE(lines.first().startsWith(QStringLiteral("Xray 26.6.27 (fake"))) << c.name;
        if (*c.reason) {
            EXPECT_EQ(code, 23) << c.name;
            EXPECT_TRUE(lines.last().startsWith(QStringLiteral("Failed to start:"))
                        && lines.last().contains(QString::fromUtf8(c.reason)))
                << c.name << ": " << output.toStdString();
        } else {
            EXPECT_EQ(code, 0) << c.name << ": " << output.toStdString();
            EXPECT_EQ(lines.last(), QStringLiteral("Configuration OK.")) << c.name;
        }
    }
}

TEST_F(FakeCoreTest, AcceptsTheAppsConfigurationOfAMixedSession)
{
    // The builder keeps s0, s2 and s4 and its output passes test mode. Yet the raw outbounds of
    // links 0 and 2 are refused, so the built ones must differ from their raw forms.
    const QStringList links{
        QStringLiteral("vless://u@good.example?security=reality&pbk=k&sid=ab&fp=netscape&spx=x"),
        QStringLiteral("ss://none:p@refused.example:1"),
        QStringLiteral("trojan://p@mended.example?allowInsecure=1&type=xhttp&mode=multi"),
        QStringLiteral("vless://u@refused.example?security=reality&pbk=k&type=ws"),
        QStringLiteral("hy2://a@good.example?insecure=1&pcs=AB12"),
    };
    QList<norv::Profile> servers;
    for (qsizetype i = 0; i < links.size(); ++i) {
        norv::Profile profile;
        profile.id = QStringLiteral("s%1").arg(i);
        profile.name = profile.id;
        profile.rawKey = links[i];
        servers.append(profile);
    }
    // Builds the configuration from the five profiles; the three remaining arguments are left
    // empty.
    norv::XrayConfigBuilder builder(servers, std::nullopt, std::nullopt, {});
    const Json document = builder.build();
    EXPECT_EQ(builder.builtTags, (QStringList{QStringLiteral("s0"), QStringLiteral("s2"), QStringLiteral("s4")}));
    const QString path = writeConfiguration(document);
    const auto test = [&] {
        return runToEnd({QStringLiteral("run"), QStringLiteral("-test"), QStringLiteral("-c"), path});
    };
    const auto [code, output] = test();
    EXPECT_EQ(code, 0) << output.toStdString();
    EXPECT_TRUE(output.trimmed().endsWith(QStringLiteral("Configuration OK.")));

    // The same links as they come, without the app's checks, are refused.
    for (const qsizetype refused : {0, 1, 2, 3}) {
        Json raw = document;
        raw["outbounds"][0] = *norv::XrayOutbound::fromLink(links[refused], QStringLiteral("raw"));
        writeConfiguration(raw);
        const auto [rawCode, rawOutput] = test();
        EXPECT_EQ(rawCode, 23) << links[refused].toStdString() << rawOutput.toStdString();
    }
}

TEST_F(FakeCoreTest, FailsToStartWhenItsPortIsTaken)
{
    QTcpServer occupant;
    // Holding the metrics port first makes the core fail at start with code 23, and its output
    // names the taken port.
    ASSERT_TRUE(occupant.listen(QHostAddress::LocalHost, static_cast<quint16>(metricsPort)));
    const QString path = writeConfiguration(configuration({QStringLiteral("10.0.0.1")}));
    const auto [code, output] = runToEnd({QStringLiteral("run"), QStringLiteral("-c"), path});
    EXPECT_EQ(code, 23);
    EXPECT_TRUE(output.contains(QString::number(metricsPort))) << output.toStdString();
}
