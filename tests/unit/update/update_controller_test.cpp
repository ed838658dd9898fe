/*
 * Drives UpdateController end to end against loopback fakes. A scripted HTTP server plays the
 * update endpoint and the download files, a plugin-side method channel answers from a table and
 * records each call, and fake platform hooks stand for stopping the VPN, exiting, launching URLs,
 * starting installers and reading the clock. check() asks the endpoint, at most every 12 hours
 * unless forced or after a failure, and keeps the offer. update() then, depending on the channel,
 * opens a page, asks the store, or downloads into the updates folder, verifies the SHA-256 digest
 * and installs. Phase, progress, error and the log buffer are inspected after each step.
 */
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "features/update/update_controller.h"
#include "features/update/update_scope.h"
#include "l10n/l10n.h"
#include "method_channel.h"
#include "scripted_http_server.h"
#include "storage/kv_store.h"
#include "test_support.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using norv::AppLanguage;
using norv::L10n;
using norv::UpdateChannel;
using norv::UpdateController;
using norv::UpdatePhase;
using testsupport::runTask;
using testsupport::ScriptedHttpServer;
using Reply = ScriptedHttpServer::Reply;
using Request = ScriptedHttpServer::Request;

namespace {

// Lowercase hex digest, the form that offers carry by default.
QByteArray sha256(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Returns the log buffer's messages as std::string so that gmock matchers can compare them with
// string literals.
std::vector<std::string> logLines()
{
    std::vector<std::string> lines;
    for (const auto& entry : norv::vpnLogBuffer().entries())
        lines.push_back(entry.message.toStdString());
    return lines;
}

// A controller wired to loopback fakes: the update endpoint and download
// server, a handler of the update channel on a private messenger pair, a
// clock, and recorders for the launcher, the process starter, the VPN stop
// and the exit.
class UpdateTest : public ::testing::Test {
protected:
    // Each test gets its own store file, English UI text, an empty log and a fresh messenger pair,
    // so earlier tests leave nothing behind.
    void SetUp() override
    {
        norv::KvStore::setInstance(norv::KvStore::open(storeDir.path() + u"/norv_store.json"_s, {}));
        L10n::instance().setLanguage(AppLanguage::en);
        norv::vpnLogBuffer().clear();
        toolkit::BinaryMessenger::connectPair(appSide, pluginSide);
        // The handler records every method name, keeps the path passed to install, and answers
        // from answers, or reports the method as not implemented when it has no entry.
        toolkit::MethodChannel(QString::fromLatin1(UpdateController::kChannelName), &pluginSide)
            .setMethodCallHandler([this](const toolkit::MethodCall& call, toolkit::MethodResult result) {
                calls.push_back(call.method);
                if (call.method == "install")
                    installedPath = QString::fromStdString(
                        *call.arguments.get<toolkit::EncodableMap>()->find("path")->get<std::string>());
                const auto answer = answers.find(call.method);
                if (answer == answers.end())
                    result.notImplemented();
                else
                    result.success(answer->second);
            });
        server.setHandler([this](const Request& request) { return handle(request); });
    }

    // The store is closed so the next test opens its own file.
    void TearDown() override { norv::KvStore::setInstance(nullptr); }

    // Every controller made here shares the fixture's fakes, so events, launched and calls
    // accumulate across all controllers within one test.
    std::unique_ptr<UpdateController> make(UpdateChannel channel)
    {
        UpdateController::Platform platform;
        platform.stopVpn = [this]() -> QCoro::Task<void> {
            events.push_back("stopVpn");
            co_return;
        };
        platform.temporaryDirectory = [this] { return tempDir.path(); };
        platform.exit = [this] { events.push_back("exit"); };
        platform.launch = [this](const QUrl& url) {
            launched.push_back(url.toString());
            return true;
        };
        // Reports whether the started file has the expected installer's digest, so tests can tell
        // a verified start from any other.
        platform.startDetached = [this](const QString& program) {
            QFile file(program);
            file.open(QIODevice::ReadOnly);
            events.push_back(sha256(file.readAll()) == installerDigest ? "start verified" : "start unverified");
            return startSucceeds;
        };
        platform.now = [this] { return now; };
        platform.messenger = &appSide;
        platform.endpointBase = server.base();
        platform.webSiteBase = u"https://site.test"_s;
        // Short timeouts let the tests that wait on a stalled server finish quickly.
        platform.timeouts = {2s, 300ms};
        return std::make_unique<UpdateController>(channel, std::move(platform));
    }

    // Routes the endpoint path to the current offer and other known paths to files; anything else
    // gets 404.
    Reply handle(const Request& request)
    {
        if (request.path() == "/api/app/update")
            return endpoint;
        if (const auto found = files.find(request.path()); found != files.end())
            return found->second;
        return Reply{404};
    }

    struct Offer {
        QString latest = u"2.0"_s;
        bool mandatory = false;
        // With a name the offer carries a download.
        std::optional<QString> name{};
        // The installer's own digest unless given.
        std::optional<QByteArray> digest{};
        QString fallback{};
        qint64 size = 0;
    };

    // Makes the endpoint offer a version.
    void offer(const Offer& o)
    {
        // Builds a minimal valid offer in which updateAvailable is always true and only latest and
        // mandatory vary.
        nlohmann::ordered_json body{{"latest", o.latest.toStdString()},
                                    {"updateAvailable", true},
                                    {"mandatory", o.mandatory},
                                    {"notes", "fixes"},
                                    {"releaseUrl", "https://site.test/release"}};
        if (o.name) {
            nlohmann::ordered_json download{{"url", (server.base() + u"/main.bin"_s).toStdString()},
                                            {"name", o.name->toStdString()},
                                            {"size", o.size},
                                            {"sha256", o.digest.value_or(installerDigest).toStdString()}};
            // Without a fallback path the download has no fallbackUrl key at all.
            if (!o.fallback.isEmpty())
                download["fallbackUrl"] = (server.base() + o.fallback).toStdString();
            body["download"] = download;
        }
        endpoint = Reply::json(200, QByteArray::fromStdString(body.dump()));
    }

    int requestsTo(const QByteArray& path) const
    {
        return int(std::count_if(server.requests().begin(), server.requests().end(),
                                 [&](const Request& r) { return r.path() == path; }));
    }

    QString updatesDir() const { return tempDir.path() + u"/updates"_s; }

    QTemporaryDir storeDir;
    QTemporaryDir tempDir;
    toolkit::BinaryMessenger appSide;
    toolkit::BinaryMessenger pluginSide;
    std::map<std::string, toolkit::EncodableValue> answers;
    std::vector<std::string> calls;
    QString installedPath;
    ScriptedHttpServer server;
    // Until offer() is called, the endpoint reports that no update is available.
    Reply endpoint = Reply::json(200, R"({"latest":"1.5.1","updateAvailable":false})");
    std::map<QByteArray, Reply> files;
    // 3000 + 9 = 3009 bytes, which is larger than the 1000- and 750-byte chunks the streaming
    // tests cut it into.
    const QByteArray installer = QByteArray(3000, 'x') + "installer";
    const QByteArray installerDigest = sha256(installer);
    std::vector<std::string> events;
    std::vector<QString> launched;
    bool startSucceeds = true;
    // A fixed clock that tests move forward to cross the check interval.
    QDateTime now = QDateTime(QDate(2026, 5, 1), QTime(12, 0));
};

} // namespace

TEST_F(UpdateTest, ChecksAtMostTwiceADayUnlessForcedOrFailed)
{
    auto updates = make(UpdateChannel::windows);
    // An HTTP 500 fails the check and records no check time, so the next check goes out at once.
    endpoint = Reply{500};
    runTask(updates->check());
    EXPECT_TRUE(updates->checkFailed());
    EXPECT_THAT(logLines(), testing::ElementsAre("ℹ Проверка обновлений не удалась: Exception: HTTP 500"));

    // A failure does not hold the next check back.
    offer({});
    runTask(updates->check());
    ASSERT_EQ(requestsTo("/api/app/update"), 2);
    // The query carries the platform for the channel and the running version.
    EXPECT_EQ(server.requests().back().target, "/api/app/update?platform=windows&version=1.5.1");
    EXPECT_FALSE(updates->checkFailed());
    EXPECT_EQ(updates->phase(), UpdatePhase::idle);
    EXPECT_EQ(updates->lastCheckAt(), now);

    // 11 h 59 min after the check is still inside the interval, and one more minute reaches 12 h,
    // so the next check goes out.
    now = now.addSecs(11 * 3600 + 59 * 60);
    runTask(updates->check());
    EXPECT_EQ(requestsTo("/api/app/update"), 2);
    now = now.addSecs(60);
    runTask(updates->check());
    EXPECT_EQ(requestsTo("/api/app/update"), 3);

    // A forced check that fails keeps the earlier answer and its time.
    endpoint = Reply{503};
    // A forced check goes out even within the interval.
    runTask(updates->check(true));
    EXPECT_EQ(requestsTo("/api/app/update"), 4);
    EXPECT_TRUE(updates->checkFailed());
    ASSERT_TRUE(updates->info().has_value());
    EXPECT_EQ(updates->info()->latest, u"2.0"_s);
    EXPECT_EQ(updates->lastCheckAt(), now);
}

TEST_F(UpdateTest, AnswersOfTheWrongShapeFailTheCheck)
{
    // Each body breaks the expected shape: a non-string latest, a non-string minVersion, a
    // download with only a name, an array instead of an object, or text that is not JSON.
    const std::vector<QByteArray> bodies{
        R"({"latest":2})",
        R"({"latest":"2.0","minVersion":1})",
        R"({"latest":"2.0","download":{"name":"a.exe"}})",
        R"(["not an object"])",
        "not json",
    };
    for (const QByteArray& body : bodies) {
        SCOPED_TRACE(body.toStdString());
        auto updates = make(UpdateChannel::site);
        endpoint = Reply::json(200, body);
        runTask(updates->check());
        EXPECT_TRUE(updates->checkFailed());
        EXPECT_FALSE(updates->info().has_value());
        EXPECT_FALSE(updates->lastCheckAt().has_value());
        EXPECT_EQ(updates->phase(), UpdatePhase::idle);
    }
}

TEST_F(UpdateTest, ReadsTheAnswerLeniently)
{
    auto updates = make(UpdateChannel::site);
    // Here the wrong types are read as defaults instead of failing the check: a null latest
    // becomes empty, the string "true" and the number 1 do not count as true, and a download that
    // is not an object is ignored.
    endpoint = Reply::json(200, R"({"latest":null,"updateAvailable":"true","mandatory":1,"notes":"n",
        "download":"elsewhere","minVersion":"1.0","extra":[1]})");
    runTask(updates->check());
    ASSERT_TRUE(updates->info().has_value());
    EXPECT_EQ(updates->info()->latest, u""_s);
    EXPECT_FALSE(updates->info()->updateAvailable);
    EXPECT_FALSE(updates->info()->mandatory);
    EXPECT_EQ(updates->info()->notes, u"n"_s);
    EXPECT_FALSE(updates->info()->download.has_value());

