/*
 * Tests RoutingSettings, the stored routing switches. It checks the exact JSON text, the round
 * trip through fromStoredText, and which members read leniently and which throw. It also covers
 * effectiveAppMode, copyWith, equality and hashing, and RoutingMode's names and localized labels.
 * fromJson throws std::invalid_argument for a strict member of the wrong type, while
 * fromStoredText falls back to defaults() for any text it cannot read.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "features/routing/routing_settings.h"
#include "l10n/app_localizations.h"

using namespace norv;
using namespace Qt::StringLiterals;
using nlohmann::ordered_json;

namespace {

// Throws both on malformed JSON and on the strict members fromJson rejects.
RoutingSettings fromText(const char* text)
{
    return RoutingSettings::fromJson(ordered_json::parse(text));
}

// The other fields keep their default-constructed values. The lenient apps case shows these match
// defaults() apart from the list.
RoutingSettings withApps(AppSplitMode mode, QStringList apps)
{
    RoutingSettings settings;
    settings.appMode = mode;
    settings.apps = std::move(apps);
    return settings;
}

} // namespace

TEST(RoutingSettings, DefaultInstanceWritesTheExactText)
{
    // This key order and these names form the stored text. fromText("{}") equalling the defaults
    // shows every member is optional.
    EXPECT_EQ(RoutingSettings::defaults().toJson().dump(),
              R"({"mode":"subscription","bypassLan":true,"blockAds":false,"blockQuic":false,)"
              R"("appMode":"all","apps":[],"mobileProfileId":""})");
    EXPECT_EQ(fromText("{}"), RoutingSettings::defaults());
}

TEST(RoutingSettings, JsonRoundTripKeepsEveryField)
{
    RoutingSettings settings;
    settings.mode = RoutingMode::ruDirect;
    settings.bypassLan = false;
    settings.blockAds = true;
    settings.blockQuic = true;
    settings.appMode = AppSplitMode::only;
    settings.apps = {u"org.mozilla.firefox"_s, u"телеграм"_s};
    settings.mobileProfileId = u"s1-vless-host"_s;
    const std::string text = settings.toJson().dump();
    EXPECT_EQ(text, R"({"mode":"ruDirect","bypassLan":false,"blockAds":true,"blockQuic":true,"appMode":"only",)"
                    R"("apps":["org.mozilla.firefox","телеграм"],"mobileProfileId":"s1-vless-host"})");
    // fromStoredText reads exactly the text toJson produced, including non-ASCII app names, back
    // into an equal value.
    EXPECT_EQ(RoutingSettings::fromStoredText(QString::fromStdString(text)), settings);
}

TEST(RoutingSettings, ReadsEachMemberLeniently)
{
    struct Case {
        const char* json;
        RoutingSettings expected;
    };
    RoutingSettings bypass = RoutingSettings::defaults();
    bypass.appMode = AppSplitMode::bypass;
    // bypass differs from the defaults only in appMode, so its single matching row proves that the
    // exact name was taken.
    const Case cases[] = {
        // Names compare case-sensitively; any other value, of any type, is the default.
        {R"({"mode":"RuDirect"})", RoutingSettings::defaults()},
        {R"({"mode":"ruDirect "})", RoutingSettings::defaults()},
        {R"({"mode":1})", RoutingSettings::defaults()},
        {R"({"mode":["ruDirect"]})", RoutingSettings::defaults()},
        {R"({"appMode":"Bypass"})", RoutingSettings::defaults()},
        {R"({"appMode":{"bypass":true}})", RoutingSettings::defaults()},
        {R"({"appMode":"bypass"})", bypass},
        // Null reads as absent.
        {R"({"mode":null,"bypassLan":null,"blockAds":null,"blockQuic":null,"appMode":null,"apps":null,)"
         R"("mobileProfileId":null})",
         RoutingSettings::defaults()},
        // Only non-empty strings survive in the split list, in order.
        {R"({"apps":["a.b", "", 3, null, "c.d", true]})", withApps(AppSplitMode::all, {u"a.b"_s, u"c.d"_s})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fromText(c.json), c.expected) << c.json;
}

TEST(RoutingSettings, StrictMembersOfTheWrongTypeFailTheWholeRead)
{
    // Booleans given as text or numbers, apps given as a string or an object, a numeric
    // mobileProfileId, and a top level that is not an object all throw.
    const char* cases[] = {
        R"({"bypassLan":"true"})",
        R"({"blockAds":1})",
        R"({"blockQuic":"false"})",
        R"({"apps":"a.b"})",
        R"({"apps":{"0":"a"}})",
        R"({"mobileProfileId":5})",
        R"([])",
        R"("subscription")",
    };
    for (const char* json : cases)
        EXPECT_THROW(fromText(json), std::invalid_argument) << json;

    RoutingSettings stored = RoutingSettings::fromStoredText(uR"({"mode":"ruDirect","bypassLan":"no"})"_s);
    EXPECT_EQ(stored, RoutingSettings::defaults()) << "one bad member discards the whole stored value";
    // An empty text, text that does not parse, and a JSON array all give the defaults instead of
    // an exception.
    EXPECT_EQ(RoutingSettings::fromStoredText({}), RoutingSettings::defaults());
    EXPECT_EQ(RoutingSettings::fromStoredText(u"{not json"_s), RoutingSettings::defaults());
    EXPECT_EQ(RoutingSettings::fromStoredText(u"[1,2]"_s), RoutingSettings::defaults());
}

TEST(RoutingSettings, EffectiveAppModeNeedsAListedApp)
{
    // bypass and only need at least one listed app, or they fall back to all. all stays all even
    // when apps are listed.
    EXPECT_EQ(withApps(AppSplitMode::bypass, {}).effectiveAppMode(), AppSplitMode::all);
    EXPECT_EQ(withApps(AppSplitMode::only, {}).effectiveAppMode(), AppSplitMode::all);
    EXPECT_EQ(withApps(AppSplitMode::bypass, {u"a.b"_s}).effectiveAppMode(), AppSplitMode::bypass);
    EXPECT_EQ(withApps(AppSplitMode::only, {u"a.b"_s}).effectiveAppMode(), AppSplitMode::only);
    EXPECT_EQ(withApps(AppSplitMode::all, {u"a.b"_s}).effectiveAppMode(), AppSplitMode::all);
}

TEST(RoutingSettings, CopyWithChangesOnlyTheSwitchesGiven)
{
    RoutingSettings original = withApps(AppSplitMode::only, {u"a.b"_s});
    original.mobileProfileId = u"p1"_s;

    // copyWith takes designated initializers for mode, bypassLan, blockAds and blockQuic. Fields
    // left unset keep their values, and apps, appMode and mobileProfileId are carried over
    // unchanged.
    const RoutingSettings copy = original.copyWith({.blockAds = true});
    RoutingSettings expected = original;
    expected.blockAds = true;
    EXPECT_EQ(copy, expected);
    EXPECT_EQ(copy.apps, QStringList{u"a.b"_s});
    EXPECT_EQ(copy.appMode, AppSplitMode::only);

    const RoutingSettings all = original.copyWith(
        {.mode = RoutingMode::ruDirect, .bypassLan = false, .blockAds = true, .blockQuic = true});
    EXPECT_EQ(all.mode, RoutingMode::ruDirect);
    EXPECT_FALSE(all.bypassLan);
    EXPECT_TRUE(all.blockQuic);
    EXPECT_EQ(all.mobileProfileId, u"p1"_s);
    EXPECT_EQ(original.copyWith({}), original);
}

TEST(RoutingSettings, EqualityAndHashCoverEveryField)
{
    const RoutingSettings base = withApps(AppSplitMode::bypass, {u"a"_s, u"b"_s});
    EXPECT_EQ(base, withApps(AppSplitMode::bypass, {u"a"_s, u"b"_s}));
    EXPECT_EQ(qHash(base), qHash(withApps(AppSplitMode::bypass, {u"a"_s, u"b"_s})));
    // std::hash gives the same value as qHash, so the type works in both standard and Qt hashed
    // containers.
    EXPECT_EQ(std::hash<RoutingSettings>{}(base), qHash(base));

    RoutingSettings otherProfile = base;
    otherProfile.mobileProfileId = u"x"_s;
    // Each variant differs from base in one field, and the order of apps counts. The set ends with
    // nine members, so none of them compares equal to another.
    const RoutingSettings variants[] = {
        withApps(AppSplitMode::bypass, {u"b"_s, u"a"_s}), // same texts, other order
        withApps(AppSplitMode::bypass, {u"a"_s}),
        withApps(AppSplitMode::only, {u"a"_s, u"b"_s}),
        base.copyWith({.mode = RoutingMode::ruDirect}),
        base.copyWith({.bypassLan = false}),
        base.copyWith({.blockAds = true}),
        base.copyWith({.blockQuic = true}),
        otherProfile,
    };
    QSet<RoutingSettings> distinct{base};
    for (const auto& variant : variants) {
        EXPECT_NE(variant, base);
        distinct.insert(variant);
    }
    EXPECT_EQ(distinct.size(), 1 + qsizetype(std::size(variants)));
}

TEST(RoutingMode, NamesAndLabels)
{
    EXPECT_EQ(routingModeName(RoutingMode::subscription), u"subscription"_s);
    EXPECT_EQ(routingModeName(RoutingMode::ruDirect), u"ruDirect"_s);
    // lookupAppLocalizations picks the label table by language code.
    const AppLocalizations& en = lookupAppLocalizations(u"en"_s);
    const AppLocalizations& ru = lookupAppLocalizations(u"ru"_s);
    EXPECT_EQ(routingModeLabel(RoutingMode::subscription, en), u"From subscription"_s);
    EXPECT_EQ(routingModeLabel(RoutingMode::ruDirect, en), u"Russian sites direct"_s);
    EXPECT_EQ(routingModeLabel(RoutingMode::subscription, ru), u"Как в подписке"_s);
    EXPECT_EQ(routingModeLabel(RoutingMode::ruDirect, ru), u"Рунет напрямую"_s);
    // An index past the last mode reads as the last one.
    EXPECT_EQ(routingModeLabel(RoutingMode(7), ru), u"Рунет напрямую"_s);
}
