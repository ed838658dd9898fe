#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "norvctl_process.h"

using namespace Qt::StringLiterals;
using testsupport::runNorvctl;
using Json = nlohmann::ordered_json;

namespace {

TEST(ParseCommand, PrintsTypeTextAndProfiles)
{
    const auto run = runNorvctl({u"parse"_s, u"--lang"_s, u"en"_s, u"--expires=2030-01-02T03:04:05Z"_s,
                                 u"--subscription-id"_s, u"s1"_s, u"--subscription-url"_s, u"https://s.example/x"_s},
                                "  vless://u@Host.Example:443?sni=a\r\nnoise\nss://aes-128-gcm:pw@h:1#Named\n");
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const Json output = Json::parse(run.out.toStdString());
    EXPECT_EQ(output["type"], "vless");
    EXPECT_EQ(output["text"], "vless://u@Host.Example:443?sni=a\r\nnoise\nss://aes-128-gcm:pw@h:1#Named");
    ASSERT_EQ(output["profiles"].size(), 2u);
    EXPECT_EQ(output["profiles"][0].dump(),
              R"({"id":"s1-vless-host-example-443-u-sni-a","name":"New profile","protocol":"vless",)"
              R"("host":"host.example","port":443,"userId":"u","tlsEnabled":true,)"
              R"("rawKey":"vless://u@Host.Example:443?sni=a","expiresAt":"2030-01-02T03:04:05.000Z",)"
              R"("serverName":"New profile","subscriptionUrl":"https://s.example/x","subscriptionId":"s1"})");
    // A shadowsocks link keeps its name like the others.
    EXPECT_EQ(output["profiles"][1]["name"], "Named");
}

TEST(ParseCommand, LanguageAndExitCodes)
{
    const auto russian = runNorvctl({u"parse"_s, u"--lang=ru"_s}, "vless://u@h:1");
    EXPECT_EQ(russian.code, 0);
    EXPECT_EQ(Json::parse(russian.out.toStdString())["profiles"][0]["name"], "Новый профиль");

    const auto subscription = runNorvctl({u"parse"_s}, "https://sub.example/x\n");
    EXPECT_EQ(subscription.code, 1);
    EXPECT_EQ(subscription.out, R"({"type":"subscription","text":"https://sub.example/x","profiles":[]})"
                                "\n");

    // Standard input ends where a subscription would: /dev/zero must not fill the memory.
    const auto flood = runNorvctl({u"parse"_s, u"--lang"_s, u"en"_s}, QByteArray(32 * 1024 * 1024 + 1, 'a'));
    EXPECT_EQ(flood.code, 1);
    EXPECT_TRUE(flood.out.isEmpty());
    EXPECT_EQ(flood.err, "norvctl: Standard input holds more than 32 MiB, more than any key or subscription\n");

    for (const QStringList& args :
         {QStringList{u"parse"_s, u"--lang"_s, u"de"_s}, QStringList{u"parse"_s, u"--expires"_s, u"soon"_s},
          QStringList{u"parse"_s, u"--lang"_s}, QStringList{u"parse"_s, u"--verbose"_s, u"1"_s}}) {
        const auto run = runNorvctl(args, "vless://u@h:1");
        EXPECT_EQ(run.code, 2) << args.join(u' ').toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
}

} // namespace
