/*
 * Builds JSON text in m_text from begin, key, value and end calls. m_first holds one flag per open
 * container, telling whether its next value is the first, so separate can put commas between
 * siblings. m_afterKey keeps that comma away from a value that follows a key. The calls must be
 * balanced, with one value after each key. toJson parses the finished text back.
 */
#include "json_writer.h"

#include "iso_date_time.h"
#include "json_escapes.h"

namespace norv {

void JsonWriter::separate()
{
    // The key before this value already went through separate, so the value takes no comma.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    // At top level, with no container open, no comma is ever written.
    if (!m_first.empty()) {
        if (!m_first.back())
            m_text.append(u',');
        m_first.back() = false;
    }
}

void JsonWriter::open(char16_t bracket)
{
    separate();
    m_text.append(QChar(bracket));
    m_first.push_back(true);
}

void JsonWriter::close(char16_t bracket)
{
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
    // The name is written through string, so it is escaped and separated like a value.
    string(name);
    m_text.append(u':');
    m_afterKey = true;
}

void JsonWriter::string(QStringView value)
{
    separate();
    m_text.append(u'"');
    const char16_t* data = value.utf16();
    qsizetype run = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t c = data[i];
        // Only units below 0x20, the quote and the backslash are escaped; everything else is
        // copied in runs.
        if (c >= 0x20 && c != u'"' && c != u'\\')
            continue;
        m_text.append(value.sliced(run, i - run));
        run = i + 1;
        m_text.append(u'\\');
        if (const char16_t letter = jsonEscapeLetter(c)) {
            m_text.append(QChar(letter));
        } else {
            m_text.append(QStringView(u"u00"));
            m_text.append(QChar(u"0123456789abcdef"[c >> 4]));
            m_text.append(QChar(u"0123456789abcdef"[c & 0xF]));
        }
    }
    m_text.append(value.sliced(run));
    m_text.append(u'"');
}

void JsonWriter::integer(qint64 value)
{
    separate();
    m_text.append(QString::number(value));
}

void JsonWriter::boolean(bool value)
{
    separate();
    m_text.append(value ? QStringView(u"true") : QStringView(u"false"));
}

void JsonWriter::null()
{
    separate();
    m_text.append(QStringView(u"null"));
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
    // The ISO text is cached. The time spec is compared too, since equal instants in different
    // specs compare equal yet format differently.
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
    // Round-trips through UTF-8 text into nlohmann's ordered JSON, which keeps the member order.
    return nlohmann::ordered_json::parse(m_text.toStdString());
}

} // namespace norv
