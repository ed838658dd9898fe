#pragma once

#include <array>
#include <utility>

namespace norv {

// The one-letter JSON escapes: the letter after "\" and the character it
// stands for ("\/" is read but never written).
inline constexpr std::array<std::pair<char16_t, char16_t>, 7> kJsonEscapes{{
    {u'"', u'"'}, {u'\\', u'\\'}, {u'b', u'\b'}, {u'f', u'\f'}, {u'n', u'\n'}, {u'r', u'\r'}, {u't', u'\t'},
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

} // namespace norv
