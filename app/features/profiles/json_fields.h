#pragma once

#include <optional>
#include <stdexcept>

#include <QDateTime>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

namespace norv {

// A stored record member of the wrong type. Lists that meet one start empty.
class JsonReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Strict member readers for stored records: absent and null give none, a
// member of another type raises JsonReadError.
namespace jsonfields {

using Json = nlohmann::ordered_json;

const Json& requireObject(const Json& value, const char* what);
std::optional<QString> text(const Json& object, const char* key);
// Numbers are truncated towards zero; one outside 64 bits is a read error.
std::optional<qint64> integer(const Json& object, const char* key);
std::optional<bool> boolean(const Json& object, const char* key);
// Must be a text when present; an unparsable text gives none.
std::optional<QDateTime> dateTime(const Json& object, const char* key);

Json textOrNull(const std::optional<QString>& value);
Json integerOrNull(const std::optional<qint64>& value);
Json dateTimeOrNull(const std::optional<QDateTime>& value);

inline std::string toJsonText(const QString& value)
{
    return value.toStdString();
}

inline QString fromJsonText(const Json& value)
{
    const auto& text = value.get_ref<const std::string&>();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

Json parseJson(const QString& text);

// A stored list: a compact JSON array of records. An empty text is an empty
// list; bad JSON, a non-array or one bad element throws JsonReadError.
template <typename Record>
QList<Record> readList(const QString& text)
{
    if (text.isEmpty())
        return {};
    const Json array = parseJson(text);
    if (!array.is_array())
        throw JsonReadError("the stored list is not a JSON array");
    QList<Record> records;
    records.reserve(qsizetype(array.size()));
    for (const auto& element : array)
        records.append(Record::fromJson(element));
    return records;
}

template <typename Record>
QString writeList(const QList<Record>& records)
{
    Json array = Json::array();
    for (const auto& record : records)
        array.push_back(record.toJson());
    return QString::fromStdString(array.dump());
}

} // namespace jsonfields
} // namespace norv
