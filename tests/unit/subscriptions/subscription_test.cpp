/*
 * Checks the Subscription model: its id derived from the URL, the JSON form written and read back,
 * lenient defaults for missing or odd values against strict type checks that fail the whole list,
 * copyWith, the display title and the update interval. sample() fills nearly every field with edge
 * values so a round trip or comparison that drops any of them fails. InterfaceLanguage from the
 * profiles tests switches the language used for the fallback title.
 */
#include <gtest/gtest.h>

#include "../profiles/interface_language.h"
#include "features/subscriptions/subscription.h"
#include "utils/json/json_reader.h"

using namespace norv;
using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// Values are chosen to expose loss: a zero and a negative counter, a total beyond 32 bits, a UTC
// expiry, and a banner with one absent and one empty field.
Subscription sample()
{
    Subscription subscription;
    subscription.id = u"s1"_s;
    subscription.url = u"https://sub.example/u/secret"_s;
    subscription.addedAt = QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5));
    subscription.meta.title = u"Title"_s;
    subscription.meta.updateIntervalHours = 12;
    subscription.meta.expiresAt = QDateTime(QDate(2025, 6, 1), QTime(0, 0), Qt::UTC);
    subscription.meta.uploadBytes = 0;
    subscription.meta.downloadBytes = -5;
    // Above the 32-bit range, so the JSON must carry a 64-bit integer.
    subscription.meta.totalBytes = 10'000'000'000LL;
    // buttonUrl absent and buttonColor empty, so the JSON must keep null and "" apart.
    subscription.meta.banner = SubscriptionBanner{u"Sale"_s, u"Buy"_s, std::nullopt, u"#fff"_s, QString()};
    subscription.meta.routing = u"eyJ9"_s;
    subscription.meta.routingEnabled = false;
    subscription.meta.hideUrl = true;
    subscription.meta.perAppProxy = PerAppProxyHint{true, u"exclude"_s, {u"org.a"_s, u"org.b"_s}};
    subscription.lastError = u"boom"_s;
    return subscription;
}

// The id is 's', the hash of the trimmed URL's UTF-8 bytes as 8 hex digits, then the decimal byte
// count.
TEST(SubscriptionIdForUrl, FnvOfTheTrimmedUrl)
{
    EXPECT_EQ(Subscription::idForUrl(u"abc"_s), u"s1a47e90b3"_s);
    // Trimming covers the non-breaking space and the newline, so this gives the same id as plain
    // "abc".
    EXPECT_EQ(Subscription::idForUrl(u" \u00A0abc\n"_s), u"s1a47e90b3"_s);
    EXPECT_EQ(Subscription::idForUrl(QString()), u"s811c9dc50"_s);
    // Zero-padded hash, byte count of the UTF-8 form.
    EXPECT_EQ(Subscription::idForUrl(u"é"_s).right(1), u"2"_s);
    // No case folding: URLs differing only in case get different ids.
    EXPECT_NE(Subscription::idForUrl(u"https://s.example/A"_s), Subscription::idForUrl(u"https://s.example/a"_s));
    for (const QString& url : {u"x"_s, u"https://sub.example/path?token=1"_s}) {
        const QString id = Subscription::idForUrl(url);
        // mid(9) skips 's' and the 8 hash digits, leaving the byte count.
        EXPECT_EQ(id.mid(9), QString::number(url.toUtf8().size()));
        EXPECT_EQ(id.mid(1, 8).size(), 8);
    }
}

