/*
 * Tests the controller that mirrors a signed-in account's subscriptions into the app. A scripted
 * loopback server answers the keys, locations, web-ticket and change-location requests from
 * fixture fields, and FakeAppState records imports and removals in place of the application. An
 * injected clock, browser opener and keyring eraser let tests control time and observe side
 * effects. The cases cover planSync on its own, then sync throttling and concurrency, sign-out on
 * a 401, location calls, console links with one-time tickets, the opener's retry, and how screens
 * reach the controller through an AccountScope, including calls made the way QML makes them.
 */
#include <QCoro/QCoroTimer>
#include <QJSEngine>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "features/account/account_controller.h"
#include "features/account/account_scope.h"
#include "features/account/account_sync.h"
#include "features/account/account_web.h"
#include "features/subscriptions/subscription.h"
#include "l10n/l10n.h"
#include "scripted_http_server.h"
#include "storage/kv_store.h"
#include "test_support.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using norv::AccountController;
using norv::AccountKey;
using norv::AccountUnauthorized;
using norv::Subscription;
using testing::ElementsAre;
using testsupport::runTask;
using testsupport::ScriptedHttpServer;
using Reply = ScriptedHttpServer::Reply;
using Request = ScriptedHttpServer::Request;

namespace norv {

// The only way to a token in this edition.
class AccountControllerTestAccess {
public:
    // Assigns the controller's private token field. The fixture's signIn() goes through here.
    static void setToken(AccountController& account, QString token) { account.m_token = std::move(token); }
};

} // namespace norv

namespace {

// One letter gives one distinct subscription URL, so the tables below can name subscriptions by
// letter.
QString url(char letter)
{
    return u"https://sub.test/"_s + QChar::fromLatin1(letter);
}

QString id(char letter)
{
    // The id the app derives from the URL of the same letter, so url('A') and id('A') always
    // belong together.
    return Subscription::idForUrl(url(letter));
}

// An AccountKey with only id, URL and active set, which is all planSync looks at here.
AccountKey key(qint64 keyId, char letter, bool active = true)
{
    AccountKey key;
    key.id = keyId;
    key.subscriptionUrl = url(letter);
    key.active = active;
    return key;
}

// Builds the service's items body in the order given. ordered_json keeps member order, so the JSON
// text is predictable.
QByteArray keysBody(const std::vector<std::tuple<int, char, bool>>& keys)
{
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    for (const auto& [keyId, letter, active] : keys)
        items.push_back({{"id", keyId}, {"subscriptionUrl", url(letter).toStdString()}, {"active", active}});
    return QByteArray::fromStdString(nlohmann::ordered_json{{"items", items}}.dump());
}

// Messages from the shared VPN log, which SetUp clears. The controller writes its lines there in
// Russian, even though the tests set the UI language to English.
std::vector<std::string> logLines()
{
    std::vector<std::string> lines;
    for (const auto& entry : norv::vpnLogBuffer().entries())
        lines.push_back(entry.message.toStdString());
    return lines;
}

// The application state as the account link sees it.
class FakeAppState : public norv::AccountAppState {
public:
    QStringList subscriptionIds() const override { return ids; }
    bool hasSelection() const override { return selected; }

    // Records the call, then suspends for a millisecond so the controller really awaits it. URLs
    // listed in `refused` are turned down; any other URL gets its id prepended.
    QCoro::Task<ImportOutcome> importSubscription(QString url, bool makeActive) override
    {
        imports.push_back({url, makeActive});
        co_await QCoro::sleepFor(1ms);
        if (refused.contains(url))
            co_return ImportOutcome{false, u"no servers"_s};
        ids.prepend(Subscription::idForUrl(url));
        // Selection only ever turns on, so only the first import made active changes what
        // hasSelection() reports.
        selected = selected || makeActive;
        co_return ImportOutcome{true, u"added"_s};
    }

