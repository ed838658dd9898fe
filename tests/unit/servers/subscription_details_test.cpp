/*
 * Checks SubscriptionDetails::of, which turns a Subscription, a server count and a "now" time into
 * a title, a subtitle, labelled rows, an optional error line and a site link. It also checks
 * subscriptionMetaLine, the one-line summary on the servers screen. Each test starts from the same
 * bare subscription and fills in only the meta fields under test. The fixture keeps English in
 * force, so every expected string is English except the one Russian check, which switches the L10n
 * singleton and then switches it back.
 */
#include <gtest/gtest.h>

#include "../profiles/interface_language.h"
#include "features/servers/subscription_details.h"
#include "l10n/l10n.h"

using namespace Qt::StringLiterals;
using norv::Subscription;
using norv::SubscriptionDetails;

namespace {

// A fixed clock is passed as "now", so expiry warnings and "Updated" rows don't depend on the real
// date.
const QDateTime kNow(QDate(2026, 3, 10), QTime(12, 0));

// Only id, url and title are set. Every optional meta field is left empty, so each case adds
// exactly what it tests.
Subscription subscription()
{
    Subscription s;
    s.id = u"s1"_s;
    s.url = u"https://sub.test/token"_s;
    s.meta.title = u"Family"_s;
    return s;
}

// Reduces the details to their row labels in order, so one comparison checks both which rows exist
// and in what order.
QStringList labels(const SubscriptionDetails& details)
{
    QStringList out;
    for (const auto& row : details.rows)
        out << row.label;
    return out;
}

class SubscriptionDetailsTest : public ::testing::Test {
protected:
    // The expected strings are English, so the helper is built with AppLanguage::en for the whole
    // life of each test.
    testsupport::InterfaceLanguage language{norv::AppLanguage::en};
};

// A row appears only for a group that has data: expiry gives "Valid until", any of upload,
// download or total gives "Traffic", and lastUpdatedAt gives "Updated". They always come in that
// order, and an empty subscription gives no rows.
TEST_F(SubscriptionDetailsTest, RowsAppearOnlyForWhatIsKnown)
{
    struct Case {
        const char* name;
        std::optional<QDateTime> expiresAt;
        std::optional<qint64> upload, download, total;
        std::optional<QDateTime> updatedAt;
        QStringList labels;
    };
    const QDateTime later = kNow.addDays(30);
    const QList<Case> cases = {
        {"nothing known", {}, {}, {}, {}, {}, {}},
        {"expiry only", later, {}, {}, {}, {}, {u"Valid until"_s}},
        {"a total alone is still a traffic row", {}, {}, {}, 1000, {}, {u"Traffic"_s}},
        {"download alone counts as used", {}, {}, 500, {}, {}, {u"Traffic"_s}},
        {"everything", later, 1, 2, 1000, kNow.addSecs(-60), {u"Valid until"_s, u"Traffic"_s, u"Updated"_s}},
        {"refresh time only", {}, {}, {}, {}, kNow.addSecs(-60), {u"Updated"_s}},
    };
    for (const Case& c : cases) {
        Subscription s = subscription();
        s.meta.expiresAt = c.expiresAt;
        s.meta.uploadBytes = c.upload;
        s.meta.downloadBytes = c.download;
        s.meta.totalBytes = c.total;
        s.lastUpdatedAt = c.updatedAt;
        // The server count of 3 plays no part in which rows appear.
        EXPECT_EQ(labels(SubscriptionDetails::of(s, 3, kNow)), c.labels) << c.name;
    }
}

// Used traffic is upload plus download, and the share is used divided by total, capped at 1. For
// example, (1 + 4) GB of 20 GB gives 0.25, shown as "25%", and 1 byte of 200 gives 0.005, which
// rounds up to "1%". A total of zero or no total at all gives no share and an empty percent.
TEST_F(SubscriptionDetailsTest, TrafficBar)
{
    struct Case {
        const char* name;
        std::optional<qint64> upload, download, total;
        std::optional<double> share;
        QString percent;
    };
    // These are binary gigabytes, so 5 * gb is formatted as "5 GB" below.
    const qint64 gb = 1024LL * 1024 * 1024;
    const QList<Case> cases = {
        {"a quarter", gb, 4 * gb, 20 * gb, 0.25, u"25%"_s},
        {"used above total is full", 30 * gb, 0, 20 * gb, 1.0, u"100%"_s},
        {"half a percent rounds up", 1, 0, 200, 0.005, u"1%"_s},
        {"a zero total shows the amount alone, no bar", 0, 5 * gb, 0, std::nullopt, QString()},
        {"no total, no bar", 0, 5 * gb, std::nullopt, std::nullopt, QString()},
    };
    for (const Case& c : cases) {
        Subscription s = subscription();
        s.meta.uploadBytes = c.upload;
        s.meta.downloadBytes = c.download;
        s.meta.totalBytes = c.total;
        const SubscriptionDetails details = SubscriptionDetails::of(s, 1, kNow);
        // Traffic is the only group set, so exactly one row must come back and first() is the
        // traffic row.
        ASSERT_EQ(details.rows.size(), 1) << c.name;
        const auto& row = details.rows.first();
        EXPECT_EQ(row.share.has_value(), c.share.has_value()) << c.name;
        // The share is compared only when one is expected, because an absent share means no bar is
        // drawn.
        if (c.share) {
            EXPECT_DOUBLE_EQ(*row.share, *c.share) << c.name;
        }
        EXPECT_EQ(row.percent, c.percent) << c.name;
    }
    // With a zero total there is no bar, but the row's value still shows the amount used.
    Subscription s = subscription();
    s.meta.downloadBytes = 5 * gb;
    s.meta.totalBytes = 0;
    EXPECT_EQ(SubscriptionDetails::of(s, 1, kNow).rows.first().value, u"5 GB"_s);
}

// Ten hours before expiry the expiry row carries a warning, and ten days before it does not. A
// lastError becomes "Update failed: …". The site link comes from supportUrl alone, but from
// webPageUrl when both are set.
TEST_F(SubscriptionDetailsTest, HeadingErrorSiteAndWarning)
{
    Subscription s = subscription();
    s.meta.expiresAt = kNow.addSecs(3600 * 10);
    s.lastError = u"HTTP 404"_s;
    s.meta.supportUrl = u"https://help.test"_s;
    SubscriptionDetails details = SubscriptionDetails::of(s, 1, kNow);
    EXPECT_EQ(details.title, u"Family"_s);
    // The subtitle counts servers with a plural form: 1 gives "server".
    EXPECT_EQ(details.subtitle, u"Subscription · 1 server"_s);
    EXPECT_TRUE(details.rows.first().warning); // ten hours left
    EXPECT_EQ(details.errorLine, u"Update failed: HTTP 404"_s);
    EXPECT_EQ(details.siteUrl, u"https://help.test"_s);

    // supportUrl stays set here, so the expected site shows that webPageUrl takes precedence.
    s.meta.webPageUrl = u"https://site.test"_s;
    s.meta.expiresAt = kNow.addDays(10);
    s.lastError.reset();
    details = SubscriptionDetails::of(s, 5, kNow);
    EXPECT_EQ(details.siteUrl, u"https://site.test"_s);
    EXPECT_FALSE(details.rows.first().warning);
    EXPECT_FALSE(details.errorLine.has_value());

    // Russian needs a different plural form for 5 ("серверов"). The language is set back to
    // English afterwards because L10n is a shared singleton.
    norv::L10n::instance().setLanguage(u"ru"_s);
    EXPECT_EQ(SubscriptionDetails::of(s, 5, kNow).subtitle, u"Подписка · 5 серверов"_s);
    norv::L10n::instance().setLanguage(u"en"_s);
}

// Without any data and with the flag false, the line is empty. A true flag adds "From account".
// Expiry adds "Until …", and traffic adds "used of total GB", here 1 of 10, with the parts joined
// by " · ".
TEST_F(SubscriptionDetailsTest, MetaLineOfTheServersScreen)
{
    Subscription s = subscription();
    EXPECT_EQ(norv::subscriptionMetaLine(s, false, kNow), QString());
    EXPECT_EQ(norv::subscriptionMetaLine(s, true, kNow), u"From account"_s);
    s.meta.expiresAt = QDateTime(QDate(2026, 4, 1), QTime(0, 0));
    s.meta.uploadBytes = 1024LL * 1024 * 1024;
    s.meta.totalBytes = 10LL * 1024 * 1024 * 1024;
    EXPECT_EQ(norv::subscriptionMetaLine(s, true, kNow), u"From account · Until Apr 1, 2026 · 1 of 10 GB"_s);
}

} // namespace
