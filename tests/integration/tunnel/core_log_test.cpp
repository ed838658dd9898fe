// The extension's record of core output and the disconnect error drawn from it.
#include <gtest/gtest.h>

#include "core_log.h"
#include "qt_printers.h"

using namespace norv::tunnel;

TEST(CoreLog, KeepsTheLastThousandLinesOldestFirst)
{
    CoreLog log;
    for (int i = 1; i <= 1500; ++i)
        log.append(QStringLiteral("line %1").arg(i));
    // The size of exactly 1,000 also shows text() joins with '\n' and adds no trailing line feed,
    // which split would turn into an extra empty entry.
    const QStringList lines = log.text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 1000);
    EXPECT_EQ(lines.first(), QStringLiteral("line 501"));
    EXPECT_EQ(lines.last(), QStringLiteral("line 1500"));
}

TEST(CoreLog, LinesSinceAMarkAreThoseOfOneRun)
{
    // A capacity of three makes the drop visible with a handful of lines.
    CoreLog log(3);
    log.append(QStringLiteral("old run"));
    // A mark taken after "old run" excludes it; right after marking nothing follows it, so the
    // list is empty.
    const quint64 mark = log.mark();
    EXPECT_TRUE(log.linesSince(mark).isEmpty());
    for (const char* line : {"a", "b", "c", "d"})
        log.append(QString::fromLatin1(line));
    // Only what is still kept.
    EXPECT_EQ(log.linesSince(mark), (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
}

TEST(LineSplitter, WaitsForTheLineFeedAndDropsCarriageReturns)
{
    LineSplitter splitter;
    // No line feed yet, so "half" is held back and nothing is returned.
    EXPECT_TRUE(splitter.feed("half").isEmpty());
    // "\r\n" ends "half line" without its carriage return and "\n\n" yields an empty line between
    // "next" and the held "partial".
    EXPECT_EQ(splitter.feed(" line\r\nnext\n\npartial"),
              (QStringList{QStringLiteral("half line"), QStringLiteral("next"), QString()}));
    EXPECT_EQ(splitter.flush(), QStringLiteral("partial"));
    // A second flush finds nothing held and gives no value, not an empty string.
    EXPECT_FALSE(splitter.flush().has_value());
}

// Cases: timestamps are cut from "[Error]" lines, only the last three are kept, unlevelled output
// counts when it has no error lines and blank lines drop, whitespace alone gives no text, and for
// a killed core only error lines count.
TEST(CoreFailureText, PrefersTheLastErrorLines)
{
    const struct {
        const char* name;
        QStringList lines;
        std::optional<QString> expected;
        bool killed = false;
    } cases[] = {
        {"error lines win, without their time",
         {QStringLiteral("[Warning] started"), QStringLiteral("2026/01/02 15:04:05.123456 [Error] one"),
          QStringLiteral("[Info] x"), QStringLiteral("2026/01/02 15:04:06 [Error] two")},
         QStringLiteral("[Error] one\n[Error] two")},
        {"at most three",
         {QStringLiteral("[Error] 1"), QStringLiteral("[Error] 2"), QStringLiteral("[Error] 3"),
          QStringLiteral("[Error] 4")},
         QStringLiteral("[Error] 2\n[Error] 3\n[Error] 4")},
        {"a start failure has no level",
         {QStringLiteral("Xray 25.1"), QStringLiteral(""), QStringLiteral("Failed to start: main: bad config")},
         QStringLiteral("Xray 25.1\nFailed to start: main: bad config")},
        {"nothing written", {QStringLiteral("  ")}, std::nullopt},
        {"a killed core's start lines are not the reason",
         {QStringLiteral("Xray 25.1"), QStringLiteral("[Warning] core: Xray 25.1 started")},
         std::nullopt,
         true},
        {"a killed core's error lines still are",
         {QStringLiteral("[Warning] started"), QStringLiteral("[Error] out of memory")},
         QStringLiteral("[Error] out of memory"),
         true},
    };
    // killed defaults to false, so only the last two cases pass true.
    for (const auto& c : cases)
        EXPECT_EQ(coreFailureText(c.lines, c.killed), c.expected) << c.name;
}
