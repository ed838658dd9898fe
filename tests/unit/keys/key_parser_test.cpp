/*
 * Tests KeyParser::parse, which trims pasted text, unwraps client import links and classifies the
 * result by its leading scheme, returning both the type and the text it kept. A table of
 * ClassifyCase rows drives one parameterised test. PrintTo and the name generator turn each row's
 * label into readable failure output and a valid test name. Two further tests bound how deeply
 * import links may nest, and the last one checks that keyTypeName spells each enum value as its
 * identifier.
 */
#include <gtest/gtest.h>

#include "features/keys/key_parser.h"

using namespace norv;
using namespace Qt::StringLiterals;

namespace {

// One table row: label names the case, input goes to parse, and type and text are what the
// returned ParsedKey must hold.
struct ClassifyCase {
    const char* label;
    QString input;
    KeyType type;
    QString text;
};

// gtest calls this to print a failing parameter, so failures show the label rather than the raw
// bytes of the struct.
void PrintTo(const ClassifyCase& c, std::ostream* os)
{
    *os << c.label;
}

class KeyParserClassifies : public ::testing::TestWithParam<ClassifyCase> {};

TEST_P(KeyParserClassifies, TypeAndText)
{
    const auto& c = GetParam();
    const ParsedKey parsed = KeyParser::parse(c.input);
    // Types are compared by name so a mismatch prints words instead of enum numbers.
    EXPECT_EQ(keyTypeName(parsed.type), keyTypeName(c.type));
    EXPECT_EQ(parsed.text, c.text);
}

// A link shared by several rows; its scheme makes it a vless key.
const QString kVless = QStringLiteral("vless://uuid@host.example:443?security=tls#Name");

// White space around the text is trimmed, including a no-break space, a byte-order mark and an em
// space. Share-link prefixes match only in lower case, while http and https are compared
// lower-cased and need a host and a single line. Text of several lines is kept whole, with the
// first link deciding the type. Known client import links are unwrapped through the last url
// parameter, form-decoded so "+" becomes a space, or else through the text after add/,
// install-config/ or import/, which must be lower case and percent-decode cleanly. Each nesting
// level decodes once, so "%253A" becomes "%3A" and then ":".
INSTANTIATE_TEST_SUITE_P(
    Table, KeyParserClassifies,
    ::testing::Values(
        ClassifyCase{"empty", QString(), KeyType::unknown, QString()},
        ClassifyCase{"only blanks", QStringLiteral(" \t\n "), KeyType::unknown, QString()},
        ClassifyCase{"vless with blanks", u"  "_s + kVless + u"\n"_s, KeyType::vless, kVless},
        ClassifyCase{"no-break space and byte-order mark are trimmed",
                     QString(QChar(0xFEFF)) + QChar(0x00A0) + kVless + QChar(0x2003), KeyType::vless, kVless},
        ClassifyCase{"hysteria2", QStringLiteral("hysteria2://p@h:1"), KeyType::hysteria2,
                     QStringLiteral("hysteria2://p@h:1")},
        ClassifyCase{"hy2", QStringLiteral("hy2://p@h:1"), KeyType::hy2, QStringLiteral("hy2://p@h:1")},
        ClassifyCase{"trojan", QStringLiteral("trojan://p@h:1"), KeyType::trojan, QStringLiteral("trojan://p@h:1")},
        ClassifyCase{"tuic", QStringLiteral("tuic://u:p@h:1"), KeyType::tuic, QStringLiteral("tuic://u:p@h:1")},
        ClassifyCase{"ss", QStringLiteral("ss://YWVzOnB3@h:1"), KeyType::shadowsocks,
                     QStringLiteral("ss://YWVzOnB3@h:1")},
        ClassifyCase{"vmess", QStringLiteral("vmess://e30="), KeyType::vmess, QStringLiteral("vmess://e30=")},
        ClassifyCase{"prefixes are case-sensitive", QStringLiteral("VLESS://u@h:1"), KeyType::unknown,
                     QStringLiteral("VLESS://u@h:1")},
        ClassifyCase{"several lines: the first link decides", kVless + u"\ntrojan://p@h:1"_s, KeyType::vless,
                     kVless + u"\ntrojan://p@h:1"_s},
        ClassifyCase{"https subscription", QStringLiteral(" https://sub.example/s/abc?x=1 "), KeyType::subscription,
                     QStringLiteral("https://sub.example/s/abc?x=1")},
        ClassifyCase{"scheme compared lower-cased", QStringLiteral("HTTP://Sub.Example/s"), KeyType::subscription,
                     QStringLiteral("HTTP://Sub.Example/s")},
        ClassifyCase{"subscription then a line feed", QStringLiteral("https://sub.example/s\nmore"), KeyType::unknown,
                     QStringLiteral("https://sub.example/s\nmore")},
        ClassifyCase{"subscription then a carriage return", QStringLiteral("https://sub.example/s\rmore"),
                     KeyType::unknown, QStringLiteral("https://sub.example/s\rmore")},
        ClassifyCase{"http without a host", QStringLiteral("https:///path"), KeyType::unknown,
                     QStringLiteral("https:///path")},
        ClassifyCase{"other scheme", QStringLiteral("ftp://sub.example/s"), KeyType::unknown,
                     QStringLiteral("ftp://sub.example/s")},
        ClassifyCase{"a Base64 block is not decoded here", QStringLiteral("dmxlc3M6Ly91QGg6MQ=="), KeyType::unknown,
                     QStringLiteral("dmxlc3M6Ly91QGg6MQ==")},
        ClassifyCase{"happ add path with encoded subscription",
                     QStringLiteral("happ://add/https%3A%2F%2Fsub.example%2Fs%3Fa%3D1"), KeyType::subscription,
                     QStringLiteral("https://sub.example/s?a=1")},
        ClassifyCase{"client scheme compared lower-cased, path form needs lower case",
                     QStringLiteral("HAPP://add/https%3A%2F%2Fsub.example%2Fs"), KeyType::unknown,
                     QStringLiteral("HAPP://add/https%3A%2F%2Fsub.example%2Fs")},
        ClassifyCase{"v2rayng url parameter with a share link",
                     QStringLiteral("v2rayng://install?url=trojan%3A%2F%2Fp%40h.example%3A443"), KeyType::trojan,
                     QStringLiteral("trojan://p@h.example:443")},
        ClassifyCase{"upper-case client scheme with url parameter",
                     QStringLiteral("V2RayTun://import?url=vless%3A%2F%2Fu%40h%3A1"), KeyType::vless,
                     QStringLiteral("vless://u@h:1")},
        ClassifyCase{
            "url given twice: the last one counts",
            QStringLiteral("hiddify://import?url=https%3A%2F%2Ffirst.example&url=https%3A%2F%2Fsecond.example"),
            KeyType::subscription, QStringLiteral("https://second.example")},
        ClassifyCase{"url value is form-decoded", QStringLiteral("streisand://import?url=https://s.example/a+b"),
                     KeyType::subscription, QStringLiteral("https://s.example/a b")},
        ClassifyCase{"empty url falls back to the path form",
                     QStringLiteral("sing-box://import/https%3A%2F%2Fs.example?url="), KeyType::subscription,
                     QStringLiteral("https://s.example?url=")},
        ClassifyCase{"install-config path form", QStringLiteral("incy://install-config/vless%3A%2F%2Fu%40h%3A1"),
                     KeyType::vless, QStringLiteral("vless://u@h:1")},
        ClassifyCase{"path form with nothing after it", QStringLiteral("happ://add/"), KeyType::unknown,
                     QStringLiteral("happ://add/")},
        ClassifyCase{"path form with a broken escape", QStringLiteral("happ://add/https%3A%2Fx%zz"), KeyType::unknown,
                     QStringLiteral("happ://add/https%3A%2Fx%zz")},
        ClassifyCase{"unknown client scheme", QStringLiteral("foo://add/https%3A%2F%2Fs.example"), KeyType::unknown,
                     QStringLiteral("foo://add/https%3A%2F%2Fs.example")},
        ClassifyCase{"nested import links unwrap recursively",
                     QStringLiteral("happ://add/v2rayng%3A%2F%2Fimport%3Furl%3Dhy2%253A%252F%252Fp%2540h%253A1"),
                     KeyType::hy2, QStringLiteral("hy2://p@h:1")},
        ClassifyCase{"plain words", QStringLiteral("hello world"), KeyType::unknown, QStringLiteral("hello world")}),
    [](const auto& info) {
        // Characters other than letters and digits become underscores, since gtest test names
        // allow only those. For example, "only blanks" becomes "only_blanks".
        std::string name;
        for (const char* p = info.param.label; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

// Prefixes key with `times` copies of the path-form add/ wrapper. With times 2, the result is two
// wrappers followed by key. The wrappers are not percent-encoded, so decoding each level leaves
// the rest unchanged.
QString wrapped(int times, const QString& key)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += u"happ://add/"_s;
    return text + key;
}

TEST(KeyParserNesting, FourClientLinksUnwrapAndAFifthIsLeftAsItIs)
{
    // With four wrappers, parsing unwraps fully to the vless key. With five, unwrapping stops
    // after four levels and returns the remaining single-wrapped text as unknown.
    EXPECT_EQ(KeyParser::parse(wrapped(4, u"vless://u@h:1"_s)), (ParsedKey{u"vless://u@h:1"_s, KeyType::vless}));
    EXPECT_EQ(KeyParser::parse(wrapped(5, u"vless://u@h:1"_s)),
              (ParsedKey{wrapped(1, u"vless://u@h:1"_s), KeyType::unknown}));
}

TEST(KeyParserNesting, HostileNestingIsClassifiedWithoutUnwrappingItAll)
{
    // A million characters of wrappers once took memory by the square of
    // their length.
    const QString text = wrapped(100'000, u"vless://u@h:1"_s);
    // The 100,000 wrappers of 11 characters each come to about 1.1 million characters. The depth
    // limit leaves the result unknown, and only the type is checked.
    EXPECT_EQ(KeyParser::parse(text).type, KeyType::unknown);
}

TEST(KeyTypeNames, FollowTheEnumeration)
{
    EXPECT_EQ(keyTypeName(KeyType::hy2), u"hy2");
    EXPECT_EQ(keyTypeName(KeyType::shadowsocks), u"shadowsocks");
    EXPECT_EQ(keyTypeName(KeyType::subscription), u"subscription");
    EXPECT_EQ(keyTypeName(KeyType::unknown), u"unknown");
}

} // namespace
