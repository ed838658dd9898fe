#include <gtest/gtest.h>

#include "services/auto_fallback.h"

using namespace Qt::StringLiterals;
using norv::Profile;
using norv::ProfileProtocol;

namespace {

Profile server(const char* id, ProfileProtocol protocol, const char* host, QString rawKey = {})
{
    Profile profile;
    profile.id = QString::fromLatin1(id);
    profile.protocol = protocol;
    profile.host = QString::fromLatin1(host);
    profile.rawKey = std::move(rawKey);
    return profile;
}

const Profile kCurrent = server("cur", ProfileProtocol::vless, "a.example", u"vless://u@a.example?security=reality"_s);
const Profile kReality = server("reality", ProfileProtocol::vless, "a.example",
                                u"vless://u@a.example?security=reality"_s);
const Profile kXhttp = server("xhttp", ProfileProtocol::vless, "a.example", u"vless://u@a.example?type=xhttp"_s);
const Profile kHy2 = server("hy2", ProfileProtocol::hysteria2, "a.example", u"hy2://p@a.example"_s);
const Profile kTrojan = server("trojan", ProfileProtocol::trojan, "a.example", u"trojan://p@a.example"_s);
const Profile kFar1 = server("far1", ProfileProtocol::vmess, "b.example");
const Profile kFar2 = server("far2", ProfileProtocol::shadowsocks, "c.example");

} // namespace

TEST(AutoFallback, TransportRank)
{
    const std::vector<std::pair<Profile, int>> cases{
        {kReality, 0},
        {kXhttp, 1},
        {server("x", ProfileProtocol::vless, "h", u"vless://u@h?type=SplitHTTP"_s), 1},
        {server("x", ProfileProtocol::vless, "h", u"vless://u@h?type=xhttp&type=ws"_s), 0},
        // The builder turns these into XHTTP too, but they rank as plain VLESS.
        {server("x", ProfileProtocol::vless, "h", u"vless://u@h?type=h2"_s), 0},
        {server("x", ProfileProtocol::vless, "h", u"vless://u@[::1"_s), 0},
        {kHy2, 2},
        {kTrojan, 3},
        {kFar1, 3},
        {kFar2, 3},
        {server("x", ProfileProtocol::tuic, "h"), 3},
    };
    for (const auto& [profile, rank] : cases)
        EXPECT_EQ(norv::transportRank(profile), rank) << profile.rawKey.toStdString();
}

TEST(AutoFallback, PickFallback)
{
    struct Case {
        const char* name;
        QList<Profile> candidates;
        QHash<QString, int> delays;
        const char* expected; // id, or nullptr for none
    };
    const std::vector<Case> cases{
        {"everything else dead", {kCurrent, kReality, kFar1}, {{u"cur"_s, -1}, {u"reality"_s, -1}}, nullptr},
        {"the current server never comes back", {kCurrent, kFar1}, {{u"cur"_s, 10}, {u"far1"_s, -1}}, nullptr},
        {"robust transport beats speed on the same host",
         {kCurrent, kXhttp, kReality, kFar1},
         {{u"xhttp"_s, 100}, {u"reality"_s, 300}, {u"far1"_s, 5}},
         "reality"},
        {"Hysteria2 beats Trojan", {kTrojan, kHy2}, {{u"trojan"_s, 40}, {u"hy2"_s, 50}}, "hy2"},
        {"same rank: the faster", {kXhttp, kHy2, kReality}, {{u"hy2"_s, 5}, {u"xhttp"_s, 70}}, "xhttp"},
        {"no live server on the host: the fastest elsewhere",
         {kCurrent, kReality, kFar1, kFar2},
         {{u"reality"_s, -1}, {u"far1"_s, 120}, {u"far2"_s, 80}},
         "far2"},
        {"a delay of 0 is alive", {kFar1, kFar2}, {{u"far1"_s, 0}, {u"far2"_s, 80}}, "far1"},
        {"ties keep the session order", {kFar2, kFar1}, {{u"far1"_s, 80}, {u"far2"_s, 80}}, "far2"},
        {"host names compare exactly",
         {server("upper", ProfileProtocol::vless, "A.example"), kFar1},
         {{u"upper"_s, 90}, {u"far1"_s, 80}},
         "far1"},
    };
    for (const Case& c : cases) {
        const auto picked = norv::pickFallback(kCurrent, c.candidates, c.delays);
        if (c.expected)
            EXPECT_EQ(picked ? picked->id.toStdString() : "none", c.expected) << c.name;
        else
            EXPECT_FALSE(picked.has_value()) << c.name;
    }
}
