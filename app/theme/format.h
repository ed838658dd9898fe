#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

// Texts of the numbers and moments the screens show. Every function reads
// the language in force (L10n) at the call; functions that compare with the
// present take `now`, which tests pass in.
namespace norv::format {

// "Mar 7, 2025" / "07.03.2025"
QString date(const QDateTime& moment);
// "Until {date}", or "Expired" once the moment has passed.
QString until(const QDateTime& moment, const QDateTime& now = QDateTime::currentDateTime());
// "today, 09:05", "yesterday, 23:59", otherwise "{date}, 09:05".
QString updatedAt(const QDateTime& moment, const QDateTime& now = QDateTime::currentDateTime());
// "hh:mm:ss"; the hours are not folded into days.
QString elapsed(qint64 seconds);
// Megabits per second with one decimal: "12.3" / "12,3".
QString speed(double megabitsPerSecond);
// "1.5 KB" for an amount alone, "5 of 100 GB" when a total decides the unit.
std::optional<QString> traffic(std::optional<qint64> used, std::optional<qint64> total);
// used / total within 0..1; none without a positive total.
std::optional<double> trafficShare(std::optional<qint64> used, std::optional<qint64> total);
// "in 3 days", "in 5 hours", "in 1 minute"; none once the moment has passed.
std::optional<QString> timeLeft(const QDateTime& moment, const QDateTime& now = QDateTime::currentDateTime());
// Less than 72 whole hours left, or already past.
bool expiresSoon(const std::optional<QDateTime>& moment, const QDateTime& now = QDateTime::currentDateTime());

// Fixed-point text of `value` with `places` decimals, rounded to nearest with
// halves away from zero, judged on the exact binary value of the double
// (0.25 gives 0.3; 12.35, stored just below, gives 12.3).
QString fixedPoint(double value, int places);

} // namespace norv::format