    endpoint = Reply::json(200, R"({"download":{"url":"u","name":"n.apk","size":12.7}})");
    runTask(updates->check(true));
    ASSERT_TRUE(updates->info()->download.has_value());
    // A fractional size is truncated, so 12.7 becomes 12.
    EXPECT_EQ(updates->info()->download->size, 12);
    EXPECT_FALSE(updates->info()->download->fallbackUrl.has_value());
    EXPECT_FALSE(updates->info()->download->sha256.has_value());
}

TEST_F(UpdateTest, ChannelNoneNeverChecksOrUpdates)
{
    // With channel none, even a forced check and a mandatory offer cause no request, call or
    // launch.
    auto updates = make(UpdateChannel::none);
    offer({.mandatory = true});
    runTask(updates->check(true));
    runTask(updates->update());
    EXPECT_TRUE(server.requests().empty());
    EXPECT_FALSE(updates->available());
    EXPECT_FALSE(updates->shouldPrompt());
    EXPECT_EQ(updates->phase(), UpdatePhase::idle);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(launched.empty());
}

TEST_F(UpdateTest, PromptsUntilTheOfferedVersionIsDismissed)
{
    struct Case {
        const char* name;
        UpdateChannel channel;
        bool mandatory;
        std::optional<QString> dismissed;
        bool prompt;
    };
    // The store channel prompts only for mandatory offers; on play, a dismissal stored as "play"
    // silences the prompt while "2.0" does not; and mandatory overrides any dismissal.
    const std::vector<Case> cases{
        {"nothing dismissed", UpdateChannel::site, false, std::nullopt, true},
        {"this version dismissed", UpdateChannel::site, false, u"2.0"_s, false},
        {"an older version dismissed", UpdateChannel::windows, false, u"1.9"_s, true},
        {"mandatory wins over dismissal", UpdateChannel::desktopLink, true, u"2.0"_s, true},
        {"store without mandatory", UpdateChannel::store, false, std::nullopt, false},
        {"store with mandatory", UpdateChannel::store, true, u"2.0"_s, true},
        {"play dismissed", UpdateChannel::play, false, u"play"_s, false},
        {"play not dismissed", UpdateChannel::play, false, u"2.0"_s, true},
    };
    // The play channel learns availability from playCheck on the plugin rather than from the
    // offer.
    answers["playCheck"] = toolkit::EncodableMap{{"available", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& store = norv::KvStore::instance();
        if (c.dismissed)
            store.setString(u"update_dismissed"_s, *c.dismissed);
        else
            store.remove(u"update_dismissed"_s);
        auto updates = make(c.channel);
        offer({.mandatory = c.mandatory});
        runTask(updates->check());
        ASSERT_FALSE(updates->checkFailed());
        EXPECT_EQ(updates->shouldPrompt(), c.prompt);
    }
}

TEST_F(UpdateTest, DismissalSilencesOnlyTheReportedVersion)
{
    auto updates = make(UpdateChannel::site);
    offer({});
    runTask(updates->check());
    EXPECT_TRUE(updates->shouldPrompt());
    // dismiss stores the offered version under update_dismissed.
    updates->dismiss();
    EXPECT_EQ(norv::KvStore::instance().getString(u"update_dismissed"_s), u"2.0"_s);
    EXPECT_FALSE(updates->shouldPrompt());

    // A version newer than the dismissed one prompts again.
    offer({.latest = u"2.1"_s});
    runTask(updates->check(true));
    EXPECT_TRUE(updates->shouldPrompt());

    // Without an open store nothing is remembered, and the offer stays.
    norv::KvStore::setInstance(nullptr);
    updates->dismiss();
    EXPECT_TRUE(updates->shouldPrompt());
}

TEST_F(UpdateTest, PlayChannelAsksTheStore)
{
    answers["playCheck"] = toolkit::EncodableMap{{"available", true}};
    answers["playUpdate"] = toolkit::EncodableValue();
    answers["openStore"] = true;
    auto updates = make(UpdateChannel::play);
    runTask(updates->check());
    EXPECT_EQ(server.requests().back().target, "/api/app/update?platform=android&version=1.5.1");
    EXPECT_TRUE(updates->playAvailable());
    EXPECT_TRUE(updates->available());

    runTask(updates->update());
    EXPECT_THAT(calls, testing::ElementsAre("playCheck", "playUpdate", "openStore"));
    EXPECT_FALSE(updates->busy());
    EXPECT_FALSE(updates->error().has_value());
}

TEST_F(UpdateTest, WithoutAHandlerTheChannelFailsAsMissing)
{
    // An empty handler replaces the one installed in SetUp, so every call fails as missing.
    toolkit::MethodChannel(QString::fromLatin1(UpdateController::kChannelName), &pluginSide).setMethodCallHandler({});
    auto updates = make(UpdateChannel::site);
    offer({.name = u"norv.apk"_s});
    runTask(updates->check());
    runTask(updates->update());
    EXPECT_EQ(updates->phase(), UpdatePhase::failed);
    // On the site channel with a download, the first call is canInstall, and the text of its
    // MissingPluginException becomes the error.
    EXPECT_EQ(updates->error(), u"No implementation found for method canInstall on channel com.norvvpn.app/update"_s);
    EXPECT_THAT(logLines(), testing::Contains(testing::StartsWith("✗ Обновление не удалось: No implementation")));
}

TEST_F(UpdateTest, SitePackageInstallsOnlyWithPermission)
{
    files["/main.bin"] = Reply{200, installer};
    auto updates = make(UpdateChannel::site);
    offer({.name = u"norv.apk"_s});
    runTask(updates->check());

    // Without permission, update asks to open the install settings and stops before downloading
    // anything.
    answers["canInstall"] = false;
    answers["openInstallSettings"] = toolkit::EncodableValue(); // null counts as opened
    runTask(updates->update());
    EXPECT_EQ(updates->phase(), UpdatePhase::needsPermission);
    EXPECT_TRUE(updates->settingsOpened());
    EXPECT_FALSE(updates->busy());
    EXPECT_EQ(requestsTo("/main.bin"), 0);

    // Still not allowed: nothing happens on return.
    runTask(updates->resumeAfterPermission());
    EXPECT_EQ(updates->phase(), UpdatePhase::needsPermission);

    answers["canInstall"] = true;
    answers["install"] = toolkit::EncodableValue();
    runTask(updates->resumeAfterPermission());
    EXPECT_EQ(updates->phase(), UpdatePhase::installing);
    EXPECT_EQ(installedPath, updatesDir() + u"/norv.apk"_s);
    // canInstall is asked once by update and once by the first resume, and the resume that goes on
    // to install asks twice before calling install.
    EXPECT_THAT(calls, testing::ElementsAre("canInstall", "openInstallSettings", "canInstall", "canInstall",
                                            "canInstall", "install"));
    QFile file(installedPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), installer);
    // No .part file remains beside the installed package.
    EXPECT_FALSE(QFile::exists(installedPath + u".part"_s));
}

