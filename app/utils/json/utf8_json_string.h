#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include <QByteArray>

#include <QString>

namespace norv {

// JSON strings read straight from UTF-8 file text, without building a
// document: a store holds megabytes in a few strings, and most of them need
// only be found, not decoded.

// The end (one past the closing quote) of the JSON string whose opening quote
// is at `at`, or npos when it is not a valid one: unterminated, a control
// character, a bad escape or surrogate, or bytes that are not UTF-8.
std::size_t endOfUtf8JsonString(std::string_view text, std::size_t at);

// The text of a quoted JSON string that endOfUtf8JsonString accepted.
QString decodeUtf8JsonString(std::string_view quoted);
// The same text in UTF-8.
QByteArray unescapeUtf8JsonString(std::string_view quoted);

// A JSON array held as the text of a quoted JSON string (`quoted`, as a
// store file holds a list): where each of its elements stands in `quoted`,
// found by brackets, commas and strings alone, so that each is decoded and
// read on its own. None when the array is not of that shape.
std::optional<std::vector<std::string_view>> encodedJsonArrayElements(std::string_view quoted);
// The text of an element encodedJsonArrayElements found, in UTF-8.
QByteArray unescapeUtf8Json(std::string_view encoded);

} // namespace norv
