/*
 * Exercises AppState's server library against the fixture's store, fake VPN service, served HTTP
 * replies and adjustable clock: importing keys and subscriptions, refreshing and removing them,
 * and what each does to the selection, the stored data and the tunnel. Tests build the state with
 * makeState, seed or inspect the KvStore directly, and drive each coroutine to completion with
 * runTask, so every expectation reads the state after the operation has finished. Table-driven
 * tests call useFreshStore for each case, so no case inherits another's stored data. WriteCounter
 * watches the store's folder with inotify and counts files renamed into it, which lets tests
 * assert that an operation wrote exactly once or not at all.
 */
#include "app_state_fixture.h"

#include <functional>
#include <sys/inotify.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "features/profiles/profile_factory.h"
#include "features/profiles/profile_repository.h"
#include "features/subscriptions/subscription_repository.h"

using namespace norv;
using namespace testsupport;
using namespace Qt::StringLiterals;

namespace {

using AppStateLibraryTest = AppStateFixture;

// `count` distinct server links, one a line.
QByteArray manyLinks(qsizetype count)
{
    QByteArray links;
    // Hosts a0.example, a1.example and so on keep the links distinct; each line ends in '\n', so
    // count 3 gives three full lines.
    for (qsizetype i = 0; i < count; ++i)
        links += vlessLink(u"a%1.example"_s.arg(i), u"N"_s).toUtf8() + '\n';
    return links;
}

TEST_F(AppStateLibraryTest, ConstructionNeedsAnOpenStore)
{
    // With no open store installed, the AppState constructor throws a std::logic_error carrying
    // the message checked below.
    KvStore::setInstance(nullptr);
    AppState::Options options;
    options.service = &vpn;
    try {
        AppState state(options);
        // Reached only if the constructor returned normally.
        FAIL() << "constructed without a store";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "KvStore.init() не вызван");
    }
}

TEST_F(AppStateLibraryTest, StartUpReadsStoredSettingsAndFallsBackOnBadRouting)
{
    store().setBool(u"auto_select"_s, true);
    // Unparseable routing text must not stop start-up: routing falls back to the defaults while
    // auto_select is still read, and the bad text stays stored untouched.
    store().setString(u"routing_settings"_s, u"{not json"_s);
    AppState& state = makeState();
    EXPECT_TRUE(state.autoSelect());
    EXPECT_EQ(state.routing(), RoutingSettings::defaults());
    EXPECT_EQ(state.status(), ConnectionStatus::disconnected);
    EXPECT_EQ(store().getString(u"routing_settings"_s), u"{not json"_s) << "loading writes nothing";
}

TEST_F(AppStateLibraryTest, StartUpLinksLegacyProfilesOfOneUrlToOneSubscription)
{
    const QString legacyUrl = u"https://sub.example/legacy"_s;
    {
        // Seeds two profiles that carry only a subscription URL and no subscription record, plus
        // one standalone profile, as stored data in the older layout.
        ProfileRepository seed(store());
        QList<Profile> profiles = ProfileFactory::fromAllKeys(vlessLink(u"a.example"_s, u"A"_s) + u'\n'
                                                              + vlessLink(u"b.example"_s, u"B"_s));
        for (Profile& profile : profiles)
            profile.subscriptionUrl = legacyUrl;
        profiles.append(ProfileFactory::fromAllKeys(vlessLink(u"c.example"_s, u"Standalone"_s)));
        seed.replaceAll(profiles);
        // Selects B, the second profile, so the test can check that linking the profiles keeps the
        // selection.
        seed.setActiveId(profiles[1].id);
    }
    AppState& state = makeState();

    // The migration must create the record under the id derived from the URL, stamped with the
    // current clock as addedAt.
    const QString id = Subscription::idForUrl(legacyUrl);
    ASSERT_EQ(state.subscriptions().size(), 1);
    EXPECT_EQ(state.subscriptions().first().id, id);
    EXPECT_EQ(state.subscriptions().first().url, legacyUrl);
    EXPECT_EQ(state.subscriptions().first().addedAt, clock);
    EXPECT_EQ(state.profilesOf(id).size(), 2);
    ASSERT_EQ(state.standaloneProfiles().size(), 1);
    EXPECT_EQ(state.standaloneProfiles().first().name, u"Standalone"_s);
    ASSERT_TRUE(state.selected());
    EXPECT_EQ(state.selected()->host, u"b.example"_s) << "the selection survives the migration";
    EXPECT_TRUE(logHas(u"Миграция: 2 профилей привязаны к подпискам"_s));

    // A second start finds nothing left to migrate.
    vpnLogBuffer().clear();
    // Starting again over the same store must find every profile already linked, so no migration
    // line is logged.
    makeState();
    EXPECT_FALSE(logHas(u"Миграция"_s));
}

