/*
 * Table-driven checks of the server display helpers. Display names lose flag emoji and have their
 * whitespace folded, and fall back to the protocol label when nothing is left. Country codes are
 * read from a single flag or from the first flag in a text. A profile's country prefers a code
 * taken from its host over the flag in its name.
 */
#include <gtest/gtest.h>

#include "features/servers/server_display.h"

using namespace Qt::StringLiterals;
using namespace norv;

namespace {

// Only name, host and protocol are set. The default protocol is trojan, so a name that empties out
// displays as "Trojan".
Profile named(const QString& name, const QString& host = u"203.0.113.9"_s,
              ProfileProtocol protocol = ProfileProtocol::trojan)
{
    Profile profile;
    profile.name = name;
    profile.host = host;
    profile.protocol = protocol;
    return profile;
}

std::string text(const std::optional<QString>& value)
{
    return value ? value->toStdString() : "<none>";
}

} // namespace

TEST(ServerDisplay, DisplayNames)
{
    const struct {
        QString name;
        const char* expected;
    } cases[] = {
        {u"🇩🇪 Frankfurt"_s, "Frankfurt"},
        {u"Frank🇩🇪furt"_s, "Frankfurt"},
        {u"  Amsterdam \t\n 2  "_s, "Amsterdam 2"},
        {u"Tokyo 🇯🇵 🇯🇵 fast"_s, "Tokyo fast"},
        {u"\u00a0Riga\u2003\ufeffLV\u00a0"_s, "Riga LV"},
        {u"🇩🇪🇫🇷"_s, "Trojan"},
        {u"  "_s, "Trojan"},
        {u"Zürich ✈"_s, "Zürich ✈"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(displayNameFor(named(c.name)).toStdString(), c.expected) << c.name.toStdString();
}

TEST(ServerDisplay, CountryCodes)
{
    // Regional indicator symbols occupy U+1F1E6 to U+1F1FF; the code points on either side of that
    // range are rejected.
    EXPECT_TRUE(isRegional(0x1F1E6));
    EXPECT_TRUE(isRegional(0x1F1FF));
    EXPECT_FALSE(isRegional(0x1F1E5));
    EXPECT_FALSE(isRegional(0x1F200));

    // codeFromFlag accepts only a text that is exactly one flag, while codeFromText takes the
    // first flag anywhere. A lone indicator, or two indicators separated by other text, is not a
    // flag.
    const struct {
        QString text;
        const char* fromFlag;
        const char* fromText;
    } cases[] = {
        {u"🇩🇪"_s, "DE", "DE"},        {u"🇦🇿"_s, "AZ", "AZ"},
        {u" 🇩🇪"_s, "<none>", "DE"},   {u"Berlin 🇩🇪 🇫🇷"_s, "<none>", "DE"},
        {u"🇩"_s, "<none>", "<none>"}, {u"🇩 x 🇪"_s, "<none>", "<none>"},
        {u"🌐"_s, "<none>", "<none>"}, {u"DE"_s, "<none>", "<none>"},
        {u""_s, "<none>", "<none>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text(codeFromFlag(c.text)), c.fromFlag) << c.text.toStdString();
        EXPECT_EQ(text(codeFromText(c.text)), c.fromText) << c.text.toStdString();
    }
}

TEST(ServerDisplay, CountryOfAServerPrefersItsHost)
{
    // The host's "nl" part wins over the French flag; a numeric host falls back to the flag; with
    // no flag there is no code.
    EXPECT_EQ(text(countryCodeFor(named(u"🇫🇷 Paris"_s, u"srv-nl.example.com"_s))), "NL");
    EXPECT_EQ(text(countryCodeFor(named(u"🇫🇷 Paris"_s, u"203.0.113.9"_s))), "FR");
    EXPECT_EQ(text(countryCodeFor(named(u"Paris"_s, u"203.0.113.9"_s))), "<none>");
}
