/*
 * Checks the norv::format helpers for dates, durations, speeds, traffic and expiry under English
 * and Russian. The fixture pins the process time zone to Berlin once. Before each test it opens a
 * KvStore in a temporary directory and loads L10n. check then runs every case once per language
 * against an optional expected string, where nullopt means nothing is shown.
 */
#include <ctime>
#include <functional>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "l10n/l10n.h"
#include "storage/kv_store.h"
#include "theme/format.h"

using namespace Qt::StringLiterals;
using norv::AppLanguage;
using norv::L10n;
namespace format = norv::format;

namespace {

// Binary multiples, so traffic cases can state exact byte counts at each unit boundary.
constexpr qint64 KiB = 1024;
constexpr qint64 MiB = KiB * 1024;
constexpr qint64 GiB = MiB * 1024;
constexpr qint64 TiB = GiB * 1024;

// Builds a moment in the local zone, which is Berlin once SetUpTestSuite has run.
QDateTime local(int year, int month, int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

// A fixed present: Friday, 7 March 2025, noon.
const QDateTime kNow = local(2025, 3, 7, 12, 0);

// call returns an optional, so a case can expect that the formatter yields no text.
struct Case {
    std::function<std::optional<QString>()> call;
    std::optional<QString> en;
    std::optional<QString> ru;
};

class FormatTest : public ::testing::Test {
protected:
    // tzset makes the C library reread TZ, so local-time conversions in the tests follow Berlin
    // rules, daylight saving included.
    static void SetUpTestSuite()
    {
        // A zone with daylight saving, so that 23-hour days exist.
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }

    // Each test gets a fresh store file inside its own temporary directory before L10n::load runs;
    // TearDown clears the instance so no store outlives that directory.
    void SetUp() override
    {
        norv::KvStore::setInstance(norv::KvStore::open(dir.path() + u"/norv_store.json"_s, {}));
        L10n::instance().load();
    }
    void TearDown() override { norv::KvStore::setInstance(nullptr); }

    // setLanguage changes the shared L10n instance, so each case runs twice and a failure names
    // its index and language.
    static void check(const std::vector<Case>& cases)
    {
        for (const auto language : {AppLanguage::en, AppLanguage::ru}) {
            L10n::instance().setLanguage(language);
            for (size_t i = 0; i < cases.size(); ++i) {
                const auto& expected = language == AppLanguage::en ? cases[i].en : cases[i].ru;
                EXPECT_EQ(cases[i].call(), expected)
                    << "case " << i << " in " << norv::appLanguageName(language).toStdString();
            }
        }
    }

    QTemporaryDir dir;
};

} // namespace

// until treats the very moment as still valid and even one second earlier as expired.
TEST_F(FormatTest, Dates)
{
    check({
        {[] { return format::date(local(2025, 3, 7, 9, 5)); }, u"Mar 7, 2025"_s, u"07.03.2025"_s},
        {[] { return format::date(local(2024, 12, 25, 0, 0)); }, u"Dec 25, 2024"_s, u"25.12.2024"_s},
        // A UTC moment is shown in local time: 23:30 UTC is already the next day in Berlin.
        {[] { return format::date(QDateTime(QDate(2025, 5, 31), QTime(23, 30), Qt::UTC)); }, u"Jun 1, 2025"_s,
         u"01.06.2025"_s},
        {[] { return format::until(kNow.addDays(1), kNow); }, u"Until Mar 8, 2025"_s, u"До 08.03.2025"_s},
        {[] { return format::until(kNow, kNow); }, u"Until Mar 7, 2025"_s, u"До 07.03.2025"_s},
        {[] { return format::until(kNow.addSecs(-1), kNow); }, u"Expired"_s, u"Истекла"_s},
    });
}

TEST_F(FormatTest, UpdatedAt)
{
    // Day counts are calendar days: today's midnight minus the moment's.
    const QDateTime afterShortDay = local(2025, 3, 31, 0, 30); // 30 March has 23 hours in Berlin
    // A moment tomorrow gets a full date, not a relative word. 31 March 00:30 is only 23 hours
    // after 30 March 00:30, yet it reads "yesterday" because the calendar dates differ by one. Two
    // moments 22.5 hours apart on 30 March still read "today".
    check({
        {[] { return format::updatedAt(local(2025, 3, 7, 0, 1), kNow); }, u"today, 00:01"_s, u"сегодня, 00:01"_s},
        {[] { return format::updatedAt(local(2025, 3, 6, 23, 59), kNow); }, u"yesterday, 23:59"_s, u"вчера, 23:59"_s},
        {[] { return format::updatedAt(local(2025, 3, 5, 9, 5), kNow); }, u"Mar 5, 2025, 09:05"_s,
         u"05.03.2025, 09:05"_s},
        {[] { return format::updatedAt(local(2025, 3, 8, 10, 0), kNow); }, u"Mar 8, 2025, 10:00"_s,
         u"08.03.2025, 10:00"_s},
        {[] { return format::updatedAt(kNow.addSecs(60), kNow); }, u"today, 12:01"_s, u"сегодня, 12:01"_s},
        {[=] { return format::updatedAt(local(2025, 3, 30, 0, 30), afterShortDay); }, u"yesterday, 00:30"_s,
         u"вчера, 00:30"_s},
        {[] { return format::updatedAt(local(2025, 3, 30, 0, 30), local(2025, 3, 30, 23, 0)); }, u"today, 00:30"_s,
         u"сегодня, 00:30"_s},
    });
}

TEST_F(FormatTest, ElapsedAndSpeed)
{
    // elapsed never rolls hours into days (90061 s gives 25:01:01). speed always shows one decimal
    // with the language's separator, and 99.96 carries into a new digit as 100.0.
    check({
        {[] { return format::elapsed(0); }, u"00:00:00"_s, u"00:00:00"_s},
        {[] { return format::elapsed(3599); }, u"00:59:59"_s, u"00:59:59"_s},
        {[] { return format::elapsed(25 * 3600 + 61); }, u"25:01:01"_s, u"25:01:01"_s},
        {[] { return format::elapsed(100 * 3600); }, u"100:00:00"_s, u"100:00:00"_s},
        {[] { return format::speed(12.34); }, u"12.3"_s, u"12,3"_s},
        {[] { return format::speed(0); }, u"0.0"_s, u"0,0"_s},
        // Halves away from zero, judged on the double's exact value.
        {[] { return format::speed(0.25); }, u"0.3"_s, u"0,3"_s},
        {[] { return format::speed(12.35); }, u"12.3"_s, u"12,3"_s},
        {[] { return format::speed(0.05); }, u"0.1"_s, u"0,1"_s},
        {[] { return format::speed(0.15); }, u"0.1"_s, u"0,1"_s},
        {[] { return format::speed(99.96); }, u"100.0"_s, u"100,0"_s},
        {[] { return format::speed(999.95); }, u"1000.0"_s, u"1000,0"_s}, // just above the half
        {[] { return format::speed(1.45); }, u"1.4"_s, u"1,4"_s},         // just below the half
        {[] { return format::speed(1234.56); }, u"1234.6"_s, u"1234,6"_s},
    });
}

TEST_F(FormatTest, Traffic)
{
    // The unit is picked from the total when there is one. So 5 GiB of 500 MiB shows 5120 of 500
    // MB, and a zero total counts as none. Whole values drop the decimal: 1024 B gives 1 KB, and
    // 102810 B (100.4 KB) gives 100. 102359 B (99.96 KB) rounds up to 100.0 and keeps it. TB is
    // the largest unit, so 1024 TiB stays 1024 TB.
    check({
        {[] { return format::traffic(0, std::nullopt); }, u"0 B"_s, u"0 Б"_s},
        {[] { return format::traffic(1536, std::nullopt); }, u"1.5 KB"_s, u"1,5 КБ"_s},
        {[] { return format::traffic(1023, std::nullopt); }, u"1023 B"_s, u"1023 Б"_s},
        {[] { return format::traffic(1024, std::nullopt); }, u"1 KB"_s, u"1 КБ"_s},
        // Below 1024 KB before rounding, so it stays in kilobytes.
        {[] { return format::traffic(1048575, std::nullopt); }, u"1024 KB"_s, u"1024 КБ"_s},
        {[] { return format::traffic(1280, std::nullopt); }, u"1.3 KB"_s, u"1,3 КБ"_s},       // 1.25 exactly
        {[] { return format::traffic(102359, std::nullopt); }, u"100.0 KB"_s, u"100,0 КБ"_s}, // 99.96
        {[] { return format::traffic(102810, std::nullopt); }, u"100 KB"_s, u"100 КБ"_s},     // 100.4
        {[] { return format::traffic(1024 * TiB, std::nullopt); }, u"1024 TB"_s, u"1024 ТБ"_s},
        {[] { return format::traffic(3 * 1024 * TiB, 4 * 1024 * TiB); }, u"3072 of 4096 TB"_s, u"3072 из 4096 ТБ"_s},
        {[] { return format::traffic(5 * GiB, 100 * GiB); }, u"5 of 100 GB"_s, u"5 из 100 ГБ"_s},
        {[] { return format::traffic(5 * GiB, 500 * MiB); }, u"5120 of 500 MB"_s, u"5120 из 500 МБ"_s},
        {[] { return format::traffic(3 * GiB / 2, 10 * GiB); }, u"1.5 of 10 GB"_s, u"1,5 из 10 ГБ"_s},
        {[] { return format::traffic(std::nullopt, GiB); }, u"0 of 1 GB"_s, u"0 из 1 ГБ"_s},
        {[] { return format::traffic(std::nullopt, 0); }, u"0 B"_s, u"0 Б"_s},
        {[] { return format::traffic(1536, 0); }, u"1.5 KB"_s, u"1,5 КБ"_s},
        {[] { return format::traffic(std::nullopt, std::nullopt); }, std::nullopt, std::nullopt},
    });
}

TEST_F(FormatTest, TrafficShare)
{
    // A total of zero, below zero or absent gives no share. Otherwise the share is clamped to
    // 0..1, so 200 of 100 gives 1.0 and a negative or absent use gives 0.0.
    const std::vector<std::tuple<std::optional<qint64>, std::optional<qint64>, std::optional<double>>> cases{
        {std::nullopt, std::nullopt, std::nullopt},
        {5, 0, std::nullopt},
        {5, -1, std::nullopt},
        {5, std::nullopt, std::nullopt},
        {50, 100, 0.5},
        {200, 100, 1.0},
        {std::nullopt, 100, 0.0},
        {-5, 100, 0.0},
    };
    for (const auto& [used, total, share] : cases)
        EXPECT_EQ(format::trafficShare(used, total), share);
}

TEST_F(FormatTest, TimeLeft)
{
    // Minutes round up, with at least one minute even at zero left. Hours and days round down:
    // 3599 s is 59 minutes, and 47 h is 1 day. The past yields nothing. The Russian cases cover
    // the singular, few and many plural forms.
    check({
        {[] { return format::timeLeft(kNow.addSecs(30), kNow); }, u"in 1 minute"_s, u"через 1 минуту"_s},
        {[] { return format::timeLeft(kNow, kNow); }, u"in 1 minute"_s, u"через 1 минуту"_s},
        {[] { return format::timeLeft(kNow.addSecs(22 * 60), kNow); }, u"in 22 minutes"_s, u"через 22 минуты"_s},
        {[] { return format::timeLeft(kNow.addSecs(3599), kNow); }, u"in 59 minutes"_s, u"через 59 минут"_s},
        {[] { return format::timeLeft(kNow.addSecs(3600), kNow); }, u"in 1 hour"_s, u"через 1 час"_s},
        {[] { return format::timeLeft(kNow.addSecs(5 * 3600), kNow); }, u"in 5 hours"_s, u"через 5 часов"_s},
        {[] { return format::timeLeft(kNow.addSecs(47 * 3600), kNow); }, u"in 1 day"_s, u"через 1 день"_s},
        {[] { return format::timeLeft(kNow.addSecs(51 * 3600), kNow); }, u"in 2 days"_s, u"через 2 дня"_s},
        {[] { return format::timeLeft(kNow.addDays(21), kNow); }, u"in 21 days"_s, u"через 21 день"_s},
        {[] { return format::timeLeft(kNow.addSecs(-1), kNow); }, std::nullopt, std::nullopt},
    });
}

TEST_F(FormatTest, ExpiresSoon)
{
    // The threshold is strict: exactly 72 hours ahead is not soon, one minute less is, and an
    // absent moment never is.
    const std::vector<std::pair<std::optional<QDateTime>, bool>> cases{
        {std::nullopt, false},
        {kNow.addSecs(72 * 3600 + 30 * 60), false},
        {kNow.addSecs(72 * 3600), false},
        {kNow.addSecs(71 * 3600 + 59 * 60), true},
        {kNow.addSecs(-3600), true}, // already past: also soon
    };
    for (const auto& [moment, soon] : cases)
        EXPECT_EQ(format::expiresSoon(moment, kNow), soon) << (moment ? moment->toString().toStdString() : "none");
}

TEST(FixedPoint, RoundsTheExactValue)
{
    // Halves go away from zero only when the double really is a half: 0.35 is stored just below it
    // and gives 0.3. Tiny negatives print as 0.0 without a sign, and 1e20 prints all its digits
    // with no exponent.
    const std::vector<std::tuple<double, int, QString>> cases{
        {0.25, 1, u"0.3"_s},  {0.35, 1, u"0.3"_s},   {2.5, 0, u"3"_s},
        {100.5, 0, u"101"_s}, {-0.25, 1, u"-0.3"_s}, {-0.01, 1, u"0.0"_s},
        {9.96, 1, u"10.0"_s}, {999.5, 0, u"1000"_s}, {1e20, 0, u"100000000000000000000"_s},
        {0.0, 0, u"0"_s},     {1e-300, 1, u"0.0"_s},
    };
    for (const auto& [value, places, text] : cases)
        EXPECT_EQ(format::fixedPoint(value, places), text) << value;
}