TEST_F(AppStateLibraryTest, ImportKeyReportsEachOutcome)
{
    struct Case {
        QString text;
        bool success;
        QString message;
    };
    // Covers the four outcomes in turn: text of no known format, a vless link without a host, one
    // key, and two keys in one paste, whose message gives the count.
    const QList<Case> cases{
        {u"hello there"_s, false, u"Unsupported key format."_s},
        {u"vless://no-host-here"_s, false, u"Couldn't recognize the key."_s},
        {vlessLink(u"a.example"_s, u"Alpha"_s), true, u"Added: Alpha"_s},
        {vlessLink(u"b.example"_s, u"B"_s) + u'\n' + vlessLink(u"c.example"_s, u"C"_s), true, u"Servers added: 2"_s},
    };
    AppState& state = makeState();
    for (const Case& c : cases) {
        const ImportResult result = runTask(state.importKey(c.text));
        EXPECT_EQ(result, (ImportResult{c.success, c.message})) << c.text.toStdString();
    }
    // Each new profile went to the front: the last import's first link ends up second.
    QStringList hosts;
    for (const Profile& profile : state.profiles())
        hosts.append(profile.host);
    EXPECT_EQ(hosts, (QStringList{u"c.example"_s, u"b.example"_s, u"a.example"_s}));
    // The last import selects its first link, b.example, even though c.example sits ahead of it in
    // the list, and the stored active id follows.
    EXPECT_EQ(state.selected()->host, u"b.example"_s);
    EXPECT_EQ(store().getString(u"active_profile_id"_s), state.selected()->id);

    // Switching the locale changes the messages only; a key imported under it still succeeds.
    L10n::instance().overrideLocale(u"ru"_s);
    EXPECT_EQ(runTask(state.importKey(vlessLink(u"d.example"_s, u"Дельта"_s))).message, u"Добавлен: Дельта"_s);
    EXPECT_EQ(runTask(state.importKey(u"???"_s)).message, u"Неподдерживаемый формат ключа."_s);
}

// Counts the times a file named `name` is renamed into `directory`: each is
// one store write landing.
class WriteCounter {
public:
    // inotify_init1 and inotify_add_watch return -1 on failure; the counter then never reads an
    // event, and landed() reports zero.
    WriteCounter(const QString& directory, QString name) : m_name(std::move(name))
    {
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // IN_MOVED_TO fires when a file is renamed into the folder, which is how a write that
        // replaces the store file by rename becomes visible.
        inotify_add_watch(m_fd, QFile::encodeName(directory).constData(), IN_MOVED_TO);
    }
    ~WriteCounter() { ::close(m_fd); }

    // Returns the running total since construction, not the events since the last call; callers
    // subtract an earlier reading to get the writes of one operation.
    int landed()
    {
        // Aligned for inotify_event so the reinterpret_cast below reads each event header at a
        // correct address.
        alignas(inotify_event) char buffer[64 * 1024];
        // The descriptor is non-blocking, so read returns -1 once the queue is empty and the loop
        // ends instead of waiting.
        for (ssize_t size; (size = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + size;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                // Events with len 0 carry no name; only renames of the watched file name count, so
                // other files in the folder are ignored.
                if (event->len > 0 && QString::fromLocal8Bit(event->name) == m_name)
                    ++m_count;
                // Each event occupies its header plus len name bytes; stepping by both reaches the
                // next event in the same buffer.
                at += sizeof(inotify_event) + event->len;
            }
        }
        return m_count;
    }

private:
    QString m_name;
    int m_fd = -1;
    int m_count = 0;
};

// Each operation of the library reaches the store as one write, so that a
// crash leaves the state before it or after it, never half of it.
TEST_F(AppStateLibraryTest, EachOperationIsOneWrite)
{
    AppState& state = makeState();
    // Created after makeState, so writes made while starting up are not counted.
    WriteCounter writes(dir.path(), u"norv_store.json"_s);
    QStringList keys;
    for (int i = 0; i < 50; ++i)
        keys << vlessLink(u"k%1.example"_s.arg(i), u"K"_s);
    const QString subscription = serve(u"/sub"_s,
                                       {vlessLink(u"a.example"_s, u"A"_s), vlessLink(u"b.example"_s, u"B"_s)});
    // Runs in order against one subscription: it is added, refreshed with a third server, chosen
    // for automatic selection, then removed.
    const std::vector<std::pair<const char*, std::function<void()>>> operations{
        {"pasting 50 keys", [&] { runTask(state.importKey(keys.join(u'\n'))); }},
        {"a new subscription", [&] { runTask(state.importSubscription(subscription)); }},
        {"its refresh with a server more",
         [&] {
             // Moves the clock two days so the refresh has a new time to store.
             clock = clock.addDays(2);
             serve(u"/sub"_s, {vlessLink(u"a.example"_s, u"A"_s), vlessLink(u"b.example"_s, u"B"_s),
                               vlessLink(u"c.example"_s, u"C"_s)});
             runTask(state.refreshSubscription(Subscription::idForUrl(subscription)));
         }},
        {"choosing automatically", [&] { runTask(state.selectAuto(Subscription::idForUrl(subscription))); }},
        {"removing it", [&] { runTask(state.removeSubscription(Subscription::idForUrl(subscription))); }},
    };
    // Takes the baseline reading; each operation must then add exactly one landed rename.
    int before = writes.landed();
    for (const auto& [name, operation] : operations) {
        operation();
        EXPECT_EQ(writes.landed() - before, 1) << name;
        before = writes.landed();
    }
    // Only the 50 pasted keys remain once the subscription and its servers are removed.
    EXPECT_EQ(state.profiles().size(), 50);
}