// Every member is written, null when absent, in a fixed order; the flags show their defaults,
// routing on and URL not hidden. addedAt is written with milliseconds and no zone suffix.
TEST(SubscriptionJson, WritesMembersInOrder)
{
    Subscription bare;
    bare.id = u"s"_s;
    bare.url = u"u"_s;
    bare.addedAt = QDateTime(QDate(2025, 3, 7), QTime(12, 0));
    EXPECT_EQ(bare.toJson().dump(),
              R"({"id":"s","url":"u","meta":{"title":null,"description":null,"updateIntervalHours":null,)"
              R"("expiresAt":null,"uploadBytes":null,"downloadBytes":null,"totalBytes":null,"supportUrl":null,)"
              R"("supportEmail":null,"webPageUrl":null,"announce":null,"announceUrl":null,"banner":null,)"
              R"("routing":null,"routingEnabled":true,"autoroutingUrl":null,"sortOrder":null,"hideUrl":false,)"
              R"("perAppProxy":null},"addedAt":"2025-03-07T12:00:00.000","lastUpdatedAt":null,"lastError":null})");
    const Json meta = sample().toJson()["meta"];
    EXPECT_EQ(meta["banner"].dump(),
              R"({"text":"Sale","buttonText":"Buy","buttonUrl":null,"backgroundColor":"#fff","buttonColor":""})");
    EXPECT_EQ(meta["perAppProxy"].dump(), R"({"enabled":true,"mode":"exclude","packages":["org.a","org.b"]})");
    // The large total comes out as the same 64-bit integer.
    EXPECT_EQ(meta["totalBytes"], 10'000'000'000LL);
}

// The second element has an empty meta and milliseconds in lastUpdatedAt, so both survive writing
// and reading.
TEST(SubscriptionJson, RoundTripsThroughTheList)
{
    Subscription second = sample();
    second.id = u"s2"_s;
    second.meta = {};
    second.lastUpdatedAt = QDateTime(QDate(2025, 2, 3), QTime(4, 5, 6, 789));
    second.lastError.reset();
    const QList<Subscription> list{sample(), second};
    EXPECT_EQ(Subscription::listFromJson(Subscription::listToJson(list)), list);
    // An empty string reads as an empty list, not an error.
    EXPECT_TRUE(Subscription::listFromJson(QString()).isEmpty());
}

// A missing or unreadable addedAt becomes the current time, checked between the two clock reads;
// an unreadable lastUpdatedAt becomes absent; null flags take their defaults; a fractional byte
// count is cut to 12; empty banner and per-app objects give their default values.
TEST(SubscriptionJson, ReadsDefaults)
{
    const QDateTime before = QDateTime::currentDateTime();
    const Subscription subscription = Subscription::fromJson(Json::parse(R"({"id":"s","url":"u","meta":null})"));
    EXPECT_TRUE(subscription.meta.routingEnabled);
    EXPECT_FALSE(subscription.meta.hideUrl);
    EXPECT_FALSE(subscription.lastUpdatedAt);
    EXPECT_GE(subscription.addedAt, before);
    EXPECT_LE(subscription.addedAt, QDateTime::currentDateTime());
    EXPECT_GE(Subscription::fromJson(Json::parse(R"({"id":"s","url":"u","addedAt":"garbage"})")).addedAt, before);
    EXPECT_FALSE(Subscription::fromJson(Json::parse(R"({"id":"s","url":"u","lastUpdatedAt":"x"})")).lastUpdatedAt);

    const SubscriptionMeta meta = SubscriptionMeta::fromJson(
        Json::parse(R"({"routingEnabled":null,"hideUrl":null,"uploadBytes":12.7,"banner":{},"perAppProxy":{}})"));
    EXPECT_TRUE(meta.routingEnabled);
    EXPECT_EQ(meta.uploadBytes, 12);
    EXPECT_EQ(meta.banner, (SubscriptionBanner{}));
    EXPECT_EQ(meta.perAppProxy, (PerAppProxyHint{false, u"include"_s, {}}));
}

// Each element is appended after a good one; any wrong type makes listFromJson throw JsonReadError
// for the whole list instead of skipping that element.
TEST(SubscriptionJson, StrictReadingEmptiesTheList)
{
    const char* bad[] = {
        R"({"url":"u"})",                            // missing id
        R"({"id":"s","url":7})",                     // url not a text
        R"({"id":"s","url":"u","meta":[]})",         // meta not an object
        R"({"id":"s","url":"u","lastUpdatedAt":5})", // date not a text
        R"({"id":"s","url":"u","lastError":true})",
        R"({"id":"s","url":"u","meta":{"title":1}})",
        R"({"id":"s","url":"u","meta":{"totalBytes":"5"}})",
        R"({"id":"s","url":"u","meta":{"hideUrl":"true"}})",
        R"({"id":"s","url":"u","meta":{"banner":"x"}})",
        R"({"id":"s","url":"u","meta":{"perAppProxy":{"packages":"a,b"}}})",
        R"({"id":"s","url":"u","meta":{"perAppProxy":{"packages":["a",1]}}})",
    };
    const QString good = Subscription::listToJson({sample()});
    for (const char* element : bad) {
        // Removes the closing ']' of the good list, appends the bad element, and closes the array
        // again.
        const QString list = good.chopped(1) + u',' + QString::fromUtf8(element) + u']';
        EXPECT_THROW(Subscription::listFromJson(list), JsonReadError) << element;
    }
    // A top-level object instead of an array is also rejected.
    EXPECT_THROW(Subscription::listFromJson(u"{\"a\":1}"_s), JsonReadError);
}

// Fields left out of the argument keep the original values; lastError given as an empty optional
// clears the error, and given as text replaces it.
TEST(SubscriptionCopyWith, KeepsOrClearsTheError)
{
    const Subscription original = sample();
    const QDateTime updated(QDate(2025, 7, 1), QTime(8, 0));

    const Subscription kept = original.copyWith({.lastUpdatedAt = updated});
    EXPECT_EQ(kept.lastError, u"boom"_s);
    EXPECT_EQ(kept.lastUpdatedAt, updated);
    EXPECT_EQ(kept.url, original.url);
    EXPECT_EQ(kept.meta, original.meta);

    const Subscription cleared = original.copyWith({.meta = SubscriptionMeta{}, .lastError = std::optional<QString>()});
    EXPECT_FALSE(cleared.lastError);
    EXPECT_EQ(cleared.meta, SubscriptionMeta{});
    EXPECT_EQ(cleared.id, original.id);
    EXPECT_EQ(cleared.addedAt, original.addedAt);

    EXPECT_EQ(original.copyWith({.url = u"https://new.example"_s, .lastError = u"later"_s}).lastError, u"later"_s);
}

// displayTitle uses the title trimmed of any whitespace, including the non-breaking space; a blank
// title falls back to the URL host, lower-cased and without its port; a URL without a host gives a
// generic name in the interface language.
TEST(SubscriptionDisplay, TitleFallsBackToHostThenToAName)
{
    Subscription subscription = sample();
    subscription.meta.title = u"  Mine \t"_s;
    EXPECT_EQ(subscription.displayTitle(), u"Mine"_s);
    subscription.meta.title = u" \u00A0 "_s;
    EXPECT_EQ(subscription.displayTitle(), u"sub.example"_s);
    subscription.meta.title.reset();
    subscription.url = u"HTTPS://Sub.Example:8443/x"_s;
    EXPECT_EQ(subscription.displayTitle(), u"sub.example"_s);
    subscription.url = u"not a url"_s;
    {
        // The Russian language object lives only inside this block, before English is set.
        testsupport::InterfaceLanguage russian(AppLanguage::ru);
        EXPECT_EQ(subscription.displayTitle(), u"Подписка"_s);
    }
    testsupport::InterfaceLanguage english(AppLanguage::en);
    EXPECT_EQ(subscription.displayTitle(), u"Subscription"_s);
}

// updateInterval converts the stored hours, or gives 24 hours when none are stored.
TEST(SubscriptionDisplay, UpdateIntervalDefaultsToADay)
{
    Subscription subscription = sample();
    EXPECT_EQ(subscription.updateInterval(), std::chrono::hours(12));
    subscription.meta.updateIntervalHours.reset();
    EXPECT_EQ(subscription.updateInterval(), std::chrono::hours(24));
}

} // namespace
