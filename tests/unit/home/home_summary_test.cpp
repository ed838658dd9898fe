/*
 * Tests the functions behind the home screen's server card and subscription line, and the account
 * shortcuts of HomeSummary. serverSummaryOf takes the selected profile, the auto flag, the
 * subscription with its profiles and a latency map. From these it picks a card kind, title,
 * subtitle, country and latency. heroDetailOf turns that card into the hero's detail text.
 * subscriptionLineOf chooses nothing, a line or a banner from the subscription's meta, the
 * selected profile and a given time. Store and language are reset for each test so the localised
 * texts are predictable.
 */
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

#include "dispatcher.h"
#include "features/home/home_summary.h"
#include "l10n/l10n.h"
#include "qt_printers.h"
#include "storage/kv_store.h"

using namespace Qt::StringLiterals;
using namespace norv;

namespace {

constexpr qint64 GiB = 1024LL * 1024 * 1024;

// A fixed now, so expiry texts and banners don't depend on the day the test runs.
const QDateTime kNow(QDate(2025, 3, 7), QTime(12, 0));

Profile server(const QString& id, const QString& name, const QString& host = u"203.0.113.9"_s)
{
    Profile profile;
    profile.id = id;
    profile.name = name;
    profile.host = host;
    profile.protocol = ProfileProtocol::vless;
    // A non-empty key built from the host.
    profile.rawKey = u"vless://x@"_s + host + u":443"_s;
    return profile;
}

Subscription subscription(const QString& title)
{
    Subscription s;
    s.id = u"s1"_s;
    s.url = u"https://sub.example/u/secret"_s;
    s.meta.title = title;
    s.addedAt = kNow.addDays(-30);
    return s;
}

class HomeSummaryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KvStore::setInstance(KvStore::open(dir.path() + u"/norv_store.json"_s, {}));
        L10n::instance().load();
        L10n::instance().setLanguage(AppLanguage::en);
    }
    void TearDown() override { KvStore::setInstance(nullptr); }

    QTemporaryDir dir;
};

} // namespace

TEST_F(HomeSummaryTest, ServerCardByChoice)
{
    const Subscription sub = subscription(u"Family"_s);
    const QList<Profile> ofSub{server(u"a"_s, u"🇩🇪 Berlin"_s), server(u"b"_s, u"🇳🇱 Amsterdam"_s),
                               server(u"c"_s, u"🇫🇮 Helsinki"_s)};
    // -1 marks a server that failed to answer; the other values are milliseconds.
    const QHash<QString, int> latencies{{u"a"_s, -1}, {u"b"_s, 80}, {u"c"_s, 45}};

    const ServerSummary none = serverSummaryOf(std::nullopt, true, sub, ofSub, latencies);
    EXPECT_EQ(none.kind, ServerSummary::Kind::choose);
    EXPECT_EQ(none.title, u"Choose a server"_s);
    EXPECT_EQ(none.subtitle, u"Tap to open the list"_s);
    EXPECT_EQ(none.pingMs, std::nullopt);
    EXPECT_EQ(heroDetailOf(none), QString());

    // Auto takes the best answering server of the subscription.
    const ServerSummary automatic = serverSummaryOf(ofSub[0], true, sub, ofSub, latencies);
    EXPECT_EQ(automatic.kind, ServerSummary::Kind::automatic);
    EXPECT_EQ(automatic.title, u"Auto"_s);
    EXPECT_EQ(automatic.subtitle, u"Best of 3 · Family"_s);
    // Helsinki's 45 beats Amsterdam's 80 and Berlin's failure. "Best of 3" counts every server of
    // the subscription, answering or not.
    EXPECT_EQ(automatic.pingMs, 45);
    EXPECT_EQ(heroDetailOf(automatic), u"via “Auto”"_s);

    // No server has answered: no latency rather than the failure marker.
    const ServerSummary silent = serverSummaryOf(ofSub[0], true, sub, ofSub, {{u"a"_s, -1}, {u"zzz"_s, 5}});
    // zzz answers but is not in the subscription, so its 5 ms is not used.
    EXPECT_EQ(silent.pingMs, std::nullopt);

    // Manual choice shows its own latency, a failure included.
    const ServerSummary manual = serverSummaryOf(ofSub[0], false, sub, ofSub, latencies);
    EXPECT_EQ(manual.kind, ServerSummary::Kind::server);
    // The flag is dropped from the title and read as the country code DE.
    EXPECT_EQ(manual.title, u"Berlin"_s);
    EXPECT_EQ(manual.subtitle, u"VLESS · Family"_s);
    EXPECT_EQ(manual.countryCode, u"DE"_s);
    EXPECT_EQ(manual.pingMs, -1);
    EXPECT_EQ(heroDetailOf(manual), u"Berlin"_s);

    // Auto without a subscription is not possible: the standalone server shows.
    const Profile alone = server(u"x"_s, u"🇯🇵"_s, u"198.51.100.4"_s);
    const ServerSummary standalone = serverSummaryOf(alone, true, std::nullopt, {}, latencies);
    EXPECT_EQ(standalone.kind, ServerSummary::Kind::server);
    // The name is only a flag, so the protocol name stands in for the title.
    EXPECT_EQ(standalone.title, u"VLESS"_s);
    EXPECT_EQ(standalone.subtitle, u"VLESS"_s);
    EXPECT_EQ(standalone.countryCode, u"JP"_s);
    // x has no entry in the latency map.
    EXPECT_EQ(standalone.pingMs, std::nullopt);
    // A leftover auto flag does not speak for a server outside any subscription.
    EXPECT_EQ(heroDetailOf(standalone), u"VLESS"_s);

    L10n::instance().setLanguage(AppLanguage::ru);
    EXPECT_EQ(serverSummaryOf(ofSub[0], true, sub, ofSub, latencies).subtitle, u"Лучший из 3 · Family"_s);
}

