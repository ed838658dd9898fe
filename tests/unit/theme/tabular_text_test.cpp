/*
 * Checks that TabularText gives every digit the same advance while other characters keep their
 * natural width, elides from the end without splitting a surrogate pair, and reports a baseline
 * that follows the vertically centred line. The static layout, lineWidth and elided helpers are
 * measured against QFontMetricsF for a 20-pixel app font. The item tests drive setFont and
 * setText, and one replays the classBegin and componentComplete calls the QML engine makes, so
 * that layout waits until the component is complete.
 */
#include <QFontMetricsF>

#include <gtest/gtest.h>

#include "theme/app_fonts.h"
#include "theme/tabular_text.h"

using namespace Qt::StringLiterals;
using norv::TabularText;

namespace {

// Every test measures with this one font and size, so widths from the helpers and from
// QFontMetricsF can be compared directly.
QFontMetricsF interMetrics()
{
    QFont font(norv::registerAppFonts().base);
    font.setPixelSize(20);
    return QFontMetricsF(font);
}

} // namespace

TEST(TabularTextTest, NumbersOfEqualLengthTakeEqualWidth)
{
    const QFontMetricsF metrics = interMetrics();
    // Inter's own figures differ: "1" is narrower than "0".
    ASSERT_LT(metrics.horizontalAdvance(u"1111"_s), metrics.horizontalAdvance(u"0000"_s));
    // Each pair has the same number of digits and the same non-digit characters in the same
    // places, and only the digits differ, so equal widths show that digits share one advance.
    const std::vector<std::pair<QString, QString>> pairs{
        {u"11:11:11"_s, u"08:00:00"_s},
        {u"1 ms"_s, u"8 ms"_s},
        {u"12.1 MB/s"_s, u"98.0 MB/s"_s},
    };
    for (const auto& [a, b] : pairs)
        EXPECT_DOUBLE_EQ(TabularText::lineWidth(a, metrics), TabularText::lineWidth(b, metrics)) << a.toStdString();
}

TEST(TabularTextTest, TextBetweenDigitsKeepsItsAdvance)
{
    const QFontMetricsF metrics = interMetrics();
    // Each digit becomes its own piece and the trailing text one piece, so the second digit is
    // placed by the first piece's width, not by the font's own advance for that digit.
    const auto pieces = TabularText::layout(u"42 ms"_s, metrics);
    ASSERT_EQ(pieces.size(), 3);
    EXPECT_TRUE(pieces[0].digit);
    EXPECT_TRUE(pieces[1].digit);
    EXPECT_FALSE(pieces[2].digit);
    EXPECT_EQ(pieces[2].text, u" ms"_s);
    EXPECT_DOUBLE_EQ(pieces[1].x, pieces[0].width);
    EXPECT_DOUBLE_EQ(pieces[2].width, metrics.horizontalAdvance(u" ms"_s));
    // An empty string measures zero rather than failing.
    EXPECT_DOUBLE_EQ(TabularText::lineWidth(QString(), metrics), 0);
}

TEST(TabularTextTest, ElidedTextFitsAndKeepsWhatFits)
{
    const QFontMetricsF metrics = interMetrics();
    const QString text = u"12.5 of 100 GB"_s;
    const qreal full = TabularText::lineWidth(text, metrics);
    // With the full width available the text comes back unchanged, with no ellipsis added.
    EXPECT_EQ(TabularText::elided(text, metrics, full), text);

    // At half the width the result is a prefix of the text followed by U+2026, and the whole of
    // it, ellipsis included, must fit the limit.
    const QString cut = TabularText::elided(text, metrics, full / 2);
    EXPECT_TRUE(cut.endsWith(QChar(0x2026)));
    EXPECT_TRUE(text.startsWith(cut.chopped(1)));
    EXPECT_LE(TabularText::lineWidth(cut, metrics), full / 2);

    // A flag is two surrogate pairs: a cut never leaves half of one.
    const QString flag = TabularText::elided(u"🇩🇪 Germany 1"_s, metrics, metrics.horizontalAdvance(u"🇩🇪 G…"_s));
    for (qsizetype i = 0; i < flag.size(); ++i)
        EXPECT_FALSE(flag[i].isHighSurrogate() && (i + 1 == flag.size() || !flag[i + 1].isLowSurrogate()));
    // A limit of zero still yields the bare ellipsis rather than an empty string.
    EXPECT_EQ(TabularText::elided(text, metrics, 0), QString(QChar(0x2026)));
}

TEST(TabularTextTest, BaselineFollowsThePaintedLine)
{
    // A number anchored by its baseline beside a unit must line up with it.
    TabularText item;
    QFont font(norv::registerAppFonts().base);
    font.setPixelSize(20);
    item.setFont(font);
    item.setText(u"12.3"_s);
    const QFontMetricsF metrics(font);
    // The expected offset centres the font's line height in the item and adds the ascent,
    // (implicitHeight − height) / 2 + ascent; the tolerance absorbs implicitHeight being rounded
    // up to whole pixels.
    EXPECT_NEAR(item.baselineOffset(), (item.implicitHeight() - metrics.height()) / 2 + metrics.ascent(), 0.01);

    // Growing the item by 10 pixels should move the baseline down by half of that, 5 pixels,
    // because the line stays centred.
    item.setHeight(item.implicitHeight() + 10);
    EXPECT_NEAR(item.baselineOffset(), (item.height() - metrics.height()) / 2 + metrics.ascent(), 0.01);
}

TEST(TabularTextTest, BuiltFromQmlItLaysOutOnceComplete)
{
    TabularText item;
    // What the QML engine calls around setting the properties.
    auto& status = static_cast<QQmlParserStatus&>(item);
    status.classBegin();
    QFont font(norv::registerAppFonts().base);
    font.setPixelSize(20);
    item.setFont(font);
    item.setText(u"42 ms"_s);
    // Between classBegin and componentComplete the setters do not lay out, so the implicit size is
    // still zero.
    EXPECT_EQ(item.implicitWidth(), 0);

    status.componentComplete();
    const QFontMetricsF metrics(font);
    // The implicit size is the measured width and line height, each rounded up to whole pixels.
    EXPECT_EQ(item.implicitWidth(), std::ceil(TabularText::lineWidth(u"42 ms"_s, metrics)));
    EXPECT_EQ(item.implicitHeight(), std::ceil(metrics.height()));
    EXPECT_NEAR(item.baselineOffset(), (item.height() - metrics.height()) / 2 + metrics.ascent(), 0.01);

    // Clearing the text collapses both implicit dimensions to zero, the height included.
    item.setText(QString());
    EXPECT_EQ(item.implicitWidth(), 0);
    EXPECT_EQ(item.implicitHeight(), 0);
}