TEST_F(UpdateTest, WithoutADownloadOpensTheReleasePage)
{
    auto updates = make(UpdateChannel::site);
    // With nothing fetched yet, the site's install page is opened; after a check whose offer has
    // no download, the release page is opened instead.
    runTask(updates->update()); // nothing fetched yet: the install page
    offer({});
    runTask(updates->check());
    runTask(updates->update());
    EXPECT_THAT(launched, testing::ElementsAre(u"https://site.test/install"_s, u"https://site.test/release"_s));
    EXPECT_EQ(updates->phase(), UpdatePhase::idle);

    auto desktop = make(UpdateChannel::desktopLink);
    runTask(desktop->check());
    runTask(desktop->update());
    EXPECT_EQ(launched.back(), u"https://site.test/release"_s);
}

TEST_F(UpdateTest, WindowsInstallerStartsOnlyAfterItsDigestMatched)
{
    // No declared size and no content length: progress stays 0 until the end.
    files["/main.bin"] = Reply{200, {}, {}, false, {{0ms, installer.left(1000)}, {50ms, installer.mid(1000)}}, false};
    auto updates = make(UpdateChannel::windows);
    offer({.name = u"NorvSetup.exe"_s});
    runTask(updates->check());

    std::vector<std::optional<double>> progress;
    QObject::connect(updates.get(), &UpdateController::changed, [&] { progress.push_back(updates->progress()); });
    runTask(updates->update());

    EXPECT_EQ(updates->phase(), UpdatePhase::installing);
    // The installer starts only after verification, and the VPN is stopped before the app exits.
    EXPECT_THAT(events, testing::ElementsAre("start verified", "stopVpn", "exit"));
    EXPECT_EQ(updates->progress(), 1.0);
    // Every change except the last two reports no progress or 0, because without a size there is
    // nothing to divide by until the download ends.
    for (size_t i = 0; i + 2 < progress.size(); ++i)
        EXPECT_TRUE(!progress[i] || *progress[i] == 0.0) << i;
    // The saved installer is made executable before it is started.
    EXPECT_TRUE(QFileInfo(updatesDir() + u"/NorvSetup.exe"_s).isExecutable());
}