TEST_F(HomeSummaryTest, SubscriptionLine)
{
    using Kind = SubscriptionLineContent::Kind;
    // An expiry well after kNow, which still shows as a plain line.
    const QDateTime far(QDate(2025, 4, 30), QTime(0, 0));

    const auto withMeta = [](std::optional<QDateTime> expiresAt, std::optional<qint64> up, std::optional<qint64> down,
                             std::optional<qint64> total) {
        Subscription s = subscription(u"Family"_s);
        s.meta.expiresAt = expiresAt;
        s.meta.uploadBytes = up;
        s.meta.downloadBytes = down;
        s.meta.totalBytes = total;
        return s;
    };
    Profile own = server(u"a"_s, u"Berlin"_s);
    own.expiresAt = QDateTime(QDate(2025, 5, 1), QTime(0, 0));

    // Each case lists a label, the inputs, the expected kind, and the expected English and Russian
    // text. In the first case, used traffic is upload plus download, 1 + 4 = 5 of 100 GB, and the
    // subscription's expiry is shown over the profile's own May 1. An expiry 50 hours away reads
    // as 2 days.
    const struct {
        const char* label;
        std::optional<Subscription> subscription;
        std::optional<Profile> selected;
        Kind kind;
        QString en;
        QString ru;
    } cases[] = {
        {"expiry and traffic", withMeta(far, 1 * GiB, 4 * GiB, 100 * GiB), own, Kind::line,
         u"Until Apr 30, 2025 · 5 of 100 GB"_s, u"До 30.04.2025 · 5 из 100 ГБ"_s},
        {"download alone counts", withMeta(std::nullopt, std::nullopt, 2 * GiB, std::nullopt), std::nullopt, Kind::line,
         u"2 GB"_s, u"2 ГБ"_s},
        {"the profile's own expiry", withMeta(std::nullopt, std::nullopt, std::nullopt, std::nullopt), own, Kind::line,
         u"Until May 1, 2025"_s, u"До 01.05.2025"_s},
        {"no subscription", std::nullopt, own, Kind::line, u"Until May 1, 2025"_s, u"До 01.05.2025"_s},
        {"a total alone counts from zero", withMeta(std::nullopt, std::nullopt, std::nullopt, 100 * GiB), std::nullopt,
         Kind::line, u"0 of 100 GB"_s, u"0 из 100 ГБ"_s},
        {"nothing known",
         withMeta(std::nullopt, std::nullopt, std::nullopt, std::nullopt),
         std::nullopt,
         Kind::none,
         {},
         {}},
        {"ends soon", withMeta(kNow.addSecs(50 * 3600), 0, 0, std::nullopt), own, Kind::banner,
         u"Subscription ends in 2 days"_s, u"Подписка закончится через 2 дня"_s},
        {"ended", withMeta(kNow.addSecs(-60), std::nullopt, std::nullopt, std::nullopt), own, Kind::banner,
         u"Subscription has ended"_s, u"Подписка закончилась"_s},
    };
    for (const auto& c : cases) {
        for (const auto language : {AppLanguage::en, AppLanguage::ru}) {
            L10n::instance().setLanguage(language);
            // Each case is checked in both languages, with the language switched first.
            const SubscriptionLineContent line = subscriptionLineOf(c.subscription, c.selected, kNow);
            EXPECT_EQ(line.kind, c.kind) << c.label;
            EXPECT_EQ(line.text, language == AppLanguage::en ? c.en : c.ru) << c.label;
        }
    }
}

TEST_F(HomeSummaryTest, AccountShortcutsOutsideAnAccountScopeReportInsteadOfThrowing)
{
    // QML calls these; an exception escaping one would end the app.
    QStringList reported;
    // The handler collects each report's description into reported, which it captures by
    // reference.
    toolkit::setUncaughtErrorHandler(
        [&](std::exception_ptr error, const QString&) { reported << toolkit::describeException(error); });
    // A HomeSummary outside any widget tree has no AccountScope to find.
    HomeSummary summary;
    const std::function<void()> shortcuts[] = {[&] { summary.renew(); }, [&] { summary.buyKey(); },
                                               [&] { summary.openAccount(); }};
    for (const auto& shortcut : shortcuts) {
        reported.clear();
        EXPECT_NO_THROW(shortcut());
        // Each shortcut reports exactly one error.
        EXPECT_EQ(reported, QStringList{u"AccountScope not found in widget tree."_s});
    }
    // Left set, the handler would refer to a list that no longer exists after this test.
    toolkit::setUncaughtErrorHandler({});
}
