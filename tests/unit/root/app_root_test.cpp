/*
 * Mounts the application root over a temporary global store, in English, with a VPN service that
 * never connects, and drives it through incoming links, timed subscription refreshes and update
 * checks. Every notice the root posts is recorded and then dismissed straight away, so later
 * notices can be asserted on without waiting. HTTP traffic goes to a local scripted server.
 * TearDown destroys the root before the store and notice host it depends on are detached.
 */
#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>
#include <QTemporaryDir>
#include <QTimer>

#include "app.h"
#include "app_links.h"
#include "features/subscriptions/subscription_repository.h"
#include "l10n/l10n.h"
#include "scripted_http_server.h"
#include "storage/kv_store.h"
#include "test_support.h"
#include "theme/notice_center.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using norv::App;
using testsupport::runTask;
using testsupport::ScriptedHttpServer;
using testsupport::waitUntil;

namespace {

// Reports a stopped tunnel and never starts one.
class IdleVpnService : public norv::VpnService {
public:
    void attach() override {}
};

// The fragment after # becomes the profile name, so importing this key posts the notice "Added:
// Berlin".
const QString kVlessBerlin = u"vless://0b5e5f39-3a5f-4f3b-9c1a-6b0b2c6f1e11@203.0.113.7:443?security=tls#Berlin"_s;

// The root over a temporary store, an idle VPN service, a desktop account
// link that opens nothing and, unless a test gives one, this edition's
// update controller. Notices are recorded.
class AppRootTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The store is installed as the global instance before the root is built, because
        // repositories created inside the root take the global store.
        norv::KvStore::setInstance(norv::KvStore::open(storeDir.path() + u"/norv_store.json"_s, {}));
        // English is fixed so that the exact notice texts below match.
        norv::L10n::instance().setLanguage(norv::AppLanguage::en);
        norv::NoticeCenter::instance()->attachHost();
        noticeWatch = QObject::connect(norv::NoticeCenter::instance(), &norv::NoticeCenter::currentChanged, [this]() {
            if (const QString text = norv::NoticeCenter::instance()->current(); !text.isEmpty()) {
                notices << text;
                // The next notice need not wait its turn on screen.
                QTimer::singleShot(0, norv::NoticeCenter::instance(), &norv::NoticeCenter::dismiss);
            }
        });
    }

    void TearDown() override
    {
        // The root is destroyed first, while the store and notice host it may still touch are in
        // place.
        app.reset();
        QObject::disconnect(noticeWatch);
        norv::NoticeCenter::instance()->detachHost();
        norv::KvStore::setInstance(nullptr);
    }

    App::Options options()
    {
        App::Options o;
        o.makeAppState = [this]() {
            norv::AppState::Options stateOptions;
            stateOptions.service = &service;
            return std::make_unique<norv::AppState>(stateOptions);
        };
        o.makeAccount = [](norv::AccountAppState& state) {
            auto account = norv::AccountController::Options::desktop();
            account.opener = [](const QUrl&) { return true; };
            return std::make_unique<norv::AccountController>(state, account);
        };
        o.webConnectHost = u"connect.example.com"_s;
        return o;
    }

    void mount(App::Options o) { app = std::make_unique<App>(std::move(o)); }

    QTemporaryDir storeDir;
    IdleVpnService service;
    std::unique_ptr<App> app;
    QStringList notices;
    QMetaObject::Connection noticeWatch;
};

} // namespace

// Sign-in links do not create a profile; they only explain, in a notice, how to add a key.
TEST_F(AppRootTest, LinksImportKeysOrExplainSignIn)
{
    mount(options());
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(kVlessBerlin));

    runTask(app->handleUri(QUrl(u"norv://signin?url="_s + encoded)));
    EXPECT_EQ(app->appState()->profileCount(), 0);
    ASSERT_TRUE(waitUntil([&]() { return !notices.isEmpty(); }));
    EXPECT_EQ(notices.last(), u"Sign-in isn't available here – add a key with a link from the console"_s);

    // Each of these is ignored: import with no url, import with an empty url, a connect-host https
    // link, and a scheme the root does not accept.
    for (const char* ignored : {"norv://import", "norv://import?url=", "https://connect.example.com/to",
                                "otherclient://import?url=vless%3A%2F%2Fx%40h%3A1"})
        runTask(app->handleUri(QUrl(QString::fromLatin1(ignored))));
    EXPECT_EQ(app->appState()->profileCount(), 0);

    // The same import under this scheme is accepted and adds exactly one profile.
    runTask(app->handleUri(QUrl(u"tandravpn://import?url="_s + encoded)));
    EXPECT_EQ(app->appState()->profileCount(), 1);
    ASSERT_TRUE(waitUntil([&]() { return notices.contains(u"Added: Berlin"_s); }));
}