TEST_F(UpdateTest, ProgressMovesInSteps)
{
    // A declared size wins over the content length; four quarters give four steps.
    files["/main.bin"] = Reply{200,
                               {},
                               {},
                               false,
                               {{0ms, installer.left(750)},
                                {30ms, installer.mid(750, 750)},
                                {30ms, installer.mid(1500, 750)},
                                {30ms, installer.mid(2250)}}};
    auto updates = make(UpdateChannel::windows);
    offer({.name = u"NorvSetup.exe"_s, .size = 3000});
    runTask(updates->check());

    std::vector<double> progress;
    QObject::connect(updates.get(), &UpdateController::changed, [&] {
        if (updates->progress() && (progress.empty() || progress.back() != *updates->progress()))
            progress.push_back(*updates->progress());
    });
    runTask(updates->update());
    // Each chunk of 750 out of 3000 bytes adds one step of 0.25, starting from 0.
    EXPECT_THAT(progress, testing::ElementsAre(0.0, 0.25, 0.5, 0.75, 1.0));
}

TEST_F(UpdateTest, FallsBackAfterATimeOutAndReportsTheFallbacksStatus)
{
    // The main URL stalls until the timeout, the fallback answers 404, and the fallback's status
    // is the one that gets reported.
    files["/main.bin"] = Reply{200, {}, {}, true};
    files["/mirror.bin"] = Reply{404};
    auto updates = make(UpdateChannel::windows);
    offer({.name = u"NorvSetup.exe"_s, .fallback = u"/mirror.bin"_s});
    runTask(updates->check());

    // The error text follows the UI language, so update runs once in each language.
    for (const auto& [language, message] :
         {std::pair{AppLanguage::en, u"download: HTTP 404"_s}, std::pair{AppLanguage::ru, u"скачивание: HTTP 404"_s}}) {
        L10n::instance().setLanguage(language);
        runTask(updates->update());
        EXPECT_EQ(updates->phase(), UpdatePhase::failed);
        EXPECT_EQ(updates->error(), message);
        EXPECT_FALSE(updates->progress().has_value());
    }
    // The log names the host that failed before the fallback is tried.
    EXPECT_THAT(logLines(),
                testing::Contains(testing::StartsWith(
                    (u"✗ Обновление: http://127.0.0.1 не отдал файл, пробуем запасной: "_s).toStdString())));
    EXPECT_TRUE(events.empty());
    // A failed download leaves nothing in the updates folder.
    EXPECT_TRUE(QDir(updatesDir()).isEmpty());
}

