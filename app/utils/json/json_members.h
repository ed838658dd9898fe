#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include "utils/json/json_reader.h"

namespace norv::jsonmembers {

// Members of a service's JSON answer: absent and null give none, a member of
// another type raises JsonReadError.

using Json = nlohmann::ordered_json;

const Json& requireObject(const Json& value, const char* what);
std::optional<QString> text(const Json& object, const char* key);
// A text that must be present and not null.
QString requiredText(const Json& object, const char* key);
// Numbers are truncated towards zero; one outside 64 bits is a read error.
std::optional<qint64> integer(const Json& object, const char* key);
// Must be a text when present; an unparsable text gives none.
std::optional<QDateTime> dateTime(const Json& object, const char* key);
// Lenient flags: only the JSON value true counts, any other value is false.
bool isTrue(const Json& object, const char* key);

inline QString fromJsonText(const Json& value)
{
    const auto& text = value.get_ref<const std::string&>();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace norv::jsonmembers