// A refresh that brings the same servers and the same details leaves the
// store file as it was (with 50,000 servers it is tens of megabytes); its
// time is shown at once and saved with the next change.
TEST_F(AppStateLibraryTest, RefreshThatFindsNothingNewWritesNothing)
{
    const QStringList links{vlessLink(u"a.example"_s, u"A"_s), vlessLink(u"b.example"_s, u"B"_s)};
    struct Case {
        const char* what;
        // When set, runs after the import and before the counted refresh.
        std::function<void(const QString& id)> before; // runs ahead of the refresh
        QStringList servedLinks;
        QString servedTitle;
        bool written;
    };
    const QList<Case> cases{
        {"the same servers and details", {}, links, u"Norv"_s, false},
        {"a server renamed", {}, {links[0], vlessLink(u"b.example"_s, u"Bravo"_s)}, u"Norv"_s, true},
        {"the servers in another order", {}, {links[1], links[0]}, u"Norv"_s, true},
        {"a new title", {}, links, u"Renamed"_s, true},
        {"an error to clear",
         [&](const QString& id) {
             // Reaches the state through `state->` rather than the loop's local reference, which
             // is declared after this table; the failing 503 refresh leaves a lastError that the
             // counted refresh must clear.
             served[u"/sub"_s].status = 503;
             runTask(state->refreshSubscription(id));
         },
         links, u"Norv"_s, true},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty store of its own, so the file name and the counts below
        // belong to this case only.
        useFreshStore(c.what);
        AppState& state = makeState();
        const QString id = Subscription::idForUrl(serve(u"/sub"_s, links));
        ASSERT_TRUE(runTask(state.importSubscription(url(u"/sub"_s))).success) << c.what;
        if (c.before)
            c.before(id);
        // Counts renames of the file named after the case, the store file this case's fresh store
        // is checked under.
        WriteCounter writes(dir.path(), QString::fromLatin1(c.what) + u".json"_s);
        const QDateTime modified = QFileInfo(store().file()).lastModified();
        // Two days on, the refresh has a new lastUpdatedAt, which only a change may carry to disk.
        clock = clock.addDays(2);
        serve(u"/sub"_s, c.servedLinks, c.servedTitle);

        runTask(state.refreshSubscription(id));

        EXPECT_EQ(writes.landed(), c.written ? 1 : 0) << c.what;
        // Without a write the store file keeps its modification time as well.
        if (!c.written)
            EXPECT_EQ(QFileInfo(store().file()).lastModified(), modified) << c.what;
        // The refresh time and the cleared error show in memory at once, whether or not anything
        // was written.
        EXPECT_EQ(state.subscriptions().first().lastUpdatedAt, clock) << c.what;
        EXPECT_EQ(state.subscriptions().first().lastError, std::nullopt) << c.what;
        // The stored time equals the new clock only in the cases that wrote.
        EXPECT_EQ(SubscriptionRepository(store()).getAll().first().lastUpdatedAt == clock, c.written)
            << c.what << ": saved only with a change";
        if (!c.written) {
            // Importing an unrelated subscription without making it active writes the subscription
            // list, and that write must carry the refresh time held back above.
            importServers(u"/other"_s, {u"c.example"_s}, false);
            EXPECT_EQ(SubscriptionRepository(store()).byId(id)->lastUpdatedAt, clock)
                << c.what << ": the list's next save takes the time along";
        }
    }
}

