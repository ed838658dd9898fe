/*
 * Checks how PingStyle grades a round-trip time in milliseconds into a tone and a localized label.
 * It also checks how CountryFlags decides whether a country code becomes a flag, stays as text, or
 * falls back to a globe.
 */
#include <gtest/gtest.h>

#include "l10n/app_localizations.h"
#include "theme/country_flag.h"
#include "theme/ping_style.h"

using namespace Qt::StringLiterals;
using norv::CountryFlags;
using norv::PingStyle;
using Tone = PingStyle::Tone;

TEST(PingStyleTest, TonesChangeExactlyAtTheThresholds)
{
    // Good covers 0 to 149 ms, Fair 150 to 399 and Bad 400 upward. A negative time, meaning no
    // response, is also Bad.
    const std::vector<std::pair<int, Tone>> cases{
        {-1, Tone::Bad},   {0, Tone::Good},  {149, Tone::Good}, {150, Tone::Fair},
        {399, Tone::Fair}, {400, Tone::Bad}, {5000, Tone::Bad},
    };
    for (const auto& [ms, tone] : cases)
        EXPECT_EQ(PingStyle::toneFor(ms), tone) << ms;
}

TEST(PingStyleTest, LabelsInBothLanguages)
{
    const auto& en = norv::lookupAppLocalizations(u"en"_s);
    const auto& ru = norv::lookupAppLocalizations(u"ru"_s);
    // labelFor takes the localization table to use, and any negative time turns into the
    // no-response wording.
    EXPECT_EQ(PingStyle::labelFor(42, &en), u"42 ms"_s);
    EXPECT_EQ(PingStyle::labelFor(0, &en), u"0 ms"_s);
    EXPECT_EQ(PingStyle::labelFor(-1, &en), u"no response"_s);
    EXPECT_EQ(PingStyle::labelFor(42, &ru), u"42 мс"_s);
    EXPECT_EQ(PingStyle::labelFor(-5, &ru), u"нет ответа"_s);
}

TEST(CountryFlagsTest, OnlyTwoCapitalsMakeAFlag)
{
    using Content = CountryFlags::Content;
    // Only a code of exactly two capital Latin letters yields a flag. Lowercase, mixed case, three
    // letters, one letter or a non-Latin letter keep the code, and an empty code gives the globe;
    // in every non-flag case flagFor returns an empty string.
    const std::vector<std::tuple<QString, Content, QString>> cases{
        {u"DE"_s, Content::Flag, u"🇩🇪"_s},    {u"AZ"_s, Content::Flag, u"🇦🇿"_s},
        {u"de"_s, Content::Code, QString()},  {u"De"_s, Content::Code, QString()},
        {u"DEU"_s, Content::Code, QString()}, {u"D"_s, Content::Code, QString()},
        {u"Ä1"_s, Content::Code, QString()},  {QString(), Content::Globe, QString()},
    };
    for (const auto& [code, content, flag] : cases) {
        EXPECT_EQ(CountryFlags::contentFor(code), content) << code.toStdString();
        EXPECT_EQ(CountryFlags::flagFor(code), flag) << code.toStdString();
    }
}
