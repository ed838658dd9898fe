/*
 * Scans, validates and decodes JSON strings held as raw UTF-8 bytes, without a parser.
 * endOfUtf8JsonString walks a string from its opening quote, skipping plain ASCII sixteen bytes at
 * a time and checking each escape and multi-byte sequence with escapeLength and utf8Length. The
 * decoders do no bounds checks of their own and rely on text that this scan accepted.
 * encodedJsonArrayElements splits an array held inside such a string, decoding escapes only far
 * enough to see its structure, and unescapeUtf8Json then turns one element's escaped text into
 * UTF-8.
 */
#include "utf8_json_string.h"

#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <QByteArray>

#include "json_escapes.h"

namespace norv {
namespace {

// Bytes per fast step: the width of one SSE2 register.
constexpr std::size_t kBlock = 16;

// Bit i is set when byte i of the sixteen at `p` needs a look: special to
// JSON or not ASCII. Everything else is plain text.
unsigned unusualBytes(const unsigned char* p)
{
#if defined(__SSE2__)
    // _mm_movemask_epi8 gathers the top bit of each byte, so every byte of 0x80 or more sets its
    // bit; the loop below builds the same mask without SSE2.
    return jsonSpecialBytes(p) | unsigned(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
#else
    unsigned mask = jsonSpecialBytes(p);
    for (std::size_t i = 0; i < kBlock; ++i)
        mask |= unsigned(p[i] >= 0x80) << i;
    return mask;
#endif
}

int hexValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The four hex digits after "\u" at `p`, or -1.
int hexQuad(const unsigned char* p, const unsigned char* end)
{
    // Fewer than four bytes left counts as bad input, as does any non-hex digit; e.g. "00e9" gives
    // 0xE9.
    if (end - p < 4)
        return -1;
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexValue(p[i]);
        if (digit < 0)
            return -1;
        value = value << 4 | digit;
    }
    return value;
}

// The length of the UTF-8 sequence at `p` (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF), or 0 when it is not one.
std::size_t utf8Length(const unsigned char* p, const unsigned char* end)
{
    // continuation(i) checks that byte i exists and lies in [low, high], by default the 0x80 to
    // 0xBF range of any continuation byte.
    const auto continuation = [&](std::ptrdiff_t i, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return end - p > i && p[i] >= low && p[i] <= high;
    };
    const unsigned char c = *p;
    // C0 and C1 could only start overlong two-byte forms, so the lead range begins at C2.
    if (c >= 0xC2 && c <= 0xDF)
        return continuation(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        // E0 needs a second byte of A0 or more, refusing overlong forms, and ED at most 9F,
        // refusing the surrogates U+D800 to U+DFFF.
        const unsigned char low = c == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = c == 0xED ? 0x9F : 0xBF;
        return continuation(1, low, high) && continuation(2) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        // F0 needs 90 or more, refusing overlong forms, and F4 at most 8F, capping the code point
        // at U+10FFFF; F5 and above fall through to 0.
        const unsigned char low = c == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = c == 0xF4 ? 0x8F : 0xBF;
        return continuation(1, low, high) && continuation(2) && continuation(3) ? 4 : 0;
    }
    return 0;
}

// The length of the escape at `p` (a backslash), or 0 when it is not a
// valid one. A high surrogate must be followed by its low half.
std::size_t escapeLength(const unsigned char* p, const unsigned char* end)
{
    if (end - p < 2)
        return 0;
    // A slash, or any letter other than 'u' that unescapedJsonCharacter maps, gives a two-byte
    // escape.
    if (p[1] == '/' || (p[1] != 'u' && unescapedJsonCharacter(p[1])))
        return 2;
    if (p[1] != 'u')
        return 0;
    const int unit = hexQuad(p + 2, end);
    // A low surrogate on its own is refused.
    if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF))
        return 0;
    // Any other non-surrogate unit is a complete six-byte escape.
    if (unit < 0xD800 || unit > 0xDBFF)
        return 6;
    if (end - p < 12 || p[6] != '\\' || p[7] != 'u')
        return 0;
    const int low = hexQuad(p + 8, end);
    return low >= 0xDC00 && low <= 0xDFFF ? 12 : 0;
}

void appendUtf8(QByteArray& out, char32_t code)
{
    if (code < 0x80) {
        // One to four bytes by the code point's range; e.g. 0xE9 gives C3 A9 (0xC0 | 3, then 0x80
        // | 0x29).
        out.append(char(code));
    } else if (code < 0x800) {
        out.append(char(0xC0 | code >> 6));
        out.append(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.append(char(0xE0 | code >> 12));
        out.append(char(0x80 | (code >> 6 & 0x3F)));
        out.append(char(0x80 | (code & 0x3F)));
    } else {
        out.append(char(0xF0 | code >> 18));
        out.append(char(0x80 | (code >> 12 & 0x3F)));
        out.append(char(0x80 | (code >> 6 & 0x3F)));
        out.append(char(0x80 | (code & 0x3F)));
    }
}

} // namespace

