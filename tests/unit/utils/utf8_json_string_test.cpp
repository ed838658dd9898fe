#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "utils/json/json_records.h"
#include "utils/json/utf8_json_string.h"

using norv::decodeUtf8JsonString;
using norv::endOfUtf8JsonString;

namespace {

// What a JSON library makes of `quoted`: its text, or none when it refuses it.
std::optional<std::string> libraryRead(const std::string& quoted)
{
    try {
        return nlohmann::json::parse(quoted).get<std::string>();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

} // namespace

// Every string is judged as a JSON library judges it, at every position of
// the sixteen-byte blocks the scan reads, and decodes to the same text.
TEST(Utf8JsonString, AgreesWithAJsonLibrary)
{
    const std::vector<std::string> bodies{
        "",
        "plain",
        R"(\" \\ \/ \b \f \n \r \t)",
        R"(\u0000\u00e9\u20AC)",
        R"(\ud83d\ude00 pair)",
        "\xd0\x9a\xd0\xbb\xd1\x8e\xd1\x87 \xe2\x82\xac \xf0\x9f\x99\x82", // Cyrillic, euro sign, emoji
        R"(\x)",                                                          // unknown escape
        R"(\u12)",                                                        // short \u
        R"(\ude00 low alone)",
        R"(\ud83d high alone)",
        R"(\ud83d\u0041 high then not low)",
        "tab\tinside",
        "\xc0\x80",         // overlong
        "\xed\xa0\x80",     // a surrogate in UTF-8
        "\xf4\x90\x80\x80", // above U+10FFFF
        "\xf5\x80\x80\x80",
        "\xe2\x82",  // cut short
        "\x80 lone", // a continuation byte alone
    };
    for (const std::string& body : bodies) {
        for (size_t lead = 0; lead < 18; ++lead) {
            const std::string quoted = '"' + std::string(lead, 'x') + body + '"';
            SCOPED_TRACE(quoted);
            const std::optional<std::string> expected = libraryRead(quoted);
            const std::string text = quoted + R"(,"next")";
            const size_t end = endOfUtf8JsonString(text, 0);
            if (!expected) {
                EXPECT_EQ(end, std::string::npos);
                continue;
            }
            ASSERT_EQ(end, quoted.size());
            EXPECT_EQ(decodeUtf8JsonString(quoted).toStdString(), *expected);
        }
    }
}

TEST(Utf8JsonString, AnUnterminatedStringHasNoEnd)
{
    const std::vector<std::string> texts{"", "x", "\"", "\"abc", "\"abc\\\"", '"' + std::string(40, 'a')};
    for (const std::string& text : texts)
        EXPECT_EQ(endOfUtf8JsonString(text, 0), std::string::npos) << text;
}

namespace {

// A record of one text member; anything else in it is skipped.
struct Named {
    QString name;

    static Named readJson(norv::JsonReader& reader)
    {
        Named named;
        reader.beginObject();
        QStringView key;
        while (reader.nextMember(key)) {
            if (key == u"name")
                named.name = reader.readString();
            else
                reader.skipValue();
        }
        return named;
    }
};

} // namespace

// A stored list read element by element from its escaped text reads as the
// decoded text does, whatever its elements hold, and a list of another
// shape goes to the reader of the whole text.
TEST(Utf8JsonString, ListsReadElementByElementAsFromTheWholeText)
{
    const std::vector<std::string> lists{
        "",
        "[]",
        " [ ] ",
        R"([{"name":"a"},{"name":"b"}])",
        R"( [ {"name" : "a" } ,
            {"name":"b"} ] )",
        R"([{"name":"[,]{}\"\\","x":[1,{"y":"]"}]},{"name":"é \u00e9 \ud83d\ude00"}])",
        R"([{"name":"a"},{"name":5},{"name":"c"}])", // one bad element
        R"([{"name":"a"},7,"x",{"name":"d"}])",
        R"([{"name":"a"},])",
        R"([,{"name":"a"}])",
        R"([{"name":"a"}] x)",
        R"([{"name":"a"},{"name":"b)",
        R"({"name":"a"})",
        "not json",
    };
    for (const std::string& list : lists) {
        SCOPED_TRACE(list);
        const std::string quoted = nlohmann::json(list).dump();
        const auto byElement = norv::readEncodedJsonListPartly<Named>(quoted);
        const auto whole = norv::readJsonListPartly<Named>(QString::fromStdString(list));
        EXPECT_EQ(byElement.unreadable, whole.unreadable);
        ASSERT_EQ(byElement.records.size(), whole.records.size());
        for (qsizetype i = 0; i < whole.records.size(); ++i)
            EXPECT_EQ(byElement.records[i].name, whole.records[i].name);
    }
}
