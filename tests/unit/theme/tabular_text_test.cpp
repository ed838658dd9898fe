#include <QFontMetricsF>

#include <gtest/gtest.h>

#include "theme/app_fonts.h"
#include "theme/tabular_text.h"

using namespace Qt::StringLiterals;
using norv::TabularText;

namespace {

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
    const auto pieces = TabularText::layout(u"42 ms"_s, metrics);
    ASSERT_EQ(pieces.size(), 3);
    EXPECT_TRUE(pieces[0].digit);
    EXPECT_TRUE(pieces[1].digit);
    EXPECT_FALSE(pieces[2].digit);
    EXPECT_EQ(pieces[2].text, u" ms"_s);
    EXPECT_DOUBLE_EQ(pieces[1].x, pieces[0].width);
    EXPECT_DOUBLE_EQ(pieces[2].width, metrics.horizontalAdvance(u" ms"_s));
    EXPECT_DOUBLE_EQ(TabularText::lineWidth(QString(), metrics), 0);
}
