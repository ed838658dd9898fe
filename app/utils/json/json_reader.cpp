/*
 * JsonReader is a position-based pull parser over a QStringView: m_pos moves through m_text as
 * callers ask for values. Every syntax error goes through fail, which throws JsonReadError with
 * the current offset. Opening a container pushes an entry on m_first and closing it pops that
 * entry, so beginArray or beginObject must be followed by nextElement or nextMember calls until
 * they return false. Strings without escapes are viewed in place by readPlainString, and only
 * escaped strings are decoded by readString. readText and optionalDateTime keep small caches so
 * that values repeated across records share one copy or one parse.
 */
#include "json_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "iso_date_time.h"
#include "json_escapes.h"
#include "utils/text/decimal_text.h"

namespace norv {
namespace {

// Bounds m_first, so input nested deeper than this fails rather than deepening skipValue's
// recursion.
constexpr std::size_t kMaxDepth = 512;

bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

} // namespace

JsonReader::JsonReader(QStringView text) : m_text(text) {}

void JsonReader::restart(QStringView text)
{
    m_text = text;
    m_pos = 0;
    m_first.clear();
}

void JsonReader::fail(const std::string& what) const
{
    throw JsonReadError(what + " at offset " + std::to_string(m_pos));
}

// Private and small: inlined into the readers here.
inline QChar JsonReader::next()
{
    // Every read past the end throws, so callers need not check m_pos first.
    if (m_pos >= m_text.size())
        fail("unexpected end of JSON");
    return m_text[m_pos++];
}

inline void JsonReader::skipSpace()
{
    while (m_pos < m_text.size()) {
        const char16_t c = m_text[m_pos].unicode();
        // Only the four JSON white-space characters count; any other space character stops the
        // skip.
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
            return;
        ++m_pos;
    }
}

inline void JsonReader::expect(char16_t c)
{
    skipSpace();
    if (next() != c)
        fail(std::string("expected '") + char(c) + "'");
}

void JsonReader::expectWord(QStringView word)
{
    skipSpace();
    if (!m_text.sliced(m_pos).startsWith(word))
        fail("invalid literal");
    m_pos += word.size();
}

inline JsonReader::Kind JsonReader::nextKind()
{
    skipSpace();
    if (m_pos >= m_text.size())
        fail("unexpected end of JSON");
    // Only the first character is checked here; expectWord, readString or skipNumber validate the
    // rest.
    switch (m_text[m_pos].unicode()) {
    case u'n': return Kind::null;
    case u't':
    case u'f': return Kind::boolean;
    case u'"': return Kind::string;
    case u'[': return Kind::array;
    case u'{': return Kind::object;
    default:
        if (m_text[m_pos] == u'-' || isDigit(m_text[m_pos]))
            return Kind::number;
        fail("unexpected character");
    }
}

JsonReader::Kind JsonReader::peek()
{
    return nextKind();
}

void JsonReader::readNull()
{
    expectWord(u"null");
}

bool JsonReader::readBool()
{
    skipSpace();
    if (m_pos < m_text.size() && m_text[m_pos] == u't') {
        expectWord(u"true");
        return true;
    }
    expectWord(u"false");
    return false;
}

inline qsizetype JsonReader::scanPlain()
{
    const qsizetype start = m_pos;
    const char16_t* data = m_text.utf16();
    m_pos = endOfPlainJson(data + m_pos, data + m_text.size()) - data;
    return start;
}

inline bool JsonReader::readPlainString(QStringView& text)
{
    const qsizetype quote = m_pos;
    ++m_pos;
    const qsizetype run = scanPlain();
    // Stopped at the closing quote, so the whole string is plain: "abc" views abc and leaves m_pos
    // just past the quote.
    if (m_pos < m_text.size() && m_text[m_pos] == u'"') {
        text = m_text.sliced(run, m_pos - run);
        ++m_pos;
        return true;
    }
    // Rewinds to the opening quote so that readString can parse the escaped string from its start.
    m_pos = quote;
    return false;
}

QString JsonReader::readText(const char* member)
{
    skipSpace();
    QStringView plain;
    if (m_pos >= m_text.size() || m_text[m_pos] != u'"' || !readPlainString(plain))
        return readString();
    // Entries are matched by pointer, not by text, so callers must pass the same literal each time
    // for one member.
    auto recent = std::find_if(m_recentTexts.begin(), m_recentTexts.end(),
                               [member](const auto& entry) { return entry.first == member; });
    if (recent == m_recentTexts.end())
        recent = m_recentTexts.insert(recent, {member, QString()});
    // Keeping the stored QString when the text is equal lets records with the same text share one
    // implicitly shared buffer. isNull covers a fresh entry, whose null string would otherwise
    // compare equal to an empty text.
    if (recent->second.isNull() || recent->second != plain)
        recent->second = plain.toString();
    return recent->second;
}

QStringView JsonReader::readStringView(QString& storage)
{
    skipSpace();
    QStringView plain;
    if (m_pos < m_text.size() && m_text[m_pos] == u'"' && readPlainString(plain))
        return plain;
    // storage owns the decoded text, so the returned view is valid only while storage is
    // unchanged.
    storage = readString();
    return storage;
}

QString JsonReader::readString()
{
    expect(u'"');
    qsizetype run = scanPlain();
    if (m_pos < m_text.size() && m_text[m_pos] == u'"') {
        ++m_pos;
        return m_text.sliced(run, m_pos - 1 - run).toString();
    }
    QString result;
    for (;;) {
        if (m_pos >= m_text.size())
            fail("unterminated string");
        const char16_t c = m_text[m_pos].unicode();
        if (c == u'"') {
            result.append(m_text.sliced(run, m_pos - run));
            ++m_pos;
            return result;
        }
        // JSON requires control characters to be escaped, so a raw one is an error.
        if (c < 0x20)
            fail("control character in string");
        // Flushes the plain run before the backslash; m_pos then moves onto the escape letter.
        result.append(m_text.sliced(run, m_pos - run));
        ++m_pos;
        const char16_t escape = next().unicode();
        if (const char16_t plain = unescapedJsonCharacter(escape)) {
            result.append(QChar(plain));
            run = scanPlain();
            continue;
        }
        switch (escape) {
        // "\/" is kept out of kJsonEscapes so that jsonEscapeLetter never returns it; reading it
        // is handled here.
        case u'/': result.append(u'/'); break;
        case u'u': {
            const auto unit = [this] {
                int value = 0;
                for (int i = 0; i < 4; ++i) {
                    const int digit = hexDigitValue(next().unicode());
                    if (digit < 0)
                        fail("invalid \\u escape");
                    value = value * 16 + digit;
                }
                return char16_t(value);
            };
            const char16_t first = unit();
            if (QChar::isLowSurrogate(first))
                fail("lone low surrogate");
            result.append(QChar(first));
            if (QChar::isHighSurrogate(first)) {
                if (next() != u'\\' || next() != u'u')
                    fail("lone high surrogate");
                const char16_t second = unit();
                if (!QChar::isLowSurrogate(second))
                    fail("lone high surrogate");
                result.append(QChar(second));
            }
            break;
        }
        default: fail("invalid escape");
        }
        run = scanPlain();
    }
}

void JsonReader::skipNumber()
{
    skipSpace();
    if (m_pos < m_text.size() && m_text[m_pos] == u'-')
        ++m_pos;
    const auto digits = [this] {
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && isDigit(m_text[m_pos]))
            ++m_pos;
        if (m_pos == start)
            fail("invalid number");
        return m_pos - start;
    };
    // Checked before digits consumes the run: 0 alone is accepted and 012 fails.
    const bool leadingZero = m_pos < m_text.size() && m_text[m_pos] == u'0';
    if (digits() > 1 && leadingZero)
        fail("leading zero in number");
    if (m_pos < m_text.size() && m_text[m_pos] == u'.') {
        ++m_pos;
        // A fraction or an exponent needs at least one digit, so 1. and 1e fail in digits.
        digits();
    }
    if (m_pos < m_text.size() && (m_text[m_pos] == u'e' || m_text[m_pos] == u'E')) {
        ++m_pos;
        if (m_pos < m_text.size() && (m_text[m_pos] == u'+' || m_text[m_pos] == u'-'))
            ++m_pos;
        digits();
    }
}

