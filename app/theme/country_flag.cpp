/*
 * Decides what a country chip shows for a code. A code of exactly two ASCII capitals gets a
 * regional-indicator flag, an empty code gets the globe, and any other code is shown as text.
 */
#include "country_flag.h"

#include <QQmlEngine>

namespace norv {
namespace {

// Only ASCII A-Z counts, so "us", "GBR" and "É1" all fail.
bool isTwoCapitals(const QString& code)
{
    return code.size() == 2 && std::all_of(code.begin(), code.end(), [](QChar ch) {
               return ch >= QLatin1Char('A') && ch <= QLatin1Char('Z');
           });
}

} // namespace

CountryFlags* CountryFlags::create(QQmlEngine*, QJSEngine*)
{
    static auto* const flags = new CountryFlags();
    QQmlEngine::setObjectOwnership(flags, QQmlEngine::CppOwnership);
    return flags;
}

CountryFlags::Content CountryFlags::contentFor(const QString& code)
{
    if (code.isEmpty())
        return Content::Globe;
    return isTwoCapitals(code) ? Content::Flag : Content::Code;
}

QString CountryFlags::flagFor(const QString& code)
{
    if (!isTwoCapitals(code))
        return {};
    // Adding kShift turns 'A' (0x41) into U+1F1E6, so each letter lands on its regional indicator,
    // and the pair renders as one flag.
    constexpr char32_t kShift = 0x1F1A5;
    const char32_t pair[2] = {code.at(0).unicode() + kShift, code.at(1).unicode() + kShift};
    return QString::fromUcs4(pair, 2);
}

} // namespace norv