TEST_F(UpdateTest, BothAddressesTimingOutMeansNoConnection)
{
    files["/main.bin"] = Reply{200, {}, {}, true};
    // The second one answers, then goes quiet in the middle of the body.
    files["/mirror.bin"] = Reply{200, {}, {}, false, {{0ms, "abc"}}, false, true};
    auto updates = make(UpdateChannel::windows);
    offer({.name = u"NorvSetup.exe"_s, .fallback = u"/mirror.bin"_s});
    runTask(updates->check());
    runTask(updates->update());
    // When neither address completes, the error asks the user to check the connection instead of
    // naming a status.
    EXPECT_EQ(updates->error(),
              u"can't reach the update server – check your internet connection and tap “Update” again"_s);
    // The fallback is tried once, with no retry.
    EXPECT_EQ(requestsTo("/mirror.bin"), 1);
    EXPECT_TRUE(QDir(updatesDir()).isEmpty());
}

TEST_F(UpdateTest, ReusesAGoodFileAndReplacesABadOne)
{
    QDir().mkpath(updatesDir());
    const QString target = updatesDir() + u"/NorvSetup.exe"_s;
    QFile good(target);
    ASSERT_TRUE(good.open(QIODevice::WriteOnly));
    good.write(installer);
    good.close();
    auto updates = make(UpdateChannel::windows);
    // An uppercase digest still matches, so the existing file is reused without any download.
    offer({.name = u"NorvSetup.exe"_s, .digest = installerDigest.toUpper()});
    runTask(updates->check());
    runTask(updates->update());
    EXPECT_EQ(requestsTo("/main.bin"), 0);
    EXPECT_THAT(events, testing::ElementsAre("start verified", "stopVpn", "exit"));

    // A stale file with another digest is downloaded again.
    events.clear();
    ASSERT_TRUE(good.open(QIODevice::WriteOnly | QIODevice::Truncate));
    good.write("old");
    good.close();
    files["/main.bin"] = Reply{200, installer};
    runTask(updates->update());
    EXPECT_EQ(requestsTo("/main.bin"), 1);
    EXPECT_THAT(events, testing::ElementsAre("start verified", "stopVpn", "exit"));
}

