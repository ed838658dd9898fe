/*
 * Guesses a country flag from a host by testing the codes of kFlags in order against the
 * lower-cased host, falling back to a globe.
 */
#include "flag_emoji.h"

#include <array>

namespace norv {
namespace {

struct CountryFlag {
    QStringView code;
    QStringView flag;
};

// Lookup order matters: the first code found wins.
constexpr std::array<CountryFlag, 16> kFlags{{
    {u"nl", u"🇳🇱"},
    {u"de", u"🇩🇪"},
    {u"us", u"🇺🇸"},
    {u"fi", u"🇫🇮"},
    {u"se", u"🇸🇪"},
    {u"fr", u"🇫🇷"},
    {u"gb", u"🇬🇧"},
    {u"uk", u"🇬🇧"},
    {u"jp", u"🇯🇵"},
    {u"sg", u"🇸🇬"},
    {u"ru", u"🇷🇺"},
    {u"tr", u"🇹🇷"},
    {u"kz", u"🇰🇿"},
    {u"ca", u"🇨🇦"},
    {u"au", u"🇦🇺"},
    {u"in", u"🇮🇳"},
}};

bool containsAfter(const QString& host, QChar mark, QStringView code)
{
    QString needle = mark;
    needle.append(code);
    return host.contains(needle);
}

} // namespace

QString flagEmojiForHost(const QString& host)
{
    const QString lower = host.toLower();
    // A code counts after "." or "-" anywhere or at the very end: "x.de-us.com" gives DE, being
    // checked before US, and "abcde" also gives DE.
    for (const auto& entry : kFlags) {
        if (containsAfter(lower, u'.', entry.code) || containsAfter(lower, u'-', entry.code)
            || lower.endsWith(entry.code))
            return entry.flag.toString();
    }
    return QStringLiteral("🌐");
}

} // namespace norv
