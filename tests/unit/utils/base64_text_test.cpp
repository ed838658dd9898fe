#include <gtest/gtest.h>

#include <QByteArray>

#include "utils/text/base64_text.h"

using namespace norv;
using namespace Qt::StringLiterals;

namespace {

// What Qt's own decoder makes of the text under the same rules: map the
// URL-safe letters, pad with "=", abort on any decoding error.
std::optional<QString> qtDecoded(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    QByteArray bytes((text.size() + 3) / 4 * 4, '=');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u >= 0x80)
            return std::nullopt;
        bytes[i] = u == u'-' ? '+' : u == u'_' ? '/' : char(u);
    }
    const auto decoded = QByteArray::fromBase64Encoding(bytes, QByteArray::AbortOnBase64DecodingErrors);
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return std::nullopt;
    return decodeUtf8Strict(decoded.decoded);
}

void expectSameAsQt(const QString& text)
{
    const auto expected = qtDecoded(text);
    const auto actual = decodeBase64Padded(QStringView(text));
    ASSERT_EQ(actual.has_value(), expected.has_value()) << text.toStdString();
    if (expected)
        ASSERT_EQ(*actual, *expected) << text.toStdString();
}

// Every short text over characters of each kind: letters of both alphabets,
// padding, a blank, a non-ASCII letter and a NUL.
TEST(Base64Text, AgreesWithQtOnEveryShortText)
{
    const QString kinds = u"Qz9+/-_= \u00e9"_s + QChar(0);
    for (int length = 0; length <= 5; ++length) {
        std::vector<int> digits(length, 0);
        for (;;) {
            QString text;
            for (int d : digits)
                text.append(kinds[d]);
            expectSameAsQt(text);
            int i = 0;
            while (i < length && ++digits[i] == kinds.size())
                digits[i++] = 0;
            if (i == length)
                break;
        }
    }
}

TEST(Base64Text, AgreesWithQtOnLongerTexts)
{
    const QString payload = QString::fromLatin1(
        QByteArray("{\"add\":\"h\u00e9.example\",\"port\":443} and more").toBase64());
    const QString urlSafe = QString::fromLatin1(
        QByteArray("\xfb\xff\xfe subjects?").toBase64(QByteArray::Base64UrlEncoding));
    for (const QString& text : {
             payload,
             QString(payload).remove(u'='),
             payload + u"="_s,
             QString(payload).insert(9, u'='),
             QString(payload).insert(17, u'*'),
             QString(payload).replace(5, 1, QChar(0x0416)),
             urlSafe,
             u"/////w"_s, // bytes that are not UTF-8
             u"Zm9vYg==Zm9v"_s,
         })
        expectSameAsQt(text);
}

TEST(Base64Text, DecodesBothAlphabets)
{
    EXPECT_EQ(decodeBase64Padded(u"Pz8-"_s), u"??>"_s);
    EXPECT_EQ(decodeBase64Padded(u"Pz8+"_s), u"??>"_s);
    EXPECT_EQ(decodeBase64Padded(u"Pz8_"_s), u"???"_s);
    EXPECT_EQ(decodeBase64Padded(u"Zm9vYmE"_s), u"fooba"_s);
    EXPECT_EQ(decodeBase64Padded(u"Zm9vYg"_s), u"foob"_s);
}

TEST(Base64Text, IgnoringWhiteSpaceDropsItAnywhere)
{
    const std::pair<QString, std::optional<QString>> cases[] = {
        {u"aGVsbG8="_s, u"hello"_s},
        {u"  aGVs\nbG8 "_s, u"hello"_s}, // white space anywhere is removed
        {u"aGVsbG8"_s, u"hello"_s},      // padding optional
        {u"Pj4_"_s, u">>?"_s},           // URL-safe alphabet
        {u"Pj4/"_s, u">>?"_s},
        {u" \t "_s, std::nullopt},
        {u"a"_s, std::nullopt},            // one character too many
        {u"aGVsbG8=aGk="_s, std::nullopt}, // padding in the middle
        {u"//79"_s, std::nullopt},         // not UTF-8
        {u"aGVsbG8*"_s, std::nullopt},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(decodeBase64IgnoringWhiteSpace(input), expected) << input.toStdString();
}

// Inside a share link a blank within the block means the link is broken.
TEST(Base64Text, TrimmedOnlyDropsWhiteSpaceAtTheEnds)
{
    const std::pair<QString, std::optional<QString>> cases[] = {
        {u" \taGVsbG8=\r\n"_s, u"hello"_s}, {u"\uFEFFaGVsbG8"_s, u"hello"_s}, // a byte-order mark left by a copy
        {u"aGVs\nbG8"_s, std::nullopt},     {u"aGVs bG8="_s, std::nullopt},   {u" \t "_s, std::nullopt},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(decodeBase64Trimmed(input), expected) << input.toStdString();
}

} // namespace
