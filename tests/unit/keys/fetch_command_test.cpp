#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include "../profiles/norvctl_process.h"
#include "loopback_http_server.h"

using namespace Qt::StringLiterals;
using namespace testsupport;
using Json = nlohmann::ordered_json;

namespace {

// norvctl opens the app's settings store; point it at a scratch folder.
class FetchCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data.isValid());
        saved = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
    }
    void TearDown() override { qputenv("XDG_DATA_HOME", saved); }

    Json storedSettings() const
    {
        QFile file(data.filePath(u"norv-vpn/norv_store.json"_s));
        return file.open(QIODevice::ReadOnly) ? Json::parse(file.readAll().toStdString()) : Json();
    }

    QTemporaryDir data;
    QByteArray saved;
};

} // namespace

TEST_F(FetchCommandTest, PrintsFormatMetaAndProfiles)
{
    LoopbackHttpServer server([](const HttpRequest&) {
        return httpAnswer(200, "vless://u@nl.example.com:443?type=tcp\n", {{"profile-title", "Mine"}});
    });
    const QString url = server.url(u"/sub/token"_s).toString();
    const auto run = runNorvctl({u"fetch"_s, url, u"--lang"_s, u"en"_s});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const Json output = Json::parse(run.out.toStdString());
    EXPECT_EQ(output["format"], "список ссылок");
    EXPECT_EQ(output["meta"]["title"], "Mine");
    EXPECT_EQ(output["meta"]["routingEnabled"], true);
    ASSERT_EQ(output["profiles"].size(), 1u);
    const Json& profile = output["profiles"][0];
    EXPECT_EQ(profile["name"], "New profile");
    EXPECT_EQ(profile["subscriptionUrl"], url.toStdString());
    EXPECT_TRUE(profile["id"].get<std::string>().starts_with(profile["subscriptionId"].get<std::string>() + "-"));

    // The app's device identity is used and kept; the language option is not saved.
    const Json settings = storedSettings();
    ASSERT_TRUE(settings.contains("subscription_hwid"));
    EXPECT_FALSE(settings.contains("app_language"));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(server.requests().first().headers.contains(
        std::pair(QByteArray("x-hwid"), QByteArray::fromStdString(settings["subscription_hwid"]))));
}

TEST_F(FetchCommandTest, FailuresGoToStandardErrorInTheChosenLanguage)
{
    LoopbackHttpServer server([](const HttpRequest& request) {
        return request.target.startsWith("/missing") ? httpAnswer(404, {}) : httpAnswer(200, "<html></html>");
    });
    struct Case {
        QString path;
        QString language;
        QByteArray message;
    };
    const Case cases[] = {
        {u"/missing/SECRET"_s, u"en"_s,
         "Failed to load subscription: Exception: Connection error: Exception: Failed to load config: HTTP 404\n"},
        {u"/missing/SECRET"_s, u"ru"_s,
         "Ошибка загрузки подписки: Exception: Connection error: Exception: Failed to load config: HTTP 404\n"},
        {u"/page"_s, u"en"_s,
         "The server returned the subscription as HTML – the app can't read this format. See Settings → Logs for "
         "details.\n"},
        {u"/page"_s, u"ru"_s,
         "Сервер вернул подписку как HTML – такой формат приложение не читает. Подробности в «Настройки → Логи».\n"},
    };
    for (const auto& c : cases) {
        const auto run = runNorvctl({u"fetch"_s, u"--lang"_s, c.language, server.url(c.path).toString()});
        EXPECT_EQ(run.code, 1);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_EQ(QString::fromUtf8(run.err), QString::fromUtf8(c.message));
    }
}

TEST_F(FetchCommandTest, UsageErrors)
{
    const QStringList cases[] = {
        {u"fetch"_s},
        {u"fetch"_s, u"https://a.example"_s, u"https://b.example"_s},
        {u"fetch"_s, u"https://a.example"_s, u"--lang"_s, u"de"_s},
        {u"fetch"_s, u"https://a.example"_s, u"--lang"_s},
        {u"fetch"_s, u"--verbose"_s},
    };
    for (const auto& args : cases) {
        const auto run = runNorvctl(args);
        EXPECT_EQ(run.code, 2) << args.join(u' ').toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
}
