#pragma once

#include <optional>

#include <QStringView>

namespace norv {

// An optional "+" or "-" followed by ASCII digits, within signed 64 bits.
// Anything else (blanks, decimal points, exponents) is unparsable.
std::optional<qint64> parseDecimalInteger(QStringView text);

} // namespace norv
