#pragma once

#include <optional>

#include <QDateTime>
#include <QString>
#include <QStringView>

namespace norv {

// "2025-03-07T12:00:00.000": the local date-time with milliseconds, and a
// trailing "Z" only for a UTC value.
QString toIsoDateTime(const QDateTime& value);

// Reads ISO-8601 texts with or without fractional seconds and with or without
// a zone. Texts without a zone are local time; zoned texts keep their moment.
std::optional<QDateTime> parseIsoDateTime(QStringView text);

} // namespace norv