    QCoro::Task<void> removeSubscription(QString id) override
    {
        // Suspends before updating, like importSubscription, and records removals in call order.
        co_await QCoro::sleepFor(1ms);
        removed.append(id);
        ids.removeAll(id);
    }

    QStringList ids;
    bool selected = false;
    QStringList refused;
    std::vector<std::pair<QString, bool>> imports;
    QStringList removed;
};

class AccountControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The store, language and log are reset before the controller is built. Every request is
        // routed by path to the fixture's reply fields.
        norv::KvStore::setInstance(norv::KvStore::open(dir.path() + u"/norv_store.json"_s, {}));
        norv::L10n::instance().setLanguage(norv::AppLanguage::en);
        norv::vpnLogBuffer().clear();
        server.setHandler([this](const Request& request) { return handle(request); });
        account = std::make_unique<AccountController>(appState, options());
    }

    void TearDown() override
    {
        // The controller is destroyed while the store instance is still set; the store is cleared
        // afterwards.
        account.reset();
        norv::KvStore::setInstance(nullptr);
    }

    AccountController::Options options()
    {
        AccountController::Options options;
        options.apiBase = server.base() + u"/api"_s;
        options.requestTimeout = 2s;
        options.consoleBase = u"https://console.test"_s;
        // Records each URL. While openerThrows is positive it counts down and throws; otherwise it
        // returns openerAnswers as the opener's result.
        options.opener = [this](const QUrl& url) {
            opened.push_back(url.toString());
            if (openerThrows > 0) {
                --openerThrows;
                throw std::runtime_error("no browser");
            }
            return openerAnswers;
        };
        // Records the entry and suspends, then throws when keyringFails is set. The revocation
        // test shows that such a failure does not stop sign-out.
        options.eraseSecret = [this](QString entry) -> QCoro::Task<void> {
            erased.append(entry);
            co_await QCoro::sleepFor(1ms);
            if (keyringFails)
                throw std::runtime_error("no keyring");
        };
        // The controller reads time only through this, so tests move `now` to cross the one-minute
        // sync limit.
        options.now = [this] { return now; };
        return options;
    }

    Reply handle(const Request& request)
    {
        // The exact keys path is tested before the keys/ prefix, so the list request never
        // receives changeReply. Locations reuse keysReply's status, so a 401 there behaves like
        // one on keys.
        if (request.path() == "/api/app/keys")
            return keysReply;
        if (request.path() == "/api/app/web-ticket")
            return ticketReply;
        if (request.path().startsWith("/api/app/keys/"))
            return changeReply;
        if (request.path() == "/api/app/locations")
            return Reply::json(keysReply.status, R"({"items":[{"key":"de"}]})");
        return Reply{404};
    }

    int requestsTo(const QByteArray& path) const
    {
        // Exact path matches only, so change-location calls under /api/app/keys/ do not count as
        // key list requests.
        return int(std::count_if(server.requests().begin(), server.requests().end(),
                                 [&](const Request& r) { return r.path() == path; }));
    }

    void signIn() { norv::AccountControllerTestAccess::setToken(*account, u"tok"_s); }

    // Serves these keys and runs one sync. It is forced by default so the one-minute limit cannot
    // skip it.
    void syncWith(const std::vector<std::tuple<int, char, bool>>& keys, bool force = true)
    {
        keysReply = Reply::json(200, keysBody(keys));
        runTask(account->sync(force));
    }

    std::optional<QString> stored(const char* key) const
    {
        return norv::KvStore::instance().getString(QString::fromLatin1(key));
    }

    QTemporaryDir dir;
    ScriptedHttpServer server;
    FakeAppState appState;
    std::unique_ptr<AccountController> account;
    Reply keysReply = Reply::json(200, R"({"items":[]})");
    Reply ticketReply = Reply::json(200, R"({"url":"https://console.test/t/once"})");
    Reply changeReply = Reply::json(200, "{}");
    std::vector<QString> opened;
    bool openerAnswers = true;
    int openerThrows = 0;
    QStringList erased;
    bool keyringFails = false;
    // A fixed starting instant that tests move forward in seconds.
    QDateTime now = QDateTime(QDate(2026, 5, 1), QTime(12, 0));

    // An item two levels below a scope holding the controller, signed in with
    // key 42 for subscription A; tickets fail, so console pages open plain.
    struct ScreenTree {
        explicit ScreenTree(AccountControllerTest& test)
        {
            // signIn must come first: a sync without a token sends no request and would leave key
            // 42 unknown.
            test.signIn();
            test.syncWith({{42, 'A', true}});
            test.ticketReply = Reply{500};
            scope.setController(test.account.get());
            item.setParentItem(&page); // no object parent: found through the item tree
        }
        norv::AccountScope scope;
        QQuickItem page{&scope};
        QQuickItem item;
    };
};

} // namespace