TEST_F(UpdateTest, AFileThatDoesNotMatchIsNeverStarted)
{
    files["/main.bin"] = Reply{200, "tampered"};
    // A wrong digest and an empty one both fail, so an empty digest does not skip verification.
    for (const auto& [name, digest] : {std::pair{"bad digest", std::optional<QByteArray>(sha256("other"))},
                                       std::pair{"no digest", std::optional<QByteArray>("")}}) {
        SCOPED_TRACE(name);
        auto updates = make(UpdateChannel::windows);
        offer({.name = u"NorvSetup.exe"_s, .digest = digest});
        runTask(updates->check());
        runTask(updates->update());
        EXPECT_EQ(updates->phase(), UpdatePhase::failed);
        EXPECT_EQ(updates->error(), u"the file was corrupted while downloading – please try again"_s);
        EXPECT_TRUE(events.empty());
        EXPECT_TRUE(QDir(updatesDir()).isEmpty());
    }
}

TEST_F(UpdateTest, RefusesFileNamesThatAreNotPlainNames)
{
    files["/main.bin"] = Reply{200, installer};
    // Empty names, dot entries and names containing either kind of slash are refused before any
    // request is made.
    for (const QString& name : {u""_s, u"."_s, u".."_s, u"../evil.exe"_s, u"sub/setup.exe"_s, u"..\\setup.exe"_s}) {
        SCOPED_TRACE(name.toStdString());
        auto updates = make(UpdateChannel::windows);
        offer({.name = name});
        runTask(updates->check());
        runTask(updates->update());
        EXPECT_EQ(updates->phase(), UpdatePhase::failed);
        EXPECT_EQ(updates->error(), u"the update's file name can't be used"_s);
    }
    EXPECT_EQ(requestsTo("/main.bin"), 0);
    EXPECT_TRUE(events.empty());
}

