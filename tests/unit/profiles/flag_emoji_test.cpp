#include <gtest/gtest.h>

#include "features/profiles/flag_emoji.h"

using namespace norv;
using namespace Qt::StringLiterals;

namespace {

TEST(FlagEmojiForHost, Table)
{
    const std::pair<QString, QString> cases[] = {
        {u"srv.nl"_s, u"🇳🇱"_s},               // ends with the code after a dot
        {u"srv-NL.Example.com"_s, u"🇳🇱"_s},   // letter case does not matter
        {u"node-uk"_s, u"🇬🇧"_s},              // hyphen then the code
        {u"gb.example"_s, u"🌐"_s},            // only at the start: no rule matches
        {u"de-1.example.com"_s, u"🌐"_s},      // begins with "de-", nothing else matches
        {u"frankfurt.de.example"_s, u"🇩🇪"_s}, // ".de" anywhere
        {u"us.de.example"_s, u"🇩🇪"_s},        // table order: "de" comes before "us"
        {u"x.nl.de"_s, u"🇳🇱"_s},              // "nl" is looked up first
        {u"berlin"_s, u"🇮🇳"_s},               // any plain ending counts
        {u"203.0.113.9"_s, u"🌐"_s},
        {QString(), u"🌐"_s},
    };
    for (const auto& [host, flag] : cases)
        EXPECT_EQ(flagEmojiForHost(host), flag) << host.toStdString();
}

} // namespace
