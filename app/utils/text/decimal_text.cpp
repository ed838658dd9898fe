/*
 * Parses a signed decimal integer with exact 64-bit overflow checks; an empty text or a lone sign
 * is refused.
 */
#include "decimal_text.h"

#include <limits>

namespace norv {

std::optional<qint64> parseDecimalInteger(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) {
        negative = text[0] == u'-';
        i = 1;
    }
    if (i == text.size())
        return std::nullopt;
    // Accumulate as a negative number so that the minimum value fits.
    qint64 value = 0;
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // E.g. at -922337203685477580, digit 8 reaches exactly the minimum, while digit 9 is
        // refused.
        if (value < (min + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart, so "9223372036854775808" is refused while
        // "-9223372036854775808" is accepted.
        if (value == min)
            return std::nullopt;
        value = -value;
    }
    return value;
}

} // namespace norv