TEST(PlanSync, MirrorsActiveKeysAndLeavesHandAddedSubscriptionsAlone)
{
    struct Case {
        const char* name;
        QSet<QString> existing;
        QList<AccountKey> keys;
        QStringList known;
        norv::SyncPlan plan;
    };
    // Each case lists the ids present in the app, the fetched keys and the ids known before, and
    // expects the URLs to import, the ids to remove and the new known set. Only active keys are
    // imported. Only known ids missing from the account are removed. An id in the app that was
    // never known stays untouched and is not adopted. Two keys of one subscription import its URL
    // twice.
    const std::vector<Case> cases{
        {"new key added, vanished key removed",
         {id('A'), id('B')},
         {key(1, 'B'), key(2, 'C')},
         {id('A'), id('B')},
         {{url('C')}, {id('A')}, {id('B'), id('C')}}},
        {"inactive key is not imported", {}, {key(1, 'C', false)}, {}, {{}, {}, {}}},
        {"inactive key that is known stays known", {id('C')}, {key(1, 'C', false)}, {id('C')}, {{}, {}, {id('C')}}},
        {"hand-added subscription is neither imported nor adopted", {id('D')}, {key(1, 'D')}, {}, {{}, {}, {}}},
        {"known but deleted by hand is imported again", {}, {key(1, 'B')}, {id('B')}, {{url('B')}, {}, {id('B')}}},
        {"two keys of one subscription", {}, {key(1, 'E'), key(2, 'E')}, {}, {{url('E'), url('E')}, {}, {id('E')}}},
        {"no keys left", {id('A'), id('D')}, {}, {id('A')}, {{}, {id('A')}, {}}},
    };
    // Each SyncPlan field is compared separately, so a failure names the field that differs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const norv::SyncPlan plan = norv::planSync(c.existing, c.keys, c.known);
        EXPECT_EQ(plan.toAdd, c.plan.toAdd);
        EXPECT_EQ(plan.toRemove, c.plan.toRemove);
        EXPECT_EQ(plan.known, c.plan.known);
    }
}

