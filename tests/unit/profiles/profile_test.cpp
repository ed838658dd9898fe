/*
 * Checks how a single profile and a list of profiles turn into JSON text and back, how lenient
 * that reading is, and when it fails with JsonReadError. It also covers protocol names and labels,
 * and the ISO date writer the profile format relies on. Output members appear in a fixed order,
 * with absent optionals written as null. A list that holds any bad element fails as a whole.
 */
#include <gtest/gtest.h>

#include "features/profiles/profile.h"
#include "interface_language.h"
#include "utils/json/iso_date_time.h"
#include "utils/json/json_reader.h"

using namespace norv;
using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// Fills every serialised member with a non-default value, so a round trip would show any member
// that is lost or changed.
Profile fullProfile()
{
    Profile profile;
    profile.id = u"s1-vless-h-443-u-"_s;
    profile.name = u"Амстердам"_s;
    profile.protocol = ProfileProtocol::tuic;
    profile.host = u"h.example"_s;
    profile.port = 443;
    profile.userId = u"u"_s;
    profile.tlsEnabled = true;
    profile.rawKey = u"tuic://u@h.example:443#%D0%90"_s;
    profile.expiresAt = QDateTime(QDate(2025, 3, 7), QTime(12, 0, 0, 250));
    profile.serverName = u"Амстердам"_s;
    profile.subscriptionUrl = u"https://s.example/x"_s;
    profile.subscriptionId = u"s1"_s;
    return profile;
}

// A default profile writes tlsEnabled as true and each unset optional as null; a local expiry date
// is written with milliseconds and no zone suffix.
TEST(ProfileJson, WritesTwelveMembersInOrder)
{
    Profile standalone;
    standalone.id = u"k"_s;
    standalone.name = u"N"_s;
    standalone.protocol = ProfileProtocol::shadowsocks;
    EXPECT_EQ(standalone.toJson().dump(),
              R"({"id":"k","name":"N","protocol":"shadowsocks","host":"","port":0,"userId":null,"tlsEnabled":true,)"
              R"("rawKey":"","expiresAt":null,"serverName":null,"subscriptionUrl":null,"subscriptionId":null})");
    EXPECT_EQ(fullProfile().toJson()["expiresAt"], "2025-03-07T12:00:00.250");
}

// A UTC date gains a Z suffix and reads back as the same UTC time. Empty text gives an empty list
// rather than an error.
TEST(ProfileJson, RoundTripsThroughTheList)
{
    Profile utc = fullProfile();
    utc.id = u"other"_s;
    utc.expiresAt = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    const QList<Profile> list{fullProfile(), utc};
    const QString text = Profile::listToJson(list);
    EXPECT_TRUE(text.contains(u"\"2026-01-01T00:00:00.000Z\""_s));
    EXPECT_EQ(Profile::listFromJson(text), list);
    EXPECT_TRUE(Profile::listFromJson(QString()).isEmpty());
}

// A fractional port is cut down to its whole part, 443.9 giving 443; an unknown protocol becomes
// vless; a null tlsEnabled counts as missing and gives true.
TEST(ProfileJson, ReadsMissingMembersWithDefaults)
{
    const Profile profile = Profile::fromJson(
        Json::parse(R"({"port":443.9,"protocol":"wireguard","tlsEnabled":null})"));
    EXPECT_EQ(profile.id, u""_s);
    {
        testsupport::InterfaceLanguage russian(AppLanguage::ru);
        // A missing name and a null name get the same untitled text, which follows the current
        // interface language.
        EXPECT_EQ(Profile::fromJson(Json::object()).name, u"Без имени"_s);
        EXPECT_EQ(Profile::fromJson(Json{{"name", nullptr}}).name, u"Без имени"_s);
    }
    testsupport::InterfaceLanguage english(AppLanguage::en);
    EXPECT_EQ(Profile::fromJson(Json::object()).name, u"Untitled"_s);
    EXPECT_EQ(profile.protocol, ProfileProtocol::vless);
    EXPECT_EQ(profile.port, 443);
    EXPECT_TRUE(profile.tlsEnabled);
    EXPECT_FALSE(profile.userId);
    EXPECT_FALSE(profile.expiresAt);
    // A present but empty name stays empty.
    EXPECT_EQ(Profile::fromJson(Json::parse(R"({"name":""})")).name, u""_s);
}