TEST_F(AppRootTest, TheLaunchLinkIsImportedAtMount)
{
    QTemporaryDir socketDir;
    // The list stands in for the launch arguments; its second entry is a link, which mount imports
    // as if the program had been opened through it.
    toolkit::AppLinks links(
        {u"norv-vpn"_s, u"norv://import?url="_s + QString::fromLatin1(QUrl::toPercentEncoding(kVlessBerlin))},
        socketDir.path() + u"/links.sock"_s);
    App::Options o = options();
    o.appLinks = &links;
    mount(std::move(o));
    EXPECT_TRUE(waitUntil([&]() { return app->appState()->profileCount() == 1; }));

    // Later links arrive through the same source.
    Q_EMIT links.linkReceived(QUrl(u"norv://signin"_s));
    // The sign-in link adds a second notice after the import's notice.
    EXPECT_TRUE(waitUntil([&]() { return notices.size() >= 2; }));
    // The app holds on to the links, which end with this test: it goes first.
    app.reset();
}

TEST_F(AppRootTest, DueSubscriptionsRefreshOnTheTimerUntilUnmounted)
{
    ScriptedHttpServer server;
    // Every reply is 500, so no refresh succeeds and the subscription stays due on each pass.
    server.setHandler([](const ScriptedHttpServer::Request&) { return ScriptedHttpServer::Reply{500}; });
    const QString url = server.base() + u"/sub"_s;
    // Never refreshed successfully: due on every pass.
    norv::SubscriptionRepository(norv::KvStore::instance())
        .upsert({norv::Subscription::idForUrl(url), url, {}, QDateTime::currentDateTime(), std::nullopt, std::nullopt});

    App::Options o = options();
    o.refreshInterval = 100ms;
    mount(std::move(o));
    // Three requests at a 100 ms interval show that the timer repeats, not that one refresh was
    // made at mount.
    ASSERT_TRUE(waitUntil([&]() { return server.requests().size() >= 3; }));
    app->unmount();
    const auto afterUnmount = server.requests().size();
    // Waits 400 ms, about four intervals, so a timer that was still running would add several
    // requests.
    runTask([]() -> QCoro::Task<void> {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(400);
        co_await timer;
    }());
    // At most the pass that was under way when the root went.
    EXPECT_LE(server.requests().size(), afterUnmount + 1);
}

// A prompt for an optional update is shown once, and later checks prompt again only for a
// mandatory one.
TEST_F(AppRootTest, AfterOnePromptAResumePromptsAgainOnlyForAMandatoryUpdate)
{
    ScriptedHttpServer server;
    bool mandatory = false;
    server.setHandler([&](const ScriptedHttpServer::Request&) {
        const nlohmann::ordered_json body{
            {"latest", "9.9.9"}, {"updateAvailable", true}, {"mandatory", mandatory}, {"notes", ""}};
        return ScriptedHttpServer::Reply::json(200, QByteArray::fromStdString(body.dump()));
    });
    // Checks closer together than the controller's interval are skipped.
    QDateTime now = QDateTime::currentDateTime();
    App::Options o = options();
    o.makeUpdates =
        [&server,
         &now](norv::UpdateController::StopVpn stopVpn) -> QCoro::Task<std::unique_ptr<norv::UpdateController>> {
        auto platform = norv::UpdateController::Platform::desktop(stopVpn);
        platform.endpointBase = server.base();
        platform.launch = [](const QUrl&) { return true; };
        platform.now = [&now]() { return now; };
        co_return std::make_unique<norv::UpdateController>(norv::UpdateChannel::site, platform);
    };
    mount(std::move(o));
    int prompts = 0;
    // Each prompt is closed on the next event-loop turn, as a user dismissing the sheet would, so
    // the next prompt is not blocked by an open sheet.
    QObject::connect(app.get(), &App::updateSheetRequested, app.get(), [&]() {
        ++prompts;
        QTimer::singleShot(0, app.get(), [&]() { app->updateSheetClosed(); });
    });
    // The first check's prompt waits until the sheet host reports ready.
    app->setProperty("sheetHostReady", true);

    ASSERT_TRUE(waitUntil([&]() { return prompts == 1; }));
    now = now.addDays(1);
    runTask(app->checkUpdates());
    EXPECT_EQ(prompts, 1);

    mandatory = true;
    now = now.addDays(1);
    runTask(app->checkUpdates());
    EXPECT_EQ(prompts, 2);
}