// A disk that cannot take the write fails the import with its own message;
// the store file and the state stay as they were, with nothing left behind.
TEST_F(AppStateLibraryTest, AnImportTheDiskCannotTakeFailsAndChangesNothing)
{
    AppState& state = makeState();
    runTask(state.importKey(vlessLink(u"a.example"_s, u"A"_s)));
    QFile file(store().file());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Keeps the exact bytes of the store so every failed attempt can be compared against them.
    const QByteArray before = file.readAll();
    file.close();
    const QString subscription = serve(u"/sub"_s, {vlessLink(u"b.example"_s, u"B"_s)});
    for (const auto& [language, message] : {std::pair{u"en"_s, u"Not enough disk space to save"_s},
                                            std::pair{u"ru"_s, u"Недостаточно места на диске для сохранения"_s}}) {
        L10n::instance().overrideLocale(language);
        // Lets a write grow the file by at most 16 bytes over its current size, which the attempts
        // below need to exceed for the write to fail.
        testsupport::FileSizeLimit full(quint64(before.size()) + 16);
        // Both a plain key and a subscription URL go through importKey and must fail with the
        // locale's disk-space message.
        for (const QString& text : {vlessLink(u"c.example"_s, u"C"_s), subscription}) {
            EXPECT_EQ(runTask(state.importKey(text)), (ImportResult{false, message}));
            EXPECT_EQ(state.profiles().size(), 1);
            EXPECT_TRUE(state.subscriptions().isEmpty());
            EXPECT_EQ(state.selected()->host, u"a.example"_s);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), before);
            file.close();
            // No temporary file beginning with the store's name may remain after a failed write.
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).filter(u"norv_store.json."_s), QStringList());
        }
    }
    L10n::instance().overrideLocale(u"en"_s);
    EXPECT_TRUE(runTask(state.importKey(subscription)).success);
    // A second AppState over the same store reads back both profiles, the first key and the
    // subscription's server, so the successful import reached disk.
    EXPECT_EQ(AppState(AppState::Options{.service = &vpn}).profiles().size(), 2);
}

TEST_F(AppStateLibraryTest, ImportingAKeyEndsAutomaticChoice)
{
    store().setBool(u"auto_select"_s, true);
    AppState& state = makeState();
    int changes = 0;
    // Counts changed signals to check that the import notifies only once even though it also turns
    // off automatic choice.
    QObject::connect(&state, &AppState::changed, [&] { ++changes; });
    runTask(state.importKey(vlessLink(u"a.example"_s, u"A"_s)));
    EXPECT_FALSE(state.autoSelect());
    // Turning automatic choice off is stored as well, not only held in memory.
    EXPECT_FALSE(store().getBool(u"auto_select"_s));
    EXPECT_EQ(changes, 1);
}

TEST_F(AppStateLibraryTest, ImportKeyOfASubscriptionUrlImportsTheSubscription)
{
    AppState& state = makeState();
    const QString link = serve(u"/sub"_s, {vlessLink(u"a.example"_s, u"A"_s)}, u"Home"_s);
    // importKey recognises a served subscription URL and reports it with the subscription's title
    // and server count.
    const ImportResult result = runTask(state.importKey(link));
    EXPECT_EQ(result, (ImportResult{true, u"Subscription “Home”: 1 server"_s}));
    EXPECT_EQ(state.subscriptions().size(), 1);
}

TEST_F(AppStateLibraryTest, NewSubscriptionIsStoredAndSelected)
{
    AppState& state = makeState();
    runTask(state.importKey(vlessLink(u"key.example"_s, u"Key"_s)));
    const QString link = serve(u"/sub"_s, {vlessLink(u"a.example"_s, u"A"_s), vlessLink(u"b.example"_s, u"B"_s)},
                               u"Family"_s);

    // The earlier key is selected beforehand, so this checks that a new subscription takes over
    // the selection.
    const ImportResult result = runTask(state.importSubscription(link));

    EXPECT_EQ(result, (ImportResult{true, u"Subscription “Family”: 2 servers"_s}));
    ASSERT_EQ(state.subscriptions().size(), 1);
    const Subscription stored = state.subscriptions().first();
    EXPECT_EQ(stored.id, Subscription::idForUrl(link));
    EXPECT_EQ(stored.lastUpdatedAt, clock);
    EXPECT_EQ(stored.addedAt, clock);
    // The subscription's first server, a.example, becomes the selection and the subscription
    // becomes the active one.
    EXPECT_EQ(state.selected()->host, u"a.example"_s);
    EXPECT_EQ(state.activeSubscription()->id, stored.id);
    const Profile first = state.profilesOf(stored.id).first();
    // Each server record carries both the subscription's URL and its id.
    EXPECT_EQ(first.subscriptionUrl, link);
    EXPECT_EQ(first.subscriptionId, stored.id);

    L10n::instance().overrideLocale(u"ru"_s);
    const QString other = serve(u"/five"_s,
                                {vlessLink(u"1.example"_s, u"1"_s), vlessLink(u"2.example"_s, u"2"_s),
                                 vlessLink(u"3.example"_s, u"3"_s), vlessLink(u"4.example"_s, u"4"_s),
                                 vlessLink(u"5.example"_s, u"5"_s)},
                                u"Пять"_s);
    // Russian uses a different noun form for five, so the count phrase must follow the locale's
    // plural rules.
    EXPECT_EQ(runTask(state.importSubscription(other)).message, u"Подписка «Пять»: 5 серверов"_s);
}

