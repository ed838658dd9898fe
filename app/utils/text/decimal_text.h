#pragma once

#include <optional>

#include <QStringView>

namespace norv {

// An optional "+" or "-" followed by ASCII digits, within signed 64 bits.
// Anything else (blanks, decimal points, exponents) is unparsable.
std::optional<qint64> parseDecimalInteger(QStringView text);

// The value of one hexadecimal digit, or -1.
constexpr int hexDigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

} // namespace norv