TEST_F(AccountControllerTest, SyncImportsAndRemovesTheAccountsSubscriptions)
{
    signIn();
    appState.ids = {id('D')}; // added by hand, also in the account
    // D is in the account but was added by hand, so it is neither imported nor adopted. A is
    // imported as active because nothing was selected yet, and B follows as inactive because A's
    // import turned on the selection.
    syncWith({{1, 'A', true}, {2, 'B', true}, {3, 'D', true}});
    EXPECT_EQ(appState.imports, (std::vector<std::pair<QString, bool>>{{url('A'), true}, {url('B'), false}}));
    EXPECT_EQ(account->knownSubscriptionIds(), (QStringList{id('A'), id('B')}));

    // Second sync: A has vanished and is removed, C is new, and inactive F is fetched but not
    // imported. Hand-added D stays in the app.
    syncWith({{2, 'B', true}, {4, 'C', true}, {5, 'F', false}});
    EXPECT_EQ(appState.imports.back(), std::pair(url('C'), false));
    EXPECT_EQ(appState.removed, QStringList{id('A')});
    EXPECT_EQ(account->knownSubscriptionIds(), (QStringList{id('B'), id('C')}));
    EXPECT_TRUE(appState.ids.contains(id('D')));
    EXPECT_FALSE(account->isFromAccount(id('D')));
    EXPECT_TRUE(account->isFromAccount(id('C')));

    // Every fetched key is remembered, inactive ones too.
    EXPECT_EQ(account->keyIdFor(id('F')), 5);
    EXPECT_EQ(account->keyForSubscription(id('C'))->id, 4);
    EXPECT_FALSE(account->keyIdFor(id('A')).has_value());
    EXPECT_EQ(account->keys().size(), 3);
    // lastSyncAt holds the injected clock's value.
    EXPECT_EQ(account->lastSyncAt(), now);
    EXPECT_FALSE(account->syncing());
    // Both maps persist as JSON. The known ids are kept in order, and the key map holds every
    // fetched key, inactive F included.
    EXPECT_EQ(stored("account_subscription_ids"), u"[\"%1\",\"%2\"]"_s.arg(id('B'), id('C')));
    EXPECT_EQ(stored("account_key_by_subscription"), u"{\"%1\":2,\"%2\":4,\"%3\":5}"_s.arg(id('B'), id('C'), id('F')));
    // One summary line per sync, giving the key count, then the added and removed counts.
    EXPECT_THAT(logLines(), ElementsAre("ℹ Аккаунт: ключей 3, добавлено 2, убрано 0",
                                        "ℹ Аккаунт: ключей 3, добавлено 1, убрано 1"));
}

TEST_F(AccountControllerTest, LaterKeyWinsForTheSameSubscription)
{
    signIn();
    // Both keys point at A, and the map keeps the later one even though it is inactive.
    syncWith({{1, 'A', true}, {2, 'A', false}});
    EXPECT_EQ(account->keyIdFor(id('A')), 2);
    EXPECT_EQ(stored("account_key_by_subscription"), u"{\"%1\":2}"_s.arg(id('A')));
}

TEST_F(AccountControllerTest, SyncRunsOncePerMinuteUnlessForced)
{
    runTask(account->sync(true)); // no token: nothing at all
    EXPECT_EQ(requestsTo("/api/app/keys"), 0);

    signIn();
    // The first unforced sync sends a request. Thirty seconds later an unforced one is skipped,
    // while a forced one still goes out.
    syncWith({}, false);
    now = now.addSecs(30);
    syncWith({}, false);
    EXPECT_EQ(requestsTo("/api/app/keys"), 1);
    syncWith({}, true);
    EXPECT_EQ(requestsTo("/api/app/keys"), 2);
    now = now.addSecs(60);
    // After another full minute, an unforced sync goes out again.
    syncWith({}, false);
    EXPECT_EQ(requestsTo("/api/app/keys"), 3);

    // A failed sync does not hold the next one back.
    keysReply = Reply{500};
    now = now.addSecs(60);
    runTask(account->sync());
    now = now.addSecs(1);
    // Two failing syncs one second apart both send requests, so a failure starts no one-minute
    // wait.
    runTask(account->sync());
    EXPECT_EQ(requestsTo("/api/app/keys"), 5);
    EXPECT_THAT(logLines(), testing::Contains("✗ Аккаунт: синхронизация не удалась: Couldn't load keys (500)"));
    EXPECT_FALSE(account->syncing());
}

