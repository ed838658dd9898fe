#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include "json_reader.h"
#include "json_writer.h"
#include "utf8_json_string.h"

namespace norv {

// A record with writeJson as a JSON value.
template <typename Record>
nlohmann::ordered_json writeJsonDocument(const Record& record)
{
    JsonWriter writer;
    record.writeJson(writer);
    return writer.toJson();
}

// A record with readJson read from a JSON value.
template <typename Record>
Record readJsonDocument(const nlohmann::ordered_json& json)
{
    const QString text = QString::fromStdString(json.dump());
    JsonReader reader(text);
    Record record = Record::readJson(reader);
    reader.expectEnd();
    return record;
}

// A stored list: a compact JSON array of records. An empty text is an empty
// list; bad JSON, a non-array or one bad element throws JsonReadError.
template <typename Record>
QList<Record> readJsonList(const QString& text)
{
    QList<Record> records;
    if (text.isEmpty())
        return records;
    JsonReader reader(text);
    if (reader.peek() != JsonReader::Kind::array)
        reader.fail("the stored list is not a JSON array");
    reader.beginArray();
    while (reader.nextElement())
        records.append(Record::readJson(reader));
    reader.expectEnd();
    return records;
}

// A stored list read as far as it goes: the elements that read, and how many
// could not (a remainder that is not JSON counts as one).
template <typename Record>
struct PartialList {
    QList<Record> records;
    qsizetype unreadable = 0;
};

template <typename Record>
PartialList<Record> readJsonListPartly(const QString& text)
{
    try {
        return {readJsonList<Record>(text), 0};
    } catch (const JsonReadError&) {
    }
    PartialList<Record> result;
    try {
        JsonReader reader(text);
        if (reader.peek() != JsonReader::Kind::array)
            reader.fail("the stored list is not a JSON array");
        reader.beginArray();
        while (reader.nextElement()) {
            const QStringView raw = reader.readRaw();
            try {
                JsonReader element(raw);
                Record record = Record::readJson(element);
                element.expectEnd();
                result.records.append(std::move(record));
            } catch (const JsonReadError&) {
                ++result.unreadable;
            }
        }
        reader.expectEnd();
    } catch (const JsonReadError&) {
        ++result.unreadable;
    }
    return result;
}

// A stored list as the store file holds it (`quoted`, a JSON string in
// UTF-8), read element by element: the list is never held as one text.
// Reads as readJsonListPartly reads the decoded text.
template <typename Record>
PartialList<Record> readEncodedJsonListPartly(std::string_view quoted)
{
    const std::optional<std::vector<std::string_view>> elements = encodedJsonArrayElements(quoted);
    if (!elements) {
        const QString text = QString::fromUtf8(unescapeUtf8JsonString(quoted));
        return readJsonListPartly<Record>(text);
    }
    PartialList<Record> result;
    result.records.reserve(qsizetype(elements->size()));
    JsonReader reader{QStringView()};
    QString text;
    for (const std::string_view element : *elements) {
        text = QString::fromUtf8(unescapeUtf8Json(element));
        try {
            reader.restart(text);
            Record record = Record::readJson(reader);
            reader.expectEnd();
            result.records.append(std::move(record));
        } catch (const JsonReadError&) {
            ++result.unreadable;
        }
    }
    return result;
}

template <typename Record>
QString writeJsonList(const QList<Record>& records)
{
    JsonWriter writer;
    writer.reserve(records.size() * 512); // a typical record, to avoid regrowing
    writer.beginArray();
    for (const auto& record : records)
        record.writeJson(writer);
    writer.endArray();
    return writer.take();
}

} // namespace norv
