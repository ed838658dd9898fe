/*
 * JsonWriter appends compact JSON to the QString m_text. Each value goes through needsComma, which
 * uses m_first (one flag per open container) and m_afterKey to decide whether a comma comes before
 * it. open pushes a flag and close pops it, so begin and end calls must pair. Strings are escaped
 * while they are copied, and toJson parses the finished text with nlohmann.
 */
#include "json_writer.h"

#include <algorithm>
#include <iterator>

#include "iso_date_time.h"
#include "json_escapes.h"

namespace norv {

// The private helpers are inline: each value passes through them.
inline bool JsonWriter::needsComma()
{
    // A value right after its key follows the colon, so it takes no comma and leaves the
    // container's flag as the key left it.
    if (m_afterKey) {
        m_afterKey = false;
        return false;
    }
    if (m_first.empty())
        return false;
    // The first element of a container takes no comma; each later one does, so [1,2] gets one
    // comma, before 2.
    const bool comma = !m_first.back();
    m_first.back() = false;
    return comma;
}

inline char16_t* JsonWriter::extend(qsizetype count)
{
    const qsizetype size = m_text.size();
    m_text.resize(size + count);
    // Returns a pointer into the grown buffer. Any later resize may move the buffer, so the
    // pointer must not be kept across another extend.
    return reinterpret_cast<char16_t*>(m_text.data()) + size;
}

inline void JsonWriter::word(QStringView text)
{
    const bool comma = needsComma();
    char16_t* out = extend(comma + text.size());
    if (comma)
        *out++ = u',';
    std::copy(text.utf16(), text.utf16() + text.size(), out);
}

void JsonWriter::open(char16_t bracket)
{
    word(QStringView(&bracket, 1));
    m_first.push_back(true);
}

void JsonWriter::close(char16_t bracket)
{
    // A closing bracket never takes a comma, so it bypasses word.
    m_text.append(QChar(bracket));
    m_first.pop_back();
}

void JsonWriter::beginObject()
{
    open(u'{');
}

void JsonWriter::endObject()
{
    close(u'}');
}

void JsonWriter::beginArray()
{
    open(u'[');
}

void JsonWriter::endArray()
{
    close(u']');
}

void JsonWriter::key(QStringView name)
{
    quoted(name, u":");
    m_afterKey = true;
}

void JsonWriter::string(QStringView value)
{
    quoted(value, {});
}

inline void JsonWriter::quoted(QStringView value, QStringView suffix)
{
    const bool comma = needsComma();
    const char16_t* begin = value.utf16();
    const char16_t* const end = begin + value.size();
    // Room for the text as it stands; each escape asks for more.
    char16_t* out = extend(comma + value.size() + 2 + suffix.size());
    if (comma)
        *out++ = u',';
    *out++ = u'"';
    // Each pass copies the plain run up to the next quote, backslash or control character, then
    // writes that character's escape.
    for (const char16_t* special = endOfPlainJson(begin, end); special != end; special = endOfPlainJson(begin, end)) {
        out = std::copy(begin, special, out);
        const char16_t c = *special;
        const char16_t letter = jsonEscapeLetter(c);
        // The escape takes two or six characters where one was counted.
        const qsizetype written = out - reinterpret_cast<const char16_t*>(m_text.constData());
        extend(letter ? 1 : 5);
        // out is rebuilt from written because extend may have moved the buffer.
        out = reinterpret_cast<char16_t*>(m_text.data()) + written;
        *out++ = u'\\';
        if (letter) {
            *out++ = letter;
        } else {
            for (const char16_t digit : {u'u', u'0', u'0', u"0123456789abcdef"[c >> 4], u"0123456789abcdef"[c & 0xF]})
                *out++ = digit;
        }
        begin = special + 1;
    }
    out = std::copy(begin, end, out);
    *out++ = u'"';
    std::copy(suffix.utf16(), suffix.utf16() + suffix.size(), out);
}

void JsonWriter::integer(qint64 value)
{
    char16_t digits[24];
    char16_t* const last = digits + std::size(digits);
    char16_t* first = last;
    // Counted as a negative number so that the minimum value fits.
    qint64 rest = value < 0 ? value : -value;
    do {
        *--first = char16_t(u'0' - rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (value < 0)
        *--first = u'-';
    word(QStringView(first, last));
}

void JsonWriter::boolean(bool value)
{
    word(value ? QStringView(u"true") : QStringView(u"false"));
}

void JsonWriter::null()
{
    word(u"null");
}

void JsonWriter::optionalString(const std::optional<QString>& value)
{
    value ? string(*value) : null();
}

void JsonWriter::optionalInteger(const std::optional<qint64>& value)
{
    value ? integer(*value) : null();
}

void JsonWriter::optionalDateTime(const std::optional<QDateTime>& value)
{
    if (!value) {
        null();
        return;
    }
    // Caches the last formatted date. The time spec is compared as well because QDateTime equality
    // compares moments, while toIsoDateTime writes local and UTC values differently.
    if (m_lastDateText.isNull() || *value != m_lastDate || value->timeSpec() != m_lastDate.timeSpec()) {
        m_lastDate = *value;
        m_lastDateText = toIsoDateTime(*value);
    }
    string(m_lastDateText);
}

void JsonWriter::member(QStringView name, QStringView value)
{
    key(name);
    string(value);
}

void JsonWriter::member(QStringView name, const std::optional<QString>& value)
{
    key(name);
    optionalString(value);
}

void JsonWriter::member(QStringView name, const std::optional<qint64>& value)
{
    key(name);
    optionalInteger(value);
}

void JsonWriter::member(QStringView name, const std::optional<QDateTime>& value)
{
    key(name);
    optionalDateTime(value);
}

void JsonWriter::flagMember(QStringView name, bool value)
{
    key(name);
    boolean(value);
}

void JsonWriter::integerMember(QStringView name, qint64 value)
{
    key(name);
    integer(value);
}

nlohmann::ordered_json JsonWriter::toJson() const
{
    // Parsing checks the written JSON and returns it as an nlohmann value; nlohmann throws when
    // the text is incomplete.
    return nlohmann::ordered_json::parse(m_text.toStdString());
}

} // namespace norv