TEST_F(AccountControllerTest, ASecondSyncWhileOneRunsReturnsAtOnce)
{
    signIn();
    keysReply = Reply::json(200, keysBody({{1, 'A', true}}));
    // The body arrives after 100 ms, which keeps the first sync in flight while the second one
    // starts.
    keysReply.parts = {{100ms, keysReply.body}};
    bool first = false;
    // The coroutine is invoked at once, and `first` records when its sync completes.
    auto running = [](AccountController* account, bool* done) -> QCoro::Task<void> {
        co_await account->sync(true);
        *done = true;
    }(account.get(), &first);
    ASSERT_TRUE(testsupport::waitUntil([&] { return account->syncing(); }));
    // The second sync returns while the first is still waiting and sends no request of its own.
    runTask(account->sync(true));
    EXPECT_FALSE(first);
    ASSERT_TRUE(testsupport::waitUntil([&] { return first; }));
    EXPECT_EQ(requestsTo("/api/app/keys"), 1);
}

TEST_F(AccountControllerTest, RefusedImportsAreLogged)
{
    signIn();
    // A is refused by the app. The refusal is logged before the summary, and the summary still
    // counts A as added.
    appState.refused = {url('A')};
    syncWith({{1, 'A', true}, {2, 'B', true}});
    EXPECT_THAT(logLines(), ElementsAre("✗ Аккаунт: подписка не добавилась – no servers",
                                        "ℹ Аккаунт: ключей 2, добавлено 2, убрано 0"));
    // The plan counted it; it stays known, and the next sync tries again.
    EXPECT_TRUE(account->isFromAccount(id('A')));
    // Because A stayed known but is absent from the app, the plan imports it again.
    syncWith({{1, 'A', true}, {2, 'B', true}});
    EXPECT_EQ(appState.imports.back().first, url('A'));
}

TEST_F(AccountControllerTest, RevokedDeviceSignsOutAndRemovesTheAccountsSubscriptions)
{
    signIn();
    norv::KvStore::instance().setString(u"account_user_name"_s, u"someone"_s);
    appState.ids = {id('D')};
    syncWith({{1, 'A', true}, {2, 'B', true}});
    // A 401 counts as revocation even when the body is not JSON.
    keysReply = Reply::json(401, "not even json");
    keyringFails = true; // ignored
    QSignalSpy changed(account.get(), &AccountController::changed);
    runTask(account->sync(true));

    // One sync does the whole sign-out. It removes only the account's subscriptions, clears the
    // keys, known ids, last sync time and stored user name, and erases the keyring token.
    EXPECT_EQ(appState.removed, (QStringList{id('A'), id('B')}));
    EXPECT_EQ(appState.ids, QStringList{id('D')});
    EXPECT_FALSE(account->signedIn());
    EXPECT_TRUE(account->knownSubscriptionIds().isEmpty());
    EXPECT_TRUE(account->keys().isEmpty());
    EXPECT_FALSE(account->lastSyncAt().has_value());
    EXPECT_FALSE(account->keyIdFor(id('A')).has_value());
    EXPECT_EQ(stored("account_subscription_ids"), u"[]"_s);
    EXPECT_EQ(stored("account_key_by_subscription"), u"{}"_s);
    EXPECT_FALSE(stored("account_user_name").has_value());
    EXPECT_EQ(erased, QStringList{u"account_token"_s});
    // At least two notifications, without fixing the exact number.
    EXPECT_GE(changed.count(), 2);
    EXPECT_FALSE(account->syncing());
    EXPECT_EQ(logLines().back(), "ℹ Аккаунт: устройство отозвано, выходим");

    // Signed out, the sync sends nothing, so the count stays at two.
    runTask(account->sync(true));
    EXPECT_EQ(requestsTo("/api/app/keys"), 2);
}

TEST_F(AccountControllerTest, LocationCallsNeedAToken)
{
    EXPECT_THROW(runTask(account->locations()), AccountUnauthorized);
    EXPECT_THROW(runTask(account->changeLocation(1, u"de"_s)), AccountUnauthorized);
    // Both calls fail before any request is sent.
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(erased.isEmpty()); // no sign-out without a token

    signIn();
    // Locations come from the handler's fixed one-item list.
    EXPECT_EQ(runTask(account->locations()).value(0).key, u"de"_s);
}