std::size_t endOfUtf8JsonString(std::string_view text, std::size_t at)
{
    // A position past the end, or anything but a quote there, is not a string start.
    if (at >= text.size() || text[at] != '"')
        return std::string_view::npos;
    const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = begin + text.size();
    const auto* p = begin + at + 1;
    for (;;) {
        // Plain text sixteen bytes at a time: long stored texts are nearly all plain.
        while (end - p >= std::ptrdiff_t(kBlock)) {
            // The lowest set bit marks the first byte that needs a look; the scalar loop below
            // takes over from there.
            if (const unsigned mask = unusualBytes(p)) {
                p += std::countr_zero(mask);
                break;
            }
            p += kBlock;
        }
        // Also covers the tail shorter than sixteen bytes.
        while (p < end && *p >= 0x20 && *p < 0x80 && *p != '"' && *p != '\\')
            ++p;
        // Running out of bytes before a closing quote means the string is unterminated.
        if (p == end)
            return std::string_view::npos;
        std::size_t length = 0;
        // E.g. text "ab" with at 0: p stops on the quote at index 3 and the result is 4.
        if (*p == '"')
            return std::size_t(p - begin) + 1;
        if (*p == '\\')
            length = escapeLength(p, end);
        else if (*p >= 0x80)
            length = utf8Length(p, end);
        // A control byte below 0x20 leaves length at 0, as do a bad escape and a bad UTF-8
        // sequence.
        if (length == 0)
            return std::string_view::npos;
        p += length;
    }
}

QString decodeUtf8JsonString(std::string_view quoted)
{
    // Strips both quotes; the view must hold them, as any string endOfUtf8JsonString accepted
    // does.
    const std::string_view inner = quoted.substr(1, quoted.size() - 2);
    // Without a backslash the inner bytes already are the text, so only the UTF-8 conversion is
    // needed.
    if (inner.find('\\') == std::string_view::npos)
        return QString::fromUtf8(inner.data(), qsizetype(inner.size()));
    return QString::fromUtf8(unescapeUtf8JsonString(quoted));
}

QByteArray unescapeUtf8JsonString(std::string_view quoted)
{
    return unescapeUtf8Json(quoted.substr(1, quoted.size() - 2));
}

QByteArray unescapeUtf8Json(std::string_view inner)
{
    QByteArray utf8;
    utf8.reserve(qsizetype(inner.size()));
    const char* p = inner.data();
    const char* const end = p + inner.size();
    while (p < end) {
        // Each run up to the next backslash is copied in one append, then that one escape is
        // decoded.
        const char* escape = static_cast<const char*>(std::memchr(p, '\\', std::size_t(end - p)));
        if (!escape)
            escape = end;
        utf8.append(p, escape - p);
        if (escape == end)
            break;
        // escape[1] is read unchecked: every backslash in validated text has its letter after it.
        const auto letter = static_cast<unsigned char>(escape[1]);
        if (letter != 'u') {
            utf8.append(letter == '/' ? '/' : char(unescapedJsonCharacter(letter)));
            p = escape + 2;
            continue;
        }
        const auto* digits = reinterpret_cast<const unsigned char*>(escape + 2);
        // Validated text has four hex digits here, so hexQuad does not give -1.
        char32_t code = char32_t(hexQuad(digits, digits + 4));
        p = escape + 6;
        // A high surrogate combines with the low one six bytes on; e.g. D83D and DE00 give 0x10000
        // + (0x3D << 10) + 0x200 = 0x1F600, and p skips both escapes.
        if (code >= 0xD800 && code <= 0xDBFF) {
            const char32_t low = char32_t(hexQuad(digits + 6, digits + 10));
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            p += 6;
        }
        appendUtf8(utf8, code);
    }
    return utf8;
}

std::optional<std::vector<std::string_view>> encodedJsonArrayElements(std::string_view quoted)
{
    const std::string_view text = quoted.substr(1, quoted.size() - 2);
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    std::vector<std::string_view> elements;
    // The array's own text is read a character at a time from its escaped
    // form; only brackets, commas, quotes and backslashes matter.
    bool inString = false;
    bool escaped = false;
    int depth = 0;
    bool ended = false;
    bool content = false; // something but blanks since the element began
    size_t start = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t at = i;
        char c = text[i++];
        if (c == '\\') {
            const char letter = text[i++];
            if (letter == 'u') {
                const auto* digits = reinterpret_cast<const unsigned char*>(text.data() + i);
                const int code = hexQuad(digits, digits + 4);
                c = code < 0x80 ? char(code) : 'x';
                i += 4;
            } else {
                c = letter == '"' || letter == '\\' || letter == '/' ? letter : '\n';
            }
        }
        // After the closing bracket only blanks may follow.
        if (ended) {
            if (!blank(c))
                return std::nullopt;
            continue;
        }
        // Inside one of the array's strings, the character after a backslash is skipped so that an
        // escaped quote does not end the string.
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (blank(c))
            continue;
        // The first non-blank character must open the array; the first element starts right after
        // it.
        if (depth == 0) {
            if (c != '[')
                return std::nullopt;
            depth = 1;
            start = i;
            continue;
        }
        // A comma or bracket at depth 1 ends an element, whose view runs from just after the
        // previous delimiter and so may keep blanks around it.
        if (depth == 1 && (c == ',' || c == ']')) {
            // An empty element is refused, before a comma as in "[,1]" or before the bracket after
            // others as in "[1,]"; "[]" alone gives an empty list.
            if (!content && (c == ',' || !elements.empty()))
                return std::nullopt;
            if (content)
                elements.push_back(text.substr(start, at - start));
            content = false;
            start = i;
            if (c == ']') {
                depth = 0;
                ended = true;
            }
            continue;
        }
        // Nested brackets only change the depth, so commas inside them do not split elements.
        content = true;
        if (c == '"')
            inString = true;
        else if (c == '{' || c == '[')
            ++depth;
        else if (c == '}' || c == ']')
            --depth;
    }
    // Text that never closes the array is refused.
    if (!ended)
        return std::nullopt;
    return elements;
}

} // namespace norv