TEST_F(AppStateLibraryTest, SameUrlTwiceGivesOneSubscriptionAndKeepsTheSelection)
{
    AppState& state = makeState();
    const QString id = importServers(u"/sub"_s, {u"a.example"_s, u"b.example"_s});
    // Selects the second server so the re-import has to keep a selection that is not its first
    // entry.
    runTask(state.switchToProfile(profileOn(u"b.example"_s)));

    const ImportResult again = runTask(state.importSubscription(url(u"/sub"_s)));

    // Importing a URL already stored updates the existing record and reports it as an update.
    EXPECT_EQ(again, (ImportResult{true, u"Subscription updated: 2 servers"_s}));
    EXPECT_EQ(state.subscriptions().size(), 1);
    EXPECT_EQ(state.profilesOf(id).size(), 2);
    EXPECT_EQ(state.selected()->host, u"b.example"_s);
}

TEST_F(AppStateLibraryTest, MakeActiveFalseKeepsTheSelectionForANewSubscription)
{
    AppState& state = makeState();
    runTask(state.importKey(vlessLink(u"key.example"_s, u"Key"_s)));
    // The false argument imports the subscription without making it active, so the key stays
    // selected.
    importServers(u"/sub"_s, {u"a.example"_s}, false);
    EXPECT_EQ(state.selected()->host, u"key.example"_s);
}

TEST_F(AppStateLibraryTest, FailedImportsStoreNothing)
{
    struct Case {
        const char* what;
        Served reply;
        QString message;
    };
    // Each case is a reply that must fail the import: an HTML page, links of no supported scheme,
    // an HTTP 500, and one server more than kMaxServers.
    const QList<Case> cases{
        {"an HTML page",
         {200, "<!DOCTYPE html><html><body>Sign in</body></html>", {}},
         u"The server returned the subscription as HTML – the app can't read this format. "
         "See Settings → Logs for details."_s},
        {"links of no supported kind",
         {200, "ftp://a.example/x\nmailto:b@example", {}},
         u"The subscription has no supported servers."_s},
        {"an HTTP error", {500, "oops", {}}, u"Failed to load subscription: Connection error: "_s},
        {"more servers than anyone can use",
         {200, manyLinks(AppState::kMaxServers + 1), {}},
         u"The subscription holds %1 servers; at most %2 can be imported"_s.arg(AppState::kMaxServers + 1)
             .arg(AppState::kMaxServers)},
    };
    AppState& state = makeState();
    for (const Case& c : cases) {
        // The URL carries a token that no failure message may repeat.
        served[u"/secret/path?token=SECRET"_s] = c.reply;
        const ImportResult result = runTask(state.importSubscription(url(u"/secret/path?token=SECRET"_s)));
        EXPECT_FALSE(result.success) << c.what;
        // Compared by prefix because the HTTP error message goes on with details of the failed
        // request.
        EXPECT_TRUE(result.message.startsWith(c.message)) << c.what << ": " << result.message.toStdString();
        EXPECT_FALSE(result.message.contains(u"SECRET"_s)) << c.what;
        EXPECT_TRUE(state.subscriptions().isEmpty()) << c.what;
        EXPECT_TRUE(state.profiles().isEmpty()) << c.what;
    }
}

TEST_F(AppStateLibraryTest, FailedReimportKeepsTheOldRecord)
{
    AppState& state = makeState();
    const QString id = importServers(u"/sub"_s, {u"a.example"_s});
    const Subscription before = state.subscriptions().first();
    served[u"/sub"_s] = Served{200, "<html></html>", {}};
    // An hour later, so a record touched by the failed import would differ in its time.
    clock = clock.addSecs(3600);
    EXPECT_FALSE(runTask(state.importSubscription(url(u"/sub"_s))).success);
    // The whole record, times and metadata included, equals the one stored before the failed
    // re-import.
    EXPECT_EQ(state.subscriptions().first(), before);
    EXPECT_EQ(state.profilesOf(id).size(), 1);
}

TEST_F(AppStateLibraryTest, RefreshKeepsOrMovesTheSelection)
{
    struct Case {
        const char* what;
        QString selectedHost;
        QStringList newHosts;
        QString expectedHost;
    };
    // If the selected host is still served, it stays selected; if it vanished, the first server of
    // the new list is selected instead.
    const QList<Case> cases{
        {"still listed", u"b.example"_s, {u"c.example"_s, u"b.example"_s}, u"b.example"_s},
        {"vanished", u"b.example"_s, {u"c.example"_s, u"d.example"_s}, u"c.example"_s},
    };
    for (const Case& c : cases) {
        useFreshStore(c.what);
        AppState& state = makeState();
        const QString id = importServers(u"/sub"_s, {u"a.example"_s, u"b.example"_s});
        runTask(state.switchToProfile(profileOn(c.selectedHost)));
        QStringList links;
        for (const QString& host : c.newHosts)
            links.append(vlessLink(host, u"Renamed "_s + host));
        serve(u"/sub"_s, links);

        runTask(state.refreshSubscription(id));

        EXPECT_EQ(state.selected()->host, c.expectedHost) << c.what;
        // In the vanished case the selection moves from b.example to c.example, the first new
        // host, and takes its new name.
        EXPECT_EQ(state.selected()->name, u"Renamed "_s + c.expectedHost) << c.what << ": the new record is selected";
        // The stored active id follows the new record.
        EXPECT_EQ(store().getString(u"active_profile_id"_s), state.selected()->id) << c.what;
        EXPECT_EQ(state.profilesOf(id).size(), c.newHosts.size()) << c.what;
    }
}