TEST_F(AccountControllerTest, ChangingTheLocationSyncsAtOnce)
{
    signIn();
    syncWith({{42, 'A', true}});
    runTask(account->changeLocation(42, u"nl"_s));
    EXPECT_EQ(requestsTo("/api/app/keys/42/location"), 1);
    EXPECT_EQ(requestsTo("/api/app/keys"), 2); // forced, despite the minute

    // A refusal passes the service's message through unchanged, triggers no sync and keeps the
    // session.
    changeReply = Reply::json(409, R"({"message":"Busy"})");
    try {
        runTask(account->changeLocation(42, u"nl"_s));
        FAIL() << "expected the service's message";
    } catch (const norv::AccountApiError& e) {
        EXPECT_EQ(e.message(), u"Busy"_s);
    }
    EXPECT_EQ(requestsTo("/api/app/keys"), 2);
    EXPECT_TRUE(account->signedIn());

    // A 401 from the change signs out and removes the account's subscription, just as one from
    // sync does.
    changeReply = Reply{401};
    EXPECT_THROW(runTask(account->changeLocation(42, u"nl"_s)), AccountUnauthorized);
    EXPECT_FALSE(account->signedIn());
    EXPECT_EQ(appState.removed, QStringList{id('A')});
}

TEST_F(AccountControllerTest, RenewPathNamesTheKnownKey)
{
    signIn();
    syncWith({{42, 'A', true}});
    // The renew path names a key only for a subscription with a known key. An unknown
    // subscription, or none, gets the plain keys page.
    EXPECT_EQ(account->renewPath(id('A')), u"/keys?renew=42"_s);
    EXPECT_EQ(account->renewPath(id('Z')), u"/keys"_s);
    EXPECT_EQ(account->renewPath(std::nullopt), u"/keys"_s);
}

