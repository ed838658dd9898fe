/*
 * Checks how SubscriptionMeta::fromHeaders turns a list of response header name/value pairs into
 * subscription metadata. Each test builds headers through parse, sometimes with b64 for encoded
 * values, and compares the resulting fields: usage counters and expiry from the userinfo header, a
 * title chosen from several sources, plain text fields, yes/no flags, the banner and the per-app
 * proxy hint. The cases also show that header names match regardless of case and surrounding
 * blanks, that a later duplicate name replaces an earlier one, and that an expiry past the
 * representable date range escapes as std::range_error.
 */
#include <stdexcept>

#include <gtest/gtest.h>

#include "features/subscriptions/subscription_headers.h"

using namespace norv;
using namespace Qt::StringLiterals;

namespace {

// Takes the headers by value so each test can pass a braced list straight in.
SubscriptionMeta parse(SubscriptionHeaders headers)
{
    return SubscriptionMeta::fromHeaders(headers);
}

// Encodes the UTF-8 bytes of the text. The options let a test produce the URL-safe alphabet
// without trailing '=' padding, as a header may carry.
QString b64(const QString& text, QByteArray::Base64Options options = QByteArray::Base64Encoding)
{
    return QString::fromLatin1(text.toUtf8().toBase64(options));
}

TEST(SubscriptionHeaders, NothingSentGivesDefaults)
{
    // An empty header list must give a default-constructed SubscriptionMeta, field for field.
    EXPECT_EQ(parse({}), SubscriptionMeta{});
    // Empty values count as absent for every "non-empty" header.
    EXPECT_EQ(parse({{u"profile-title"_s, u"  "_s}, {u"routing-enable"_s, QString()}, {u"support-url"_s, u""_s}}),
              SubscriptionMeta{});
}

TEST(SubscriptionHeaders, UserinfoPiecesInAnyOrderWithBlanks)
{
    // Pieces are split on ';', blanks around names and '=' are dropped, and the empty piece after
    // the final ';' is ignored.
    const auto meta = parse(
        {{u"Subscription-Userinfo"_s, u" download = 20 ;upload=10;  total=0 ; expire = 1700000000;"_s}});
    EXPECT_EQ(meta.uploadBytes, 10);
    EXPECT_EQ(meta.downloadBytes, 20);
    // A total of 0 leaves totalBytes empty instead of storing 0.
    EXPECT_FALSE(meta.totalBytes); // 0 means unlimited
    EXPECT_EQ(meta.expiresAt, QDateTime::fromSecsSinceEpoch(1700000000));
    // The expiry is read as seconds since the epoch and handed back in local time, not UTC.
    EXPECT_EQ(meta.expiresAt->timeSpec(), Qt::LocalTime);
}

TEST(SubscriptionHeaders, UserinfoSkipsMalformedPiecesAndLaterPiecesWin)
{
    // Each row gives the expected optional counters and whether an expiry is set at all.
    struct Case {
        QString header;
        std::optional<qint64> upload, download, total;
        bool hasExpiry;
    };
    // Worked rows: decimals, exponents and hex are rejected; a leading '+' is accepted and a
    // negative download is kept, but a negative total or expiry is dropped; piece names ignore
    // case, and "a=b=c", "=4" and a bare "upload" are skipped; a value past the 64-bit range is
    // dropped while INT64_MAX fits; a later piece wins, so a closing expire=0 clears an earlier
    // expiry; a blank inside a value rejects it.
    const Case cases[] = {
        {u"upload=1.5; download=1e3; total=0x10"_s, {}, {}, {}, false},
        {u"upload=+7; download=-3; total=1; expire=-5"_s, 7, -3, 1, false},
        {u"UPLOAD=5; a=b=c; =4; upload; total=-1"_s, 5, {}, {}, false},
        {u"upload=99999999999999999999; download=9223372036854775807"_s, {}, INT64_MAX, {}, false},
        {u"expire=1700000000; expire=0"_s, {}, {}, {}, false},
        {u"upload=1; upload=2; expire=0; expire=1700000000"_s, 2, {}, {}, true},
        {u"upload = 1 2"_s, {}, {}, {}, false},
    };
    for (const auto& c : cases) {
        // The lower-case header name here, against "Subscription-Userinfo" above, shows that the
        // name match ignores case.
        const auto meta = parse({{u"subscription-userinfo"_s, c.header}});
        // The header text is streamed so a failure names its row.
        EXPECT_EQ(meta.uploadBytes, c.upload) << c.header.toStdString();
        EXPECT_EQ(meta.downloadBytes, c.download) << c.header.toStdString();
        EXPECT_EQ(meta.totalBytes, c.total) << c.header.toStdString();
        EXPECT_EQ(meta.expiresAt.has_value(), c.hasExpiry) << c.header.toStdString();
    }
}

// The error is not caught in fromHeaders, so the whole parse throws. The accepted value is the
// last second of 9999-12-31 UTC; adding 172800 seconds (two days) throws, as does INT64_MAX.
TEST(SubscriptionHeaders, ExpiryBeyondRepresentableDatesIsARangeError)
{
    EXPECT_THROW(parse({{u"subscription-userinfo"_s, u"expire=9223372036854775807"_s}}), std::range_error);
    EXPECT_THROW(parse({{u"subscription-userinfo"_s, u"expire=253402387200"_s}}), std::range_error);
    EXPECT_NO_THROW(parse({{u"subscription-userinfo"_s, u"expire=253402214400"_s}})); // 9999-12-31 UTC
}

// Title sources in order of preference: profile-title, profile-title-b64, subscription-name, then
// the file name in content-disposition.
TEST(SubscriptionHeaders, TitleChoices)
{
    struct Case {
        const char* label;
        SubscriptionHeaders headers;
        std::optional<QString> title;
    };
    // Rows to note: a "base64:" prefix in any case decodes, with blanks and line breaks inside the
    // encoded text removed first; text that fails to decode, or decodes to bytes that are not
    // UTF-8, is kept with the prefix added; filename* with a utf-8'' marker is percent-decoded and
    // beats the plain filename, but a bad escape falls back to it; a quoted plain name is trimmed
    // and keeps its extension.
    const Case cases[] = {
        {"profile-title first",
         {{u"subscription-name"_s, u"Name"_s}, {u"profile-title"_s, u"Title"_s}, {u"profile-title-b64"_s, b64(u"B"_s)}},
         u"Title"_s},
        {"empty profile-title falls through to the Base64 one",
         {{u"profile-title"_s, u""_s}, {u"profile-title-b64"_s, b64(u"Моя подписка"_s)}},
         u"Моя подписка"_s},
        {"URL-safe Base64 without padding",
         {{u"profile-title-b64"_s, b64(u"a>>?"_s, QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)}},
         u"a>>?"_s},
        {"invalid Base64 keeps the marked text", {{u"profile-title-b64"_s, u"%%%"_s}}, u"base64:%%%"_s},
        {"Base64 that is not UTF-8 keeps the marked text", {{u"profile-title-b64"_s, u"//79"_s}}, u"base64://79"_s},
        {"a marked profile-title decodes, prefix in any case, blanks inside",
         {{u"profile-title"_s, u"BASE64: "_s + b64(u"Hello world"_s).insert(4, u"\n "_s)}},
         u"Hello world"_s},
        {"subscription-name third",
         {{u"subscription-name"_s, u"Named"_s}, {u"content-disposition"_s, u"attachment; filename=f.txt"_s}},
         u"Named"_s},
        {"both disposition forms: the extended one wins",
         {{u"content-disposition"_s,
           uR"(attachment; filename="plain.txt"; filename*=UTF-8''%D0%9C%D0%BE%D1%8F%20sub)"_s}},
         u"Моя sub"_s},
        {"lower-case utf-8 marker", {{u"content-disposition"_s, u"attachment; filename*=utf-8''a%2Bb"_s}}, u"a+b"_s},
        {"broken extended form falls back to the plain one",
         {{u"content-disposition"_s, uR"(attachment; filename*=UTF-8''bad%zz; filename="ok name.txt")"_s}},
         u"ok name.txt"_s},
        {"quoted plain file name",
         {{u"content-disposition"_s, uR"(inline; filename=" spaced.txt ")"_s}},
         u"spaced.txt"_s},
        {"disposition without a file name", {{u"content-disposition"_s, u"inline"_s}}, std::nullopt},
    };
    // The label streams into the failure message to identify the row.
    for (const auto& c : cases)
        EXPECT_EQ(parse(c.headers).title, c.title) << c.label;
}

// Description decodes a "base64:" prefix, the interval accepts a leading '+', routing is trimmed
// and sort-order is lower-cased; the rest pass through unchanged.
TEST(SubscriptionHeaders, PlainFields)
{
    const auto meta = parse({
        {u"profile-description"_s, u"base64:"_s + b64(u"Описание"_s)},
        {u"profile-update-interval"_s, u"+6"_s},
        {u"support-url"_s, u"https://t.me/support"_s},
        {u"support-email"_s, u"help@example.com"_s},
        {u"homepage"_s, u"https://home.example"_s},
        {u"announce"_s, u"plain words"_s},
        {u"announce-url"_s, u"https://news.example"_s},
        {u"routing"_s, u"  happ://routing/onadd/eyJ9  "_s},
        {u"autorouting"_s, u"https://auto.example"_s},
        {u"sort-order"_s, u"Ping"_s},
    });
    EXPECT_EQ(meta.description, u"Описание"_s);
    EXPECT_EQ(meta.updateIntervalHours, 6);
    EXPECT_EQ(meta.supportUrl, u"https://t.me/support"_s);
    EXPECT_EQ(meta.supportEmail, u"help@example.com"_s);
    EXPECT_EQ(meta.webPageUrl, u"https://home.example"_s);
    EXPECT_EQ(meta.announce, u"plain words"_s);
    EXPECT_EQ(meta.announceUrl, u"https://news.example"_s);
    EXPECT_EQ(meta.routing, u"happ://routing/onadd/eyJ9"_s);
    EXPECT_EQ(meta.autoroutingUrl, u"https://auto.example"_s);
    EXPECT_EQ(meta.sortOrder, u"ping"_s);

    // profile-web-page-url is preferred over homepage regardless of header order.
    EXPECT_EQ(parse({{u"profile-web-page-url"_s, u"https://a"_s}, {u"homepage"_s, u"https://b"_s}}).webPageUrl,
              u"https://a"_s);
    // An interval must be a whole number above zero; anything else leaves it empty.
    for (const QString& interval : {u"0"_s, u"-3"_s, u"1.5"_s, u"twelve"_s})
        EXPECT_FALSE(parse({{u"profile-update-interval"_s, interval}}).updateIntervalHours) << interval.toStdString();
}

// Flag words are matched regardless of case. An unknown word keeps each flag's default, routing on
// and URL shown, which is why "maybe" gives true and false.
TEST(SubscriptionHeaders, Flags)
{
    struct Case {
        QString value;
        bool routingEnabled;
        bool hideUrl;
    };
    const Case cases[] = {
        {u"No"_s, false, false}, {u"0"_s, false, false},  {u"FALSE"_s, false, false}, {u"yes"_s, true, true},
        {u"1"_s, true, true},    {u"True"_s, true, true}, {u"maybe"_s, true, false}, // anything else gives the default
    };
    for (const auto& c : cases) {
        // Names with upper case and leading or trailing blanks still match the flag headers.
        const auto meta = parse({{u"ROUTING-Enable "_s, c.value}, {u" Hide-URL"_s, c.value}});
        EXPECT_EQ(meta.routingEnabled, c.routingEnabled) << c.value.toStdString();
        EXPECT_EQ(meta.hideUrl, c.hideUrl) << c.value.toStdString();
    }
}

TEST(SubscriptionHeaders, LaterDuplicateNameWins)
{
    // Both names become "profile-title" once trimmed and lower-cased, so they collide and the
    // later value is kept.
    const auto meta = parse({{u"Profile-Title"_s, u"first"_s}, {u"profile-title "_s, u"second"_s}});
    EXPECT_EQ(meta.title, u"second"_s);
    // A later empty value wins too, and then counts as absent.
    EXPECT_FALSE(parse({{u"support-url"_s, u"x"_s}, {u"SUPPORT-URL"_s, u" "_s}}).supportUrl);
}

// A banner exists only when banner-text is non-blank; its other fields are optional. Inside the
// banner an empty colour is kept as an empty string, not as absent.
TEST(SubscriptionHeaders, Banner)
{
    const auto meta = parse({
        {u"banner-text"_s, u"base64:"_s + b64(u"Скидка"_s)},
        {u"banner-button-text"_s, u"Buy"_s},
        {u"banner-button-url"_s, u"https://buy.example"_s},
        {u"banner-bg-color"_s, u""_s},
        {u"banner-button-color"_s, u"#FF0000"_s},
    });
    EXPECT_EQ(meta.banner, (SubscriptionBanner{u"Скидка"_s, u"Buy"_s, u"https://buy.example"_s, u""_s, u"#FF0000"_s}));

    // A blank text drops the whole banner even though a button text is given.
    EXPECT_FALSE(parse({{u"banner-text"_s, u" "_s}, {u"banner-button-text"_s, u"Buy"_s}}).banner);
    // Button fields alone never create a banner.
    EXPECT_FALSE(parse({{u"banner-button-url"_s, u"https://x"_s}}).banner);
    const auto plain = parse({{u"banner-text"_s, u"Hi"_s}}).banner;
    ASSERT_TRUE(plain);
    // With only the text, every other banner field stays absent.
    EXPECT_EQ(*plain, (SubscriptionBanner{u"Hi"_s, std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
}

// A hint exists only when the list or the enable header is present; a mode alone gives none. The
// list is split on commas and any whitespace, empty items dropped. Without a recognised flag word,
// enabled is whether the list has items; the mode defaults to "include" and is lower-cased.
TEST(SubscriptionHeaders, PerAppProxyHint)
{
    struct Case {
        const char* label;
        SubscriptionHeaders headers;
        std::optional<PerAppProxyHint> hint;
    };
    // Expected result of splitting the messy list in the second row.
    const QStringList packages{u"com.a"_s, u"com.b"_s, u"org.c"_s, u"net.d"_s};
    const Case cases[] = {
        {"neither header", {{u"per-app-proxy-mode"_s, u"exclude"_s}}, std::nullopt},
        {"list with commas, blanks and line breaks",
         {{u"per-app-proxy-list"_s, u" com.a,com.b ,, org.c\r\n\tnet.d,"_s}},
         PerAppProxyHint{true, u"include"_s, packages}},
        {"empty list and no flag", {{u"per-app-proxy-list"_s, u""_s}}, PerAppProxyHint{false, u"include"_s, {}}},
        {"flag off beats a list",
         {{u"per-app-proxy-list"_s, u"com.a"_s}, {u"per-app-proxy-enable"_s, u"false"_s}},
         PerAppProxyHint{false, u"include"_s, {u"com.a"_s}}},
        {"flag alone, mode lower-cased",
         {{u"per-app-proxy-enable"_s, u"YES"_s}, {u"per-app-proxy-mode"_s, u"Exclude"_s}},
         PerAppProxyHint{true, u"exclude"_s, {}}},
        {"unknown flag word uses the list",
         {{u"per-app-proxy-enable"_s, u"sure"_s}},
         PerAppProxyHint{false, u"include"_s, {}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse(c.headers).perAppProxy, c.hint) << c.label;
}

} // namespace
