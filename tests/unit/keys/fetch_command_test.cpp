/*
 * Runs the command-line tool's fetch command as a separate process against a loopback HTTP server,
 * then checks its exit code, the JSON it prints on standard output, the messages it writes to
 * standard error and what it leaves in the settings store. SetUp points XDG_DATA_HOME and
 * XDG_RUNTIME_DIR at fresh temporary folders, and TearDown puts back the saved values. Because of
 * this, each test starts with no store and no lock from earlier runs. After a run, storedSettings
 * reads the store back from the data folder. The exit codes in use are 0 for success, 1 for a
 * failed fetch and 2 for a usage error.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include "../profiles/norvctl_process.h"
#include "loopback_http_server.h"

using namespace Qt::StringLiterals;
using namespace testsupport;
using Json = nlohmann::ordered_json;

namespace {

// norvctl opens the app's settings store and takes the app's lock; point
// both at scratch folders.
class FetchCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both scratch folders must have been created before their paths are exported.
        ASSERT_TRUE(data.isValid());
        ASSERT_TRUE(runtime.isValid());
        // The previous values are kept so TearDown can restore them for tests that run later in
        // the same process.
        saved = qgetenv("XDG_DATA_HOME");
        savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    }
    void TearDown() override
    {
        qputenv("XDG_DATA_HOME", saved);
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
    }

    Json storedSettings() const
    {
        QFile file(data.filePath(u"norv-vpn/norv_store.json"_s));
        // A missing store reads as a null Json, and contains() on a null Json returns false. A
        // file that exists but is not valid JSON makes parse throw.
        return file.open(QIODevice::ReadOnly) ? Json::parse(file.readAll().toStdString()) : Json();
    }

    QTemporaryDir data;
    QTemporaryDir runtime;
    QByteArray saved;
    QByteArray savedRuntime;
};

} // namespace

TEST_F(FetchCommandTest, PrintsFormatMetaAndProfiles)
{
    // Every request gets the same one-link body plus a profile-title header, and that header
    // becomes meta.title in the output.
    LoopbackHttpServer server([](const HttpRequest&) {
        return httpAnswer(200, "vless://u@nl.example.com:443?type=tcp\n", {{"profile-title", "Mine"}});
    });
    const QString url = server.url(u"/sub/token"_s).toString();
    // Here --lang comes after the URL; the failure test puts it before the URL, so both orders are
    // accepted.
    const auto run = runNorvctl({u"fetch"_s, url, u"--lang"_s, u"en"_s});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const Json output = Json::parse(run.out.toStdString());
    // The format word is the Russian list-of-links label even under --lang en, the same word
    // KeyResolver returns in its own test.
    EXPECT_EQ(output["format"], "список ссылок");
    EXPECT_EQ(output["meta"]["title"], "Mine");
    // Routing is reported as enabled although the server sent no routing header.
    EXPECT_EQ(output["meta"]["routingEnabled"], true);
    ASSERT_EQ(output["profiles"].size(), 1u);
    const Json& profile = output["profiles"][0];
    // The link has no fragment, and the profile gets the default name "New profile".
    EXPECT_EQ(profile["name"], "New profile");
    EXPECT_EQ(profile["subscriptionUrl"], url.toStdString());
    // A profile id is the subscription id, a hyphen, then more text. For example, with
    // subscription id "abc" an id of the form "abc-..." passes.
    EXPECT_TRUE(profile["id"].get<std::string>().starts_with(profile["subscriptionId"].get<std::string>() + "-"));

    // The app's device identity is used and kept; the language option is not saved.
    const Json settings = storedSettings();
    // The fetch leaves a device id in the store, but --lang applies only to this run and is not
    // written.
    ASSERT_TRUE(settings.contains("subscription_hwid"));
    EXPECT_FALSE(settings.contains("app_language"));
    ASSERT_EQ(server.requests().size(), 1);
    // The pair compared is the lower-case name x-hwid with the stored value, so the request
    // carried the very id that was saved.
    EXPECT_TRUE(server.requests().first().headers.contains(
        std::pair(QByteArray("x-hwid"), QByteArray::fromStdString(settings["subscription_hwid"]))));
}

// With the device id stored, fetch only reads the store: it sends that id,
// leaves the file as it found it even when damaged, and says what it could
// not read.
TEST_F(FetchCommandTest, AStoredDeviceIdIsReadWithoutWritingTheStore)
{
    LoopbackHttpServer server([](const HttpRequest&) { return httpAnswer(200, "vless://u@nl.example.com:443\n"); });
    const QString file = data.filePath(u"norv-vpn/norv_store.json"_s);
    QDir().mkpath(data.filePath(u"norv-vpn"_s));
    // The store holds a valid device id next to a value containing a byte that cannot be UTF-8.
    // Reading it therefore reports a problem but still yields the id.
    const QByteArray content = "{\"subscription_hwid\":\"0123456789abcdef\",\"bad\":\"\xff\"}";
    QFile seed(file);
    ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
    seed.write(content);
    seed.close();

    const auto run = runNorvctl({u"fetch"_s, server.url(u"/sub"_s).toString(), u"--lang"_s, u"en"_s});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    // The partial read does not stop the fetch; this one warning line is all that goes to standard
    // error.
    EXPECT_EQ(QString::fromUtf8(run.err), u"norvctl: Some saved data could not be read\n"_s);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(
        server.requests().first().headers.contains(std::pair(QByteArray("x-hwid"), QByteArray("0123456789abcdef"))));
    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    // Byte-for-byte equality shows the damaged file was neither rewritten nor repaired.
    EXPECT_EQ(after.readAll(), content);
    // Only the store file remains in the folder, so no temporary, backup or lock file was left
    // beside it.
    EXPECT_EQ(QDir(data.filePath(u"norv-vpn"_s)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{u"norv_store.json"_s});
}

TEST_F(FetchCommandTest, FailuresGoToStandardErrorInTheChosenLanguage)
{
    LoopbackHttpServer server([](const HttpRequest& request) {
        // Paths under /missing get a 404 with no body. Every other path gets an HTML page, which
        // downloads but is in a format the app cannot import.
        return request.target.startsWith("/missing") ? httpAnswer(404, {}) : httpAnswer(200, "<html></html>");
    });
    struct Case {
        QString path;
        QString language;
        QByteArray message;
    };
    // None of the expected messages contains any part of the SECRET path. Under --lang ru the
    // outer wrapper is translated while the inner "Connection error" text stays English.
    const Case cases[] = {
        {u"/missing/SECRET"_s, u"en"_s,
         "Failed to load subscription: Connection error: Failed to load config: HTTP 404\n"},
        {u"/missing/SECRET"_s, u"ru"_s,
         "Ошибка загрузки подписки: Connection error: Failed to load config: HTTP 404\n"},
        {u"/page"_s, u"en"_s,
         "The server returned the subscription as HTML – the app can't read this format. See Settings → Logs for "
         "details.\n"},
        {u"/page"_s, u"ru"_s,
         "Сервер вернул подписку как HTML – такой формат приложение не читает. Подробности в «Настройки → Логи».\n"},
    };
    for (const auto& c : cases) {
        const auto run = runNorvctl({u"fetch"_s, u"--lang"_s, c.language, server.url(c.path).toString()});
        // A failed fetch or import exits with 1 and prints nothing on standard output.
        EXPECT_EQ(run.code, 1);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_EQ(QString::fromUtf8(run.err), QString::fromUtf8(c.message));
    }
}

TEST_F(FetchCommandTest, UsageErrors)
{
    // The cases are a missing URL, two URLs, an unsupported language, --lang with no value and an
    // unknown option.
    const QStringList cases[] = {
        {u"fetch"_s},
        {u"fetch"_s, u"https://a.example"_s, u"https://b.example"_s},
        {u"fetch"_s, u"https://a.example"_s, u"--lang"_s, u"de"_s},
        {u"fetch"_s, u"https://a.example"_s, u"--lang"_s},
        {u"fetch"_s, u"--verbose"_s},
    };
    for (const auto& args : cases) {
        const auto run = runNorvctl(args);
        // Each of them must exit with 2, and the joined arguments name the failing case in the
        // report. Standard error is not checked here.
        EXPECT_EQ(run.code, 2) << args.join(u' ').toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
}