TEST_F(AppStateLibraryTest, RefreshOfAnotherSubscriptionLeavesTheSelectionAlone)
{
    AppState& state = makeState();
    importServers(u"/one"_s, {u"a.example"_s});
    // Imported without becoming active, so refreshing it must not touch the selection on /one.
    const QString two = importServers(u"/two"_s, {u"b.example"_s}, false);
    serve(u"/two"_s, {vlessLink(u"c.example"_s, u"C"_s)});
    runTask(state.refreshSubscription(two));
    EXPECT_EQ(state.selected()->host, u"a.example"_s);
}

TEST_F(AppStateLibraryTest, RefreshStoresMetadataAndClearsTheError)
{
    AppState& state = makeState();
    const QString id = importServers(u"/sub"_s, {u"a.example"_s});
    // Makes the next refresh fail so that a lastError is present for the later success to clear.
    served[u"/sub"_s].status = 503;
    runTask(state.refreshSubscription(id));
    ASSERT_TRUE(state.subscriptions().first().lastError);

    // Ten minutes on, the successful refresh stores the new clock, clears the error and takes the
    // new title.
    clock = clock.addSecs(600);
    serve(u"/sub"_s, {vlessLink(u"a.example"_s, u"A"_s)}, u"New title"_s);
    runTask(state.refreshSubscription(id));
    const Subscription after = state.subscriptions().first();
    EXPECT_EQ(after.lastError, std::nullopt);
    EXPECT_EQ(after.lastUpdatedAt, clock);
    EXPECT_EQ(after.displayTitle(), u"New title"_s);
}

TEST_F(AppStateLibraryTest, RefreshFailuresLandInLastErrorAndKeepTheServers)
{
    struct Case {
        const char* what;
        Served reply;
        QString lastError;
        bool logged;
    };
    // A failed download is logged and recorded with the Exception prefix; an HTML body is recorded
    // as HTML without a log line.
    const QList<Case> cases{
        {"download failed", {500, "oops", {}}, u"Exception: Connection error: "_s, true},
        {"no servers in the body",
         {200, "<html><body>maintenance</body></html>", {}},
         u"The server returned the subscription as HTML"_s,
         false},
    };
    for (const Case& c : cases) {
        useFreshStore(c.what);
        vpnLogBuffer().clear();
        AppState& state = makeState();
        const QString id = importServers(u"/sub"_s, {u"a.example"_s, u"b.example"_s});
        const Subscription before = state.subscriptions().first();
        served[u"/sub"_s] = c.reply;
        // The clock moves so an unchanged lastUpdatedAt shows that a failed refresh does not stamp
        // the time.
        clock = clock.addSecs(7200);

        runTask(state.refreshSubscription(id));

        const Subscription after = state.subscriptions().first();
        ASSERT_TRUE(after.lastError) << c.what;
        EXPECT_TRUE(after.lastError->startsWith(c.lastError)) << c.what << ": " << after.lastError->toStdString();
        // A failed refresh keeps the previous time, metadata and both servers.
        EXPECT_EQ(after.lastUpdatedAt, before.lastUpdatedAt) << c.what;
        EXPECT_EQ(after.meta, before.meta) << c.what;
        EXPECT_EQ(state.profilesOf(id).size(), 2) << c.what;
        EXPECT_EQ(logHas(u"Обновление подписки «Norv»"_s), c.logged) << c.what;
        // The refreshing flag is cleared after a failure too.
        EXPECT_FALSE(state.isRefreshing(id)) << c.what;
    }
}

