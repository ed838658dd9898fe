#pragma once

#include <cstddef>
#include <string_view>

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

} // namespace norv
