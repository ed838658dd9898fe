/*
 * Checks JsonWriter against nlohmann's serializer and JsonReader against the JSON grammar. Written
 * text must equal nlohmann::ordered_json::dump byte for byte and read back to the same values,
 * valid input with every escape, number form and whitespace must be read correctly, and each
 * malformed text must raise JsonReadError.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "utils/json/json_reader.h"
#include "utils/json/json_writer.h"

using namespace norv;
using namespace Qt::StringLiterals;

namespace {

// Covers quote, backslash, slash, the short escapes, control characters at both ends of the range,
// DEL, U+2028, a Cyrillic letter and a character outside the BMP that needs a surrogate pair.
const QString kAwkward = u"q\" b\\ s/ \b\f\n\r\t \x01\x1f \x7f \u2028 Ж 😀"_s;

TEST(JsonWriter, EscapesLikeTheDocumentWriter)
{
    JsonWriter writer;
    writer.beginObject();
    writer.member(u"text", kAwkward);
    writer.integerMember(u"min", INT64_MIN);
    writer.member(u"none", std::optional<QString>());
    writer.key(u"list");
    writer.beginArray();
    writer.boolean(false);
    writer.beginObject();
    writer.endObject();
    writer.endArray();
    writer.endObject();

    // ordered_json keeps insertion order, so its member order matches the order the writer used.
    nlohmann::ordered_json expected;
    expected["text"] = kAwkward.toStdString();
    expected["min"] = INT64_MIN;
    expected["none"] = nullptr;
    expected["list"] = nlohmann::ordered_json::array({false, nlohmann::ordered_json::object()});
    // dump() with no indent gives compact text, so even the spacing must match.
    EXPECT_EQ(writer.text().toStdString(), expected.dump());

    JsonReader reader(writer.text());
    reader.beginObject();
    QStringView key;
    ASSERT_TRUE(reader.nextMember(key));
    EXPECT_EQ(key, u"text");
    EXPECT_EQ(reader.readString(), kAwkward);
    ASSERT_TRUE(reader.nextMember(key));
    EXPECT_EQ(reader.readInteger("min"), INT64_MIN);
}

TEST(JsonReader, AcceptsWhatJsonAllows)
{
    JsonReader reader(u" [ \"\\/\\u00e9\\ud83d\\ude00\" ,\t-0.5e+3,\r\n{ \"k\\u0031\" : [ ] } , true,null ]\n"_s);
    reader.beginArray();
    ASSERT_TRUE(reader.nextElement());
    EXPECT_EQ(reader.readString(), u"/é😀"_s);
    ASSERT_TRUE(reader.nextElement());
    // -0.5e+3 is exactly -500, so an integer read accepts a fraction and exponent form that names
    // a whole number.
    EXPECT_EQ(reader.readInteger("n"), -500);
    ASSERT_TRUE(reader.nextElement());
    reader.beginObject();
    QStringView key;
    ASSERT_TRUE(reader.nextMember(key));
    EXPECT_EQ(key, u"k1");
    reader.skipValue();
    EXPECT_FALSE(reader.nextMember(key));
    ASSERT_TRUE(reader.nextElement());
    EXPECT_TRUE(reader.readBool());
    ASSERT_TRUE(reader.nextElement());
    EXPECT_EQ(reader.peek(), JsonReader::Kind::null);
    reader.skipValue();
    EXPECT_FALSE(reader.nextElement());
    EXPECT_NO_THROW(reader.expectEnd());
}

TEST(JsonReader, RefusesWhatJsonDoesNot)
{
    // Trailing commas, leading zeros, bare dots, lone or unpaired surrogates, raw tabs in strings,
    // single quotes, unquoted keys and 600 nested arrays must all be refused; the last one checks
    // a nesting limit.
    const QString bad[] = {
        u"[1,]"_s,
        u"{\"a\":1,}"_s,
        u"[01]"_s,
        u"[1.]"_s,
        u"[.5]"_s,
        u"[-]"_s,
        u"[1e]"_s,
        u"[\"open]"_s,
        u"[\"tab\there\"]"_s,
        u"[\"\\x\"]"_s,
        u"[\"\\ud800\"]"_s,
        u"[\"\\udc00\"]"_s,
        u"[\"\\u12\"]"_s,
        u"[] x"_s,
        u"['a']"_s,
        u"[NaN]"_s,
        u"[tru]"_s,
        u"{\"a\" 1}"_s,
        u"{a:1}"_s,
        u"[1 2]"_s,
        u""_s,
        QString(600, u'[') + QString(600, u']'),
    };
    for (const QString& text : bad) {
        // Each text is skipped and then checked for trailing content, so an error found at either
        // stage counts.
        EXPECT_THROW(
            {
                JsonReader reader(text);
                reader.skipValue();
                reader.expectEnd();
            },
            JsonReadError)
            << text.left(40).toStdString();
    }
}

} // namespace
