#pragma once

#include <optional>
#include <vector>

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <nlohmann/json.hpp>

namespace norv {

// Writes compact JSON text, members in the order they are given, strings
// escaped as nlohmann's dump escapes them. Long stored lists are written
// straight to text this way, without a document in between.
class JsonWriter {
public:
    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // The name of the next object member.
    void key(QStringView name);

    void string(QStringView value);
    void integer(qint64 value);
    void boolean(bool value);
    void null();
    void optionalString(const std::optional<QString>& value);
    void optionalInteger(const std::optional<qint64>& value);
    // ISO-8601 text of the local date-time ("Z" for UTC), or null.
    void optionalDateTime(const std::optional<QDateTime>& value);

    void reserve(qsizetype characters) { m_text.reserve(characters); }
    // An object member: its name, then its value.
    void member(QStringView name, QStringView value);
    void member(QStringView name, const QString& value) { member(name, QStringView(value)); }
    void member(QStringView name, const std::optional<QString>& value);
    void member(QStringView name, const std::optional<qint64>& value);
    void member(QStringView name, const std::optional<QDateTime>& value);
    void flagMember(QStringView name, bool value);
    void integerMember(QStringView name, qint64 value);

    const QString& text() const { return m_text; }
    QString take() { return std::move(m_text); }
    // The text as a JSON value, for callers that build larger documents.
    nlohmann::ordered_json toJson() const;

private:
    // Whether a comma goes before the next value; marks the container as not empty.
    bool needsComma();
    // Grows the text by `count` characters; where they go.
    char16_t* extend(qsizetype count);
    // A literal such as a number or "null".
    void word(QStringView text);
    // The value as a JSON string, then `suffix`.
    void quoted(QStringView value, QStringView suffix);
    void open(char16_t bracket);
    void close(char16_t bracket);

    QString m_text;
    std::vector<bool> m_first; // per open container: nothing written yet
    bool m_afterKey = false;
    QDateTime m_lastDate; // one-entry cache: lists repeat the same expiry
    QString m_lastDateText;
};

} // namespace norv