TEST_F(AccountControllerTest, ConsoleOpensSignedInWhenItCanAndPlainOtherwise)
{
    // Signed out, the given path opens on the console base without asking for a ticket.
    runTask(account->openConsole(u"/keys?create=1"_s));
    EXPECT_THAT(opened, ElementsAre(u"https://console.test/keys?create=1"_s));
    EXPECT_TRUE(server.requests().empty());

    signIn();
    // Signed in, the one-time ticket URL from the service is opened instead, requested for the
    // default /keys path.
    runTask(account->openConsole());
    EXPECT_EQ(opened.back(), u"https://console.test/t/once"_s);
    EXPECT_EQ(server.requests().back().body, R"({"path":"/keys"})");

    // A url that does not parse, a url with a scheme other than a web one, or no url at all each
    // fall back to the plain page. The failure is logged and the session is kept.
    for (const QByteArray& body : {QByteArray(R"({"url":"not a url at all::"})"),
                                   QByteArray(R"({"url":"file:///etc/passwd"})"), QByteArray(R"({"nothing":1})")}) {
        SCOPED_TRACE(body.toStdString());
        norv::vpnLogBuffer().clear();
        ticketReply = Reply::json(200, body);
        runTask(account->openConsole(u"/keys?renew=7"_s));
        EXPECT_EQ(opened.back(), u"https://console.test/keys?renew=7"_s);
        EXPECT_THAT(logLines(), ElementsAre(testing::StartsWith("✗ Аккаунт: ссылка в кабинет не получена: ")));
        EXPECT_TRUE(account->signedIn());
    }

    // A 401 on the ticket opens the plain page and also signs out.
    ticketReply = Reply{401};
    runTask(account->openConsole());
    EXPECT_EQ(opened.back(), u"https://console.test/keys"_s);
    EXPECT_FALSE(account->signedIn());
}

TEST_F(AccountControllerTest, AskingTheBrowserTwiceAtMost)
{
    // An opener that returns false is asked exactly twice, and no error follows.
    openerAnswers = false;
    runTask(account->openConsole());
    EXPECT_EQ(opened.size(), 2u);

    opened.clear();
    openerAnswers = true;
    // One throw is followed by a second attempt that succeeds.
    openerThrows = 1;
    runTask(account->openConsole());
    EXPECT_EQ(opened.size(), 2u);

    opened.clear();
    // Two throws mean both attempts fail, and a runtime_error reaches the caller.
    openerThrows = 2;
    EXPECT_THROW(runTask(account->openConsole()), std::runtime_error);
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(AccountControllerTest, ScreensFindTheControllerThroughTheScope)
{
    ScreenTree tree(*this);
    QQuickItem& page = tree.page;
    QQuickItem& button = tree.item;

    // Each helper starts from an item and finds the controller through the AccountScope above it.
    // Renewal names key 42 for A and falls back to the plain page without a subscription.
    runTask(norv::buyKey(&button));
    runTask(norv::openAccount(&page));
    Subscription subscription;
    subscription.id = id('A');
    runTask(norv::renewSubscription(&button, &subscription));
    runTask(norv::renewSubscription(&button, nullptr));
    EXPECT_THAT(opened, ElementsAre(u"https://console.test/keys?create=1"_s, u"https://console.test/keys"_s,
                                    u"https://console.test/keys?renew=42"_s, u"https://console.test/keys"_s));

    // Screens below follow the controller's notifications.
    QSignalSpy changed(&tree.scope, &norv::AccountScope::changed);
    // The scope relays the controller's change notifications to screens below it.
    runTask(account->sync(true));
    EXPECT_GE(changed.count(), 2);

    QQuickItem outside;
    try {
        // An item with no scope above it makes of() throw a logic_error with exactly this text.
        norv::AccountScope::of(&outside);
        FAIL() << "expected no scope";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "AccountScope not found in widget tree.");
    }
}

TEST_F(AccountControllerTest, ScreensRenewFromQmlWithOrWithoutASubscription)
{
    ScreenTree tree(*this);
    QQuickItem& line = tree.item;
    // Wrapping the item in the JS engine would otherwise hand its ownership to JavaScript, because
    // it has no QObject parent, only a parent item.
    QQmlEngine::setObjectOwnership(&line, QQmlEngine::CppOwnership);

    // Called the way QML calls it, so that JavaScript's empty values arrive as they would.
    QJSEngine engine;
    // Fetches renewSubscription from the AccountWeb object, so calls go through the meta-object
    // system as they would from QML.
    QJSValue renew = engine.newQObject(norv::AccountWeb::create(nullptr, &engine)).property(u"renewSubscription"_s);
    const QJSValue context = engine.newQObject(&line);
    const struct {
        const char* name;
        QJSValueList arguments;
        QString opened;
    } cases[] = {
        {"known key", {context, QJSValue(id('A'))}, u"https://console.test/keys?renew=42"_s},
        {"unknown key", {context, QJSValue(id('Z'))}, u"https://console.test/keys"_s},
        {"empty id", {context, QJSValue(QString())}, u"https://console.test/keys"_s},
        {"null", {context, QJSValue(QJSValue::NullValue)}, u"https://console.test/keys"_s},
        {"undefined", {context, QJSValue(QJSValue::UndefinedValue)}, u"https://console.test/keys"_s},
        {"left out", {context}, u"https://console.test/keys"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        // The URL may be recorded after the call returns, so the test waits for the opener before
        // checking.
        const QJSValue result = renew.call(c.arguments);
        ASSERT_FALSE(result.isError()) << result.toString().toStdString();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !opened.empty(); }));
        EXPECT_THAT(opened, ElementsAre(c.opened));
    }
}

TEST(AccountKeyring, DeletingWithoutAKeyringDoesNotHang)
{
    // Uses the desktop options' own keyring eraser. The test only requires it to finish without
    // throwing within the eight-second limit given to runTask, whether or not a keyring is
    // present.
    const auto erase = AccountController::Options::desktop().eraseSecret;
    EXPECT_NO_THROW(runTask(erase(u"account_token"_s), 8s));
}