TEST_F(UpdateTest, AnInstallerThatDoesNotStartKeepsTheAppRunning)
{
    files["/main.bin"] = Reply{200, installer};
    startSucceeds = false;
    auto updates = make(UpdateChannel::windows);
    offer({.name = u"NorvSetup.exe"_s});
    runTask(updates->check());
    runTask(updates->update());
    EXPECT_EQ(updates->phase(), UpdatePhase::failed);
    // A failed start is followed by no stopVpn and no exit, so the app and the VPN keep running.
    EXPECT_EQ(updates->error(), u"Exception: couldn't start the installer"_s);
    EXPECT_THAT(events, testing::ElementsAre("start verified"));
}

TEST_F(UpdateTest, ScreensSeeNoControllerUntilItExists)
{
    norv::UpdateScope scope;
    QQuickItem sheet(&scope);
    // A child item of the scope sees no controller until one is set.
    EXPECT_EQ(norv::UpdateScope::maybeOf(&sheet), nullptr);
    QSignalSpy changed(&scope, &norv::UpdateScope::changed);
    auto updates = make(UpdateChannel::site);
    scope.setController(updates.get());
    EXPECT_EQ(norv::UpdateScope::maybeOf(&sheet), updates.get());
    updates->dismiss();
    // Two changes: one from setController and one from the controller's own change on dismiss.
    EXPECT_EQ(changed.count(), 2);
    updates.reset();
    // Destroying the controller clears it from the scope without any call to setController.
    EXPECT_EQ(norv::UpdateScope::maybeOf(&sheet), nullptr);
}
