#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include "services/xray/xray_config_builder.h"

using namespace Qt::StringLiterals;

namespace {

struct CliRun {
    int code;
    QByteArray out;
    QByteArray err;
};

CliRun norvctl(const QStringList& args, const QByteArray& input = {})
{
    QProcess process;
    process.start(QCoreApplication::applicationDirPath() + u"/norvctl"_s, args);
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(10000))
        return {-1, {}, {}};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

struct Case {
    QStringList args;
    QByteArray input;
    int code;
    QByteArray out;
    QByteArray err = {}; // start of standard error; not checked when empty
};

void expectRuns(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        const CliRun run = norvctl(c.args, c.input);
        const std::string name = c.args.join(u' ').toStdString() + " < " + c.input.toStdString();
        EXPECT_EQ(run.code, c.code) << name;
        EXPECT_EQ(run.out, c.out) << name;
        if (!c.err.isEmpty())
            EXPECT_TRUE(run.err.startsWith(c.err)) << name << "\n  stderr: " << run.err.toStdString();
    }
}

} // namespace

TEST(XrayCommands, Outbound)
{
    expectRuns({
        {{u"outbound"_s, u"ss://m:p@h:1"_s},
         {},
         0,
         R"({"tag":"proxy","protocol":"shadowsocks","settings":{"servers":[{"address":"h","port":1,"method":"m","password":"p"}]}})"
         "\n"},
        {{u"outbound"_s, u"--tag"_s, u"srv-1"_s, u"trojan://p@h?security=none"_s},
         {},
         0,
         R"({"tag":"srv-1","protocol":"trojan","settings":{"servers":[{"address":"h","port":443,"password":"p"}]},"streamSettings":{"network":"raw"}})"
         "\n"},
        {{u"outbound"_s, u"tuic://u:p@h:1"_s}, {}, 1, "null\n"},
        {{u"outbound"_s, u"vless://%zz@h"_s}, {}, 3, "", "Exception: "},
        {{u"outbound"_s}, {}, 2, ""},
        {{u"outbound"_s, u"--tag"_s, u"x"_s}, {}, 2, ""},
    });
}

TEST(XrayCommands, Fallback)
{
    const QByteArray session
        = R"({"current":{"id":"a","host":"h","protocol":"vless"},)"
          R"("candidates":[{"id":"a","host":"h"},{"id":"b","host":"h","protocol":"trojan"},{"id":"c","host":"x"}],)";
    expectRuns({
        {{u"fallback"_s}, session + R"("delays":{"a":1,"b":300,"c":10}})", 0, "\"b\"\n"},
        {{u"fallback"_s}, session + R"("delays":{"a":1,"b":-1,"c":10}})", 0, "\"c\"\n"},
        {{u"fallback"_s}, session + R"("delays":{"a":1}})", 1, "null\n"},
        {{u"fallback"_s}, session + R"("delays":{"b":"fast"}})", 2, ""},
        {{u"fallback"_s}, "not json", 2, ""},
        {{u"fallback"_s, u"extra"_s}, {}, 2, ""},
    });
}

TEST(XrayCommands, Config)
{
    const QByteArray session
        = R"({"servers":[{"id":"a","name":"A","rawKey":"vless://u@localhost?security=reality&pbk=k"},)"
          R"({"id":"b","name":"B","rawKey":"ss://aes-128-gcm:p@b.example:1"}],"selectedId":"b",)"
          R"("routingProfile":"{\"DirectSites\":\"domain:x\",\"DomesticDNSIP\":\"77.88.8.8\"}",)"
          R"("routing":{"bypassLan":false,"blockAds":true}})";
    norv::XrayConfigBuilder builder(
        {norv::Profile::fromJson(R"({"id":"a","rawKey":"vless://u@localhost?security=reality&pbk=k"})"_json),
         norv::Profile::fromJson(R"({"id":"b","rawKey":"ss://aes-128-gcm:p@b.example:1"})"_json)},
        u"b"_s, norv::RoutingProfile::parseHeader(uR"({"DirectSites":"domain:x","DomesticDNSIP":"77.88.8.8"})"_s),
        norv::RoutingSettings::fromJson(R"({"bypassLan":false,"blockAds":true})"_json));
    auto document = builder.build();
    const QByteArray unpinned = QByteArray::fromStdString(document.dump()) + "\n";
    document["outbounds"][1]["settings"]["vnext"][0]["address"] = "127.0.0.1";
    document["outbounds"][1]["streamSettings"]["realitySettings"]["serverName"] = "localhost";
    const QByteArray pinned = QByteArray::fromStdString(document.dump()) + "\n";

    expectRuns({
        {{u"config"_s}, session, 0, unpinned},
        {{u"config"_s, u"--pin"_s}, session, 0, pinned},
        {{u"config"_s},
         R"({"servers":[{"id":"t","rawKey":"tuic://u:p@h:1"}],"selectedId":null,"routingProfile":null,"routing":{}})",
         1,
         "",
         "Exception: Ни один сервер не удалось собрать для Xray"},
        {{u"config"_s}, R"({"servers":[{"id":1}]})", 2, ""},
        {{u"config"_s},
         R"({"servers":[{"id":"r","rawKey":"ss://none:p@h:1"}],"routing":{}})",
         1,
         "",
         "Exception: Ни один сервер не подходит для установленного ядра"},
        {{u"config"_s}, "[", 2, ""},
        {{u"config"_s, u"--pinned"_s}, {}, 2, ""},
    });
}

TEST(XrayCommands, ConfigNeverAsksTheCoreToSkipCertificateChecks)
{
    for (const char* link : {"trojan://p@h.example?allowInsecure=1", "vless://u@h.example?security=tls&insecure=true",
                             "hy2://a@h.example?insecure=1&pcs=AB12"}) {
        const QByteArray session = R"({"servers":[{"id":"s","name":"S","rawKey":")" + QByteArray(link)
                                   + R"("}],"routing":{}})";
        const CliRun run = norvctl({u"config"_s}, session);
        EXPECT_EQ(run.code, 0) << link << run.err.toStdString();
        EXPECT_TRUE(run.out.contains("tlsSettings")) << link;
        EXPECT_FALSE(run.out.contains("allowInsecure")) << link;
    }
}