qint64 JsonReader::readInteger(const char* member)
{
    skipSpace();
    const qsizetype start = m_pos;
    skipNumber();
    const QStringView token = m_text.sliced(start, m_pos - start);
    // Only tokens without a fraction or exponent go through the exact integer parser; 1e3 or 2.5
    // take the double route.
    const bool integral = !token.contains(u'.') && !token.contains(u'e') && !token.contains(u'E');
    if (integral) {
        // When parseDecimalInteger gives none, the token falls through to the fail below.
        if (const auto value = parseDecimalInteger(token))
            return *value;
    } else {
        const QByteArray latin = token.toLatin1();
        double value = 0;
        // skipNumber has already checked the token's syntax, so its Latin-1 bytes go straight to
        // from_chars.
        std::from_chars(latin.constData(), latin.constData() + latin.size(), value);
        const double truncated = std::trunc(value);
        // 2^63 itself does not fit; every double below it does.
        if (truncated >= -9223372036854775808.0 && truncated < 9223372036854775808.0)
            return qint64(truncated);
    }
    fail(std::string("\"") + member + "\" does not fit in 64 bits");
}

void JsonReader::skipValue()
{
    switch (nextKind()) {
    case Kind::null: readNull(); break;
    case Kind::boolean: readBool(); break;
    case Kind::number: skipNumber(); break;
    case Kind::string: {
        QStringView plain;
        if (!readPlainString(plain))
            readString();
        break;
    }
    case Kind::array:
        beginArray();
        while (nextElement())
            skipValue();
        break;
    case Kind::object: {
        beginObject();
        QStringView key;
        while (nextMember(key))
            skipValue();
        break;
    }
    }
}

