#pragma once

#include <optional>

#include <QString>
#include <QStringView>

namespace norv {

// Decodes standard Base64 (after mapping the URL-safe alphabet and padding
// with "=" to a multiple of four) and then strict UTF-8. Any failure gives
// none. The callers decide about white space and character checks.
std::optional<QString> decodeBase64Padded(QStringView text);

// decodeBase64Padded() of the text without white space at either end. For
// Base64 inside share links, where a blank within the block means a broken
// link.
std::optional<QString> decodeBase64Trimmed(QStringView text);

// decodeBase64Padded() of the text without any white space: blocks in headers
// and pasted texts come wrapped over lines or with stray blanks.
std::optional<QString> decodeBase64IgnoringWhiteSpace(QStringView text);

// Decodes UTF-8 bytes, refusing malformed input.
std::optional<QString> decodeUtf8Strict(QByteArrayView bytes);

} // namespace norv
