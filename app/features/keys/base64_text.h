#pragma once

#include <array>
#include <optional>

#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace norv {

namespace detail {
// Sextet values of ASCII characters in both the standard and the URL-safe
// alphabet; 0x40 marks "=" and 0xFF anything else.
inline constexpr std::array<quint8, 128> kBase64Sextets = [] {
    std::array<quint8, 128> table{};
    table.fill(0xFF);
    for (int i = 0; i < 26; ++i) {
        table['A' + i] = quint8(i);
        table['a' + i] = quint8(26 + i);
    }
    for (int i = 0; i < 10; ++i)
        table['0' + i] = quint8(52 + i);
    table['+'] = table['-'] = 62;
    table['/'] = table['_'] = 63;
    table['='] = 0x40;
    return table;
}();
} // namespace detail

// True for the letters of either Base64 alphabet ("=" is not one).
inline bool isBase64Letter(char16_t c)
{
    return c < 128 && detail::kBase64Sextets[c] < 64;
}

// Decodes standard Base64 (after mapping the URL-safe alphabet and padding
// with "=" to a multiple of four) and then strict UTF-8. Any failure gives
// none. The callers decide about white space and character checks.
std::optional<QString> decodeBase64Padded(QStringView text);
// The same for text already held as Latin-1 bytes.
std::optional<QString> decodeBase64Padded(QByteArrayView text);

// Decodes UTF-8 bytes, refusing malformed input.
std::optional<QString> decodeUtf8Strict(QByteArrayView bytes);

} // namespace norv