TEST_F(AppStateLibraryTest, RefreshRunsOnceAtATimeAndShowsWhileItRuns)
{
    AppState& state = makeState();
    const QString id = importServers(u"/sub"_s, {u"a.example"_s});
    QList<bool> seen;
    // Records isRefreshing at each change, so the first entry shows the flag raised and the last
    // shows it lowered.
    QObject::connect(&state, &AppState::changed, [&] { seen.append(state.isRefreshing(id)); });

    QCoro::Task<void> first = state.refreshSubscription(id);
    // Started while the first refresh is running, this call must return without fetching again.
    QCoro::Task<void> second = state.refreshSubscription(id);
    runTask(std::move(second));
    runTask(std::move(first));

    // One request for the import and one for the refresh, so the second call added none.
    EXPECT_EQ(requestsFor(u"/sub"_s), 2) << "the import and one refresh";
    ASSERT_GE(seen.size(), 2);
    EXPECT_TRUE(seen.first());
    EXPECT_FALSE(seen.last());
    // An unknown id makes no request at all.
    runTask(state.refreshSubscription(u"unknown"_s));
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(AppStateLibraryTest, RefreshOfASubscriptionRemovedMeanwhileWritesNothing)
{
    AppState& state = makeState();
    const QString id = importServers(u"/sub"_s, {u"a.example"_s});
    serve(u"/sub"_s, {vlessLink(u"b.example"_s, u"B"_s)});

    // The refresh is started but not finished, so its fetch is still pending while the removal
    // runs.
    QCoro::Task<void> refresh = state.refreshSubscription(id); // the fetch is now in flight
    runTask(state.removeSubscription(id));
    // The finished refresh must not put back the removed subscription or its servers.
    runTask(std::move(refresh));

    EXPECT_TRUE(state.subscriptions().isEmpty());
    EXPECT_TRUE(state.profiles().isEmpty());
    EXPECT_FALSE(state.isRefreshing(id));
}

TEST_F(AppStateLibraryTest, RefreshWhileServingReloadsOnlyWhenTheServerSetChanged)
{
    struct Case {
        const char* what;
        QStringList newHosts;
        bool reload;
    };
    // With the tunnel up, only a change in the server set reloads the VPN service.
    const QList<Case> cases{
        {"same servers", {u"a.example"_s, u"b.example"_s}, false},
        {"a server added", {u"a.example"_s, u"b.example"_s, u"c.example"_s}, true},
    };
    for (const Case& c : cases) {
        useFreshStore(c.what);
        // The fake service's call list is cleared so each case sees only its own calls.
        vpn.calls.clear();
        AppState& state = makeState();
        state.bindVpnStatus();
        const QString id = importServers(u"/sub"_s, {u"a.example"_s, u"b.example"_s});
        runTask(state.connect());
        ASSERT_TRUE(waitUntil([&] { return state.status() == ConnectionStatus::connected; })) << c.what;
        QStringList links;
        for (const QString& host : c.newHosts)
            links.append(vlessLink(host, u"X"_s));
        serve(u"/sub"_s, links);

        runTask(state.refreshSubscription(id));

        EXPECT_EQ(vpn.calls.contains(u"reload"_s), c.reload) << c.what;
        if (c.reload) {
            // The reload hands the service all three servers of the new list.
            EXPECT_EQ(vpn.reloaded.last().servers.size(), 3);
        }
        // Disposes of the state before the next case builds another one.
        state.dispose();
    }
}

TEST_F(AppStateLibraryTest, DuePassRefreshesNeverRefreshedAndExpiredSubscriptionsOnly)
{
    {
        SubscriptionRepository seed(store());
        // Never refreshed, refreshed 23 hours ago and 24 hours ago: a subscription is due when it
        // never succeeded or is at least 24 hours old.
        const QList<std::pair<QString, std::optional<qint64>>> ages{
            {u"/never"_s, std::nullopt}, {u"/fresh"_s, 23}, {u"/stale"_s, 24}};
        for (const auto& [path, hoursAgo] : ages) {
            Subscription subscription;
            subscription.url = url(path);
            subscription.id = Subscription::idForUrl(subscription.url);
            subscription.addedAt = clock.addDays(-10);
            if (hoursAgo)
                subscription.lastUpdatedAt = clock.addSecs(-*hoursAgo * 3600);
            seed.upsert(subscription);
        }
    }
    AppState& state = makeState();
    // "never" keeps failing, so it stays due on every pass.
    serve(u"/fresh"_s, {vlessLink(u"f.example"_s, u"F"_s)});
    serve(u"/stale"_s, {vlessLink(u"s.example"_s, u"S"_s)});

    runTask(state.refreshDueSubscriptions());
    runTask(state.refreshDueSubscriptions());

    // /never is fetched on both passes, /fresh on neither, and /stale only on the first, after
    // which its refresh time is the current clock.
    EXPECT_EQ(requestsFor(u"/never"_s), 2);
    EXPECT_EQ(requestsFor(u"/fresh"_s), 0);
    EXPECT_EQ(requestsFor(u"/stale"_s), 1) << "refreshed once, then no longer due";
}

TEST_F(AppStateLibraryTest, OverlappingDuePassesDoNotDoubleTheWork)
{
    AppState& state = makeState();
    const QString id = importServers(u"/sub"_s, {u"a.example"_s});
    // Two days later the subscription is due, so a pass would fetch it.
    clock = clock.addDays(2);
    QCoro::Task<void> first = state.refreshDueSubscriptions();
    // The second pass runs while the first is still in flight and must not fetch the same
    // subscription again.
    runTask(state.refreshDueSubscriptions());
    runTask(std::move(first));
    EXPECT_EQ(requestsFor(u"/sub"_s), 2) << "the import and one refresh";
    EXPECT_FALSE(state.isRefreshing(id));
}

TEST_F(AppStateLibraryTest, RemovingTheSelectedSubscriptionMovesTheSelectionAndDisconnects)
{
    AppState& state = makeState();
    state.bindVpnStatus();
    const QString first = importServers(u"/one"_s, {u"a.example"_s});
    const QString second = importServers(u"/two"_s, {u"b.example"_s, u"c.example"_s});
    const Profile b = profileOn(u"b.example"_s);
    // Both servers get a measured delay so the test can check which entries the removal drops.
    vpn.reportDelays({{b.id, 80}, {profileOn(u"a.example"_s).id, 90}});
    runTask(state.connect());
    ASSERT_TRUE(waitUntil([&] { return state.status() == ConnectionStatus::connected; }));
    ASSERT_TRUE(state.latencyMs().contains(b.id));

    // Removing the subscription that holds the connected server stops the tunnel and moves the
    // selection to a.example on the other subscription.
    runTask(state.removeSubscription(second));

    EXPECT_TRUE(state.profilesOf(second).isEmpty());
    EXPECT_EQ(state.subscriptions().size(), 1);
    EXPECT_EQ(state.selected()->host, u"a.example"_s);
    EXPECT_EQ(store().getString(u"active_profile_id"_s), state.selected()->id);
    // Delays of removed servers are dropped; the remaining server's delay stays.
    EXPECT_FALSE(state.latencyMs().contains(b.id));
    EXPECT_TRUE(state.latencyMs().contains(profileOn(u"a.example"_s).id));
    EXPECT_TRUE(vpn.calls.contains(u"stop"_s));
    EXPECT_EQ(state.status(), ConnectionStatus::disconnected);
    // The first subscription is there only to receive the moved selection.
    Q_UNUSED(first);
}

TEST_F(AppStateLibraryTest, RemovingAnotherSubscriptionKeepsTheConnection)
{
    AppState& state = makeState();
    state.bindVpnStatus();
    importServers(u"/one"_s, {u"a.example"_s});
    // Imported without becoming active, so its removal must leave the connection running.
    const QString other = importServers(u"/two"_s, {u"b.example"_s}, false);
    runTask(state.connect());
    ASSERT_TRUE(waitUntil([&] { return state.status() == ConnectionStatus::connected; }));
    runTask(state.removeSubscription(other));
    EXPECT_FALSE(vpn.calls.contains(u"stop"_s));
    EXPECT_EQ(state.selected()->host, u"a.example"_s);
}

TEST_F(AppStateLibraryTest, RemovingTheSelectedServerLeavesTheStoredIdAndTheTunnel)
{
    AppState& state = makeState();
    state.bindVpnStatus();
    runTask(state.importKey(vlessLink(u"a.example"_s, u"A"_s)));
    runTask(state.importKey(vlessLink(u"b.example"_s, u"B"_s)));
    const Profile b = profileOn(u"b.example"_s);
    runTask(state.connect());
    ASSERT_TRUE(waitUntil([&] { return state.status() == ConnectionStatus::connected; }));

    // Removing the selected server moves the selection in memory to a.example, but the stored
    // active id still names b and the tunnel keeps running.
    state.removeProfile(b.id);

    EXPECT_EQ(state.selected()->host, u"a.example"_s);
    EXPECT_EQ(store().getString(u"active_profile_id"_s), b.id);
    EXPECT_FALSE(vpn.calls.contains(u"stop"_s));
    EXPECT_EQ(state.status(), ConnectionStatus::connected);
}

TEST_F(AppStateLibraryTest, RoutingSettingsAreStoredAndReloadTheTunnelOnlyWhenTheyChange)
{
    AppState& state = makeState();
    state.bindVpnStatus();
    runTask(state.importKey(vlessLink(u"a.example"_s, u"A"_s)));
    runTask(state.connect());
    ASSERT_TRUE(waitUntil([&] { return state.status() == ConnectionStatus::connected; }));
    int changes = 0;
    QObject::connect(&state, &AppState::changed, [&] { ++changes; });

    // Setting the routing it already has stores nothing, reloads nothing and emits no changed
    // signal.
    runTask(state.setRouting(RoutingSettings::defaults()));
    EXPECT_FALSE(store().contains(u"routing_settings"_s));
    EXPECT_FALSE(vpn.calls.contains(u"reload"_s));
    EXPECT_EQ(changes, 0);

    // ruDirect differs from the defaults, so this setting is stored, sent to the running tunnel
    // and read back by a new state.
    const RoutingSettings ruDirect = RoutingSettings::defaults().copyWith({.mode = RoutingMode::ruDirect});
    runTask(state.setRouting(ruDirect));
    EXPECT_EQ(state.routing(), ruDirect);
    EXPECT_EQ(RoutingSettings::fromStoredText(*store().getString(u"routing_settings"_s)), ruDirect);
    EXPECT_EQ(vpn.reloaded.last().routing, ruDirect);
    EXPECT_EQ(makeState().routing(), ruDirect) << "read back at the next start";
}

} // namespace
