/*
 * Turns byte counts, dates, durations and speeds into display text. The language check en() is
 * made at every call and picks the English or the other forms for separators, unit names and
 * dates; texts() supplies the localized phrases. Byte amounts go through unitIndex and scaled to
 * choose a 1024-based unit, then through decimal and fixedPoint to write the number. fixedPoint
 * rounds from the exact decimal expansion of the double rather than from a shortened one.
 */
#include "theme/format.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "l10n/l10n.h"

using namespace Qt::StringLiterals;

namespace norv::format {
namespace {

constexpr qint64 kMsPerMinute = 60 * 1000;
constexpr qint64 kMsPerHour = 60 * kMsPerMinute;
constexpr qint64 kMsPerDay = 24 * kMsPerHour;
// Index of the largest unit name, so unitIndex never goes past the five entries of unitName.
constexpr int kLargestUnit = 4;

const AppLocalizations& texts()
{
    return L10n::instance().s();
}

// Decides the decimal separator, the date pattern and the unit names.
bool en()
{
    return normalizedLanguageCode(texts().localeName()) == u"en";
}

QString two(qint64 value)
{
    // Pads but never truncates: 5 gives "05" and 123 gives "123".
    return QString::number(value).rightJustified(2, u'0');
}

QString unitName(int index)
{
    static const std::array<QString, 5> english{u"B"_s, u"KB"_s, u"MB"_s, u"GB"_s, u"TB"_s};
    static const std::array<QString, 5> russian{u"Б"_s, u"КБ"_s, u"МБ"_s, u"ГБ"_s, u"ТБ"_s};
    return en() ? english[size_t(index)] : russian[size_t(index)];
}

QString localized(QString number)
{
    if (!en())
        number.replace(u'.', u',');
    return number;
}

// No decimal place from 100 on or for whole numbers, one otherwise.
QString decimal(double value)
{
    // 99.5 gives "99.5", 12.0 gives "12" and 150.4 gives "150".
    const bool whole = value >= 100 || value == std::floor(value);
    return localized(fixedPoint(value, whole ? 0 : 1));
}

// The unit index of `amount`: divide by 1024 while it stays at least 1024.
int unitIndex(double amount)
{
    int index = 0;
    // 1536 gives index 1 and is scaled to 1.5, shown as "1.5 KB"; any amount from 1024 TB on stays
    // in TB.
    while (amount >= 1024 && index < kLargestUnit) {
        amount /= 1024;
        ++index;
    }
    return index;
}

double scaled(double amount, int index)
{
    for (int i = 0; i < index; ++i)
        amount /= 1024;
    return amount;
}

QString clockTime(const QDateTime& local)
{
    return two(local.time().hour()) + u':' + two(local.time().minute());
}

} // namespace

QString fixedPoint(double value, int places)
{
    if (!std::isfinite(value))
        return QString::number(value);
    // Every double has a finite decimal expansion of at most 1074 fractional
    // digits: write it out whole and round the digits by hand.
    std::array<char, 1500> buffer{};
    // 1100 decimals cover the longest expansion; with the at most 309 integer digits of the
    // largest double and the dot, the text fits in the 1500-byte buffer.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                                      std::chars_format::fixed, 1100);
    const std::string exact(buffer.data(), result.ptr);
    const size_t dot = exact.find('.');
    std::string digits = exact.substr(0, dot) + exact.substr(dot + 1, size_t(places));
    // Rounds half up on the digit after the last kept one, carrying through nines. For example,
    // 9.96 with one place keeps "99", the next digit 6 turns it into "100", and inserting the dot
    // makes "10.0".
    if (exact[dot + 1 + size_t(places)] >= '5') {
        size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9')
            digits[--i] = '0';
        if (i == 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[i - 1];
    }
    if (places > 0)
        digits.insert(digits.size() - size_t(places), 1, '.');
    // A result that rounds to zero loses its sign, so -0.04 with one place gives "0.0".
    const bool zero = digits.find_first_not_of("0.") == std::string::npos;
    return QString::fromLatin1((value < 0 && !zero ? "-" : "") + digits);
}

QString date(const QDateTime& moment)
{
    const QDate day = moment.toLocalTime().date();
    if (en()) {
        static const std::array<QString, 12> months{u"Jan"_s, u"Feb"_s, u"Mar"_s, u"Apr"_s, u"May"_s, u"Jun"_s,
                                                    u"Jul"_s, u"Aug"_s, u"Sep"_s, u"Oct"_s, u"Nov"_s, u"Dec"_s};
        return u"%1 %2, %3"_s.arg(months[size_t(day.month() - 1)]).arg(day.day()).arg(day.year());
    }
    return two(day.day()) + u'.' + two(day.month()) + u'.' + QString::number(day.year());
}

QString until(const QDateTime& moment, const QDateTime& now)
{
    // A moment equal to now is not yet expired.
    if (moment < now)
        return texts().fmtExpired();
    return texts().fmtUntil(date(moment));
}

QString updatedAt(const QDateTime& moment, const QDateTime& now)
{
    const QDateTime local = moment.toLocalTime();
    const QString time = clockTime(local);
    // Calendar days, so that a day of 23 or 25 hours still counts as one.
    const qint64 days = local.date().daysTo(now.toLocalTime().date());
    if (days == 0)
        return texts().fmtToday(time);
    if (days == 1)
        return texts().fmtYesterday(time);
    return date(moment) + u", "_s + time;
}

QString elapsed(qint64 seconds)
{
    // 3725 gives "01:02:05"; 360000 gives "100:00:00", since two() does not cut.
    return two(seconds / 3600) + u':' + two(seconds % 3600 / 60) + u':' + two(seconds % 60);
}

QString speed(double megabitsPerSecond)
{
    return localized(fixedPoint(megabitsPerSecond, 1));
}

std::optional<QString> traffic(std::optional<qint64> used, std::optional<qint64> total)
{
    if (!used && !total)
        return std::nullopt;
    const double amount = double(used.value_or(0));
    // A missing, zero or negative total shows the used amount in its own unit; a missing used
    // amount counts as 0.
    if (!total || *total < 1) {
        const int index = unitIndex(amount);
        return decimal(scaled(amount, index)) + u' ' + unitName(index);
    }
    // The total picks the unit, so both numbers share it: 5 GiB of 100 GiB gives index 3, then "5"
    // and "100" with GB.
    const int index = unitIndex(double(*total));
    return texts().fmtTrafficOf(decimal(scaled(amount, index)), decimal(scaled(double(*total), index)),
                                unitName(index));
}

std::optional<double> trafficShare(std::optional<qint64> used, std::optional<qint64> total)
{
    if (!total || *total <= 0)
        return std::nullopt;
    // A used amount above the total gives 1, and a negative one gives 0.
    return std::clamp(double(used.value_or(0)) / double(*total), 0.0, 1.0);
}

std::optional<QString> timeLeft(const QDateTime& moment, const QDateTime& now)
{
    const qint64 left = now.msecsTo(moment);
    if (left < 0)
        return std::nullopt;
    if (const qint64 days = left / kMsPerDay; days > 0)
        return texts().fmtInDays(days);
    if (const qint64 hours = left / kMsPerHour; hours > 0)
        return texts().fmtInHours(hours);
    // Under a minute left, including exactly now, still reads as one minute.
    return texts().fmtInMinutes(std::max<qint64>(1, left / kMsPerMinute));
}

bool expiresSoon(const std::optional<QDateTime>& moment, const QDateTime& now)
{
    if (!moment)
        return false;
    // Whole hours, truncated: 71 h 59 min gives 71 and counts as soon, while 72 h gives 72 and
    // does not. A past moment gives a negative count and is also soon.
    return now.msecsTo(*moment) / kMsPerHour < 72;
}

} // namespace norv::format
