#include "base64_text.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <QByteArray>
#include <QStringDecoder>
#include <QVarLengthArray>

#include "white_space.h"

namespace norv {
namespace {

constexpr quint8 kPadding = 0x40;
constexpr quint8 kInvalid = 0xFF;

// Sextet values of ASCII characters in both the standard and the URL-safe
// alphabet, kPadding for "=" and kInvalid for anything else.
constexpr std::array<quint8, 128> kSextets = [] {
    std::array<quint8, 128> table{};
    table.fill(kInvalid);
    for (int i = 0; i < 26; ++i) {
        table['A' + i] = quint8(i);
        table['a' + i] = quint8(26 + i);
    }
    for (int i = 0; i < 10; ++i)
        table['0' + i] = quint8(52 + i);
    table['+'] = table['-'] = 62;
    table['/'] = table['_'] = 63;
    table['='] = kPadding;
    return table;
}();

quint8 sextet(char16_t c)
{
    return c < 128 ? kSextets[c] : kInvalid;
}

} // namespace

// Reads the text as if "=" filled it up to a multiple of four. Padding may
// only be the last one or two characters; leftover bits are dropped.
std::optional<QString> decodeBase64Padded(QStringView view)
{
    const char16_t* text = view.utf16();
    const qsizetype size = view.size();
    if (size == 0)
        return std::nullopt;
    const qsizetype padded = (size + 3) / 4 * 4;
    // Links' own blocks are short: their bytes stay on the stack.
    QVarLengthArray<char, 1024> bytes(padded / 4 * 3);
    char* out = bytes.data();
    qsizetype i = 0;
    // Whole groups of four letters: three bytes each. The four units are
    // checked for ASCII in one go.
    for (; i + 4 <= size; i += 4) {
        quint64 units;
        std::memcpy(&units, text + i, sizeof units);
        if (units & 0xFF80FF80FF80FF80ull)
            break;
        const quint32 a = kSextets[text[i]], b = kSextets[text[i + 1]], c = kSextets[text[i + 2]],
                      d = kSextets[text[i + 3]];
        if ((a | b | c | d) >= 64)
            break;
        const quint32 group = a << 18 | b << 12 | c << 6 | d;
        *out++ = char(group >> 16);
        *out++ = char(group >> 8);
        *out++ = char(group);
    }
    quint32 buffer = 0;
    int bits = 0;
    for (; i < padded; ++i) {
        const quint8 value = i < size ? sextet(text[i]) : kPadding;
        if (value == kInvalid)
            return std::nullopt;
        if (value == kPadding) {
            const bool secondLast = i == padded - 2 && (i + 1 >= size || text[i + 1] == u'=');
            if (i == padded - 1 || secondLast)
                break;
            return std::nullopt;
        }
        buffer = buffer << 6 | value;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            *out++ = char(buffer >> bits);
            buffer &= (1u << bits) - 1;
        }
    }
    return decodeUtf8Strict(QByteArrayView(bytes.constData(), out - bytes.constData()));
}

std::optional<QString> decodeBase64Trimmed(QStringView text)
{
    return decodeBase64Padded(trimmedView(text));
}

std::optional<QString> decodeBase64IgnoringWhiteSpace(QStringView text)
{
    // Most blocks have no white space: no copy then.
    if (std::none_of(text.begin(), text.end(), isWhiteSpace))
        return decodeBase64Padded(text);
    return decodeBase64Padded(removeWhiteSpace(text));
}

std::optional<QString> decodeUtf8Strict(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace norv