QStringView JsonReader::readRaw()
{
    skipSpace();
    const qsizetype start = m_pos;
    // skipValue checks the value as it moves, so the returned slice is a whole JSON value, as
    // readJsonListPartly needs for each element.
    skipValue();
    return m_text.sliced(start, m_pos - start);
}

void JsonReader::open(char16_t bracket)
{
    expect(bracket);
    if (m_first.size() >= kMaxDepth)
        fail("JSON nested too deeply");
    m_first.push_back(true);
}

void JsonReader::beginArray()
{
    open(u'[');
}

void JsonReader::beginObject()
{
    open(u'{');
}

inline bool JsonReader::moreInContainer(char16_t close)
{
    skipSpace();
    const bool first = m_first.back();
    // An empty container ends when the close comes right after the opening bracket.
    if (m_pos < m_text.size() && m_text[m_pos] == close && first) {
        ++m_pos;
        m_first.pop_back();
        return false;
    }
    if (!first) {
        const QChar c = next();
        if (c == close) {
            m_first.pop_back();
            return false;
        }
        if (c != u',')
            fail("expected ',' or a closing bracket");
    }
    // Returns true with m_pos before the next value; the caller must read exactly one value. In
    // [1,] true is returned after the comma, and reading that value then fails on the ].
    m_first.back() = false;
    return true;
}

bool JsonReader::nextElement()
{
    return moreInContainer(u']');
}

bool JsonReader::nextMember(QStringView& key)
{
    if (!moreInContainer(u'}'))
        return false;
    if (nextKind() != Kind::string)
        fail("expected a member name");
    // Plain names are viewed in place; only names with escapes are copied.
    if (!readPlainString(key)) {
        // m_key owns the decoded name, so the next escaped name overwrites the text that key
        // views.
        m_key = readString();
        key = m_key;
    }
    expect(u':');
    return true;
}

void JsonReader::expectEnd()
{
    skipSpace();
    if (m_pos != m_text.size())
        fail("text after the JSON value");
}

template <typename Read>
auto JsonReader::optionalValue(Kind kind, const char* member, const char* what, Read read)
    -> std::optional<decltype(read())>
{
    const Kind found = nextKind();
    // Null is accepted for every kind, so any optional member may be written as null.
    if (found == Kind::null) {
        readNull();
        return std::nullopt;
    }
    if (found != kind)
        fail(std::string("\"") + member + "\" is not " + what);
    return read();
}

std::optional<QString> JsonReader::optionalText(const char* member)
{
    return optionalValue(Kind::string, member, "a text", [this] { return readString(); });
}

std::optional<QString> JsonReader::optionalSharedText(const char* member)
{
    return optionalValue(Kind::string, member, "a text", [this, member] { return readText(member); });
}

std::optional<qint64> JsonReader::optionalInteger(const char* member)
{
    return optionalValue(Kind::number, member, "a number", [this, member] { return readInteger(member); });
}

std::optional<bool> JsonReader::optionalBool(const char* member)
{
    return optionalValue(Kind::boolean, member, "a boolean", [this] { return readBool(); });
}

std::optional<QDateTime> JsonReader::optionalDateTime(const char* member)
{
    const auto text = optionalSharedText(member);
    if (!text)
        return std::nullopt;
    // One-entry cache: consecutive records with the same text parse it once. isNull covers the
    // first call, when the cached text is empty.
    if (*text != m_lastDateText || m_lastDateText.isNull()) {
        m_lastDate = parseIsoDateTime(*text);
        // An unparsable text caches its none too, so it is not parsed again.
        m_lastDateText = *text;
    }
    return m_lastDate;
}

} // namespace norv
