#pragma once

#include <array>
#include <bit>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace norv {

// The one-letter JSON escapes: the letter after "\" and the character it
// stands for ("\/" is read but never written).
inline constexpr std::array<std::pair<char16_t, char16_t>, 7> kJsonEscapes{{
    {u'"', u'"'},
    {u'\\', u'\\'},
    {u'b', u'\b'},
    {u'f', u'\f'},
    {u'n', u'\n'},
    {u'r', u'\r'},
    {u't', u'\t'},
}};

// The character "\" + `letter` stands for, or 0.
constexpr char16_t unescapedJsonCharacter(char16_t letter)
{
    for (const auto& [escape, plain] : kJsonEscapes)
        if (escape == letter)
            return plain;
    return 0;
}

// The letter that escapes `plain`, or 0 when it needs "\u00XX".
constexpr char16_t jsonEscapeLetter(char16_t plain)
{
    for (const auto& [escape, character] : kJsonEscapes)
        if (character == plain)
            return escape;
    return 0;
}

// The end of the run from `p` that JSON strings hold as it stands: the first
// quote, backslash or control character, or `end`.
inline const char16_t* endOfPlainJson(const char16_t* p, const char16_t* end)
{
#if defined(__SSE2__)
    // Eight characters at a time: long texts are nearly all plain.
    const __m128i quote = _mm_set1_epi16(u'"');
    const __m128i backslash = _mm_set1_epi16(u'\\');
    const __m128i lastControl = _mm_set1_epi16(0x1F);
    for (; end - p >= 8; p += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i control = _mm_cmpeq_epi16(_mm_subs_epu16(chunk, lastControl), _mm_setzero_si128());
        const __m128i special = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi16(chunk, quote), _mm_cmpeq_epi16(chunk, backslash)), control);
        if (const int mask = _mm_movemask_epi8(special))
            return p + std::countr_zero(unsigned(mask)) / 2;
    }
#endif
    while (p != end && *p != u'"' && *p != u'\\' && *p >= 0x20)
        ++p;
    return p;
}

// Bit i is set when byte i of the sixteen at `p` is a quote, a backslash
// or a control character: the bytes a UTF-8 JSON string cannot hold as
// they stand.
inline unsigned jsonSpecialBytes(const unsigned char* p)
{
#if defined(__SSE2__)
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i quote = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'));
    const __m128i backslash = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'));
    const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(bytes, _mm_set1_epi8(0x1f)), _mm_set1_epi8(0x1f));
    return unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(quote, backslash), control)));
#else
    unsigned mask = 0;
    for (int i = 0; i < 16; ++i)
        mask |= unsigned(p[i] == '"' || p[i] == '\\' || p[i] < 0x20) << i;
    return mask;
#endif
}

} // namespace norv