// Fractions of zero, three or six digits are all accepted. An offset is converted to the same
// instant, so 15:00 at +03:00 equals 12:00 UTC.
TEST(ProfileJson, ReadsDatesLeniently)
{
    const auto expiresAt = [](const char* text) { return Profile::fromJson(Json{{"expiresAt", text}}).expiresAt; };
    const QDateTime local(QDate(2025, 3, 7), QTime(12, 0));
    EXPECT_EQ(expiresAt("2025-03-07T12:00:00"), local);
    EXPECT_EQ(expiresAt("2025-03-07T12:00:00.000"), local);
    EXPECT_EQ(expiresAt("2025-03-07T12:00:00.000000"), local);
    EXPECT_EQ(expiresAt("2025-03-07T12:00:00Z"), QDateTime(QDate(2025, 3, 7), QTime(12, 0), Qt::UTC));
    EXPECT_EQ(expiresAt("2025-03-07T15:00:00+03:00"), QDateTime(QDate(2025, 3, 7), QTime(12, 0), Qt::UTC));
    // Text that is not a date gives no date rather than an error, but a number where a date text
    // belongs is a read error.
    EXPECT_FALSE(expiresAt("next tuesday"));
    EXPECT_THROW(Profile::fromJson(Json{{"expiresAt", 1741348800}}), JsonReadError);
}

// Each text has a member of the wrong JSON type, a port outside the integer range (1e30 and 2^32),
// or an array where an object belongs.
TEST(ProfileJson, WrongMemberTypesAreReadErrors)
{
    for (const char* text : {R"({"port":"443"})", R"({"name":5})", R"({"userId":false})", R"({"tlsEnabled":"yes"})",
                             R"({"port":1e30})", R"({"port":4294967296})", R"([1])"})
        EXPECT_THROW(Profile::fromJson(Json::parse(text)), JsonReadError) << text;
}

// Unlike the repository's load, which keeps the good records, listFromJson fails entirely on one
// bad element. chopped(1) drops the closing bracket so another element can be appended.
TEST(ProfileJson, OneBadElementEmptiesTheWholeList)
{
    const QString good = Profile::listToJson({fullProfile()});
    EXPECT_EQ(Profile::listFromJson(good).size(), 1);
    // The second element carries its port as a text.
    const QString bad = good.chopped(1) + uR"(,{"id":"x","port":"443"}])"_s;
    EXPECT_THROW(Profile::listFromJson(bad), JsonReadError);
    EXPECT_THROW(Profile::listFromJson(u"{}"_s), JsonReadError);
    EXPECT_THROW(Profile::listFromJson(u"[1]"_s), JsonReadError);
    EXPECT_THROW(Profile::listFromJson(u"[{"_s), JsonReadError);
}

// Labels are display text, while names round-trip through profileProtocolFromName; that lookup
// rejects a label such as "VLESS", so it does not match on case-folded text.
TEST(ProfileProtocolNames, NamesAndLabels)
{
    const std::pair<ProfileProtocol, const char*> labels[] = {
        {ProfileProtocol::vless, "VLESS"},         {ProfileProtocol::vmess, "VMess"},
        {ProfileProtocol::trojan, "Trojan"},       {ProfileProtocol::shadowsocks, "Shadowsocks"},
        {ProfileProtocol::hysteria2, "Hysteria2"}, {ProfileProtocol::tuic, "TUIC"},
    };
    for (const auto& [protocol, label] : labels) {
        EXPECT_EQ(profileProtocolLabel(protocol), QString::fromLatin1(label));
        EXPECT_EQ(profileProtocolFromName(profileProtocolName(protocol)), protocol);
    }
    EXPECT_FALSE(profileProtocolFromName(u"VLESS"));
}

TEST(IsoDateTime, WritesMillisecondsAndZOnlyForUtc)
{
    // Milliseconds are always written with three digits, 7 ms giving .007, and the Z suffix
    // appears only for UTC.
    EXPECT_EQ(toIsoDateTime(QDateTime(QDate(2025, 3, 7), QTime(12, 0))), u"2025-03-07T12:00:00.000"_s);
    EXPECT_EQ(toIsoDateTime(QDateTime(QDate(2025, 3, 7), QTime(12, 0, 0, 7), Qt::UTC)), u"2025-03-07T12:00:00.007Z"_s);
}

} // namespace
