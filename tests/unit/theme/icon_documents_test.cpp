/*
 * Checks the SVG text built from an icon's path strings, the cache of those documents per icon and
 * stroke width, and the stroke width assigned to each icon. It also paints IconPainter and
 * GhostPainter into images and inspects single pixels. paintItem sizes an item to a square, paints
 * it into a transparent premultiplied ARGB image and returns that image for pixel checks.
 */
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "theme/app_icons.h"
#include "theme/ghost_painter.h"
#include "theme/icon_documents.h"
#include "theme/icon_painter.h"

using namespace Qt::StringLiterals;
using norv::AppIconData;
using norv::AppIcons;
using norv::IconDocuments;

namespace {

// Paints a painter item into an image of its size.
template <typename Item>
QImage paintItem(Item& item, int side)
{
    // Sized before painting, so the item draws against the same square it is measured in.
    item.setSize(QSizeF(side, side));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // Starting fully transparent means any nonzero alpha was put there by paint.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    item.paint(&painter);
    return image;
}

} // namespace

TEST(IconDocumentsTest, DocumentStrokesEveryPathWithRoundEnds)
{
    // The icon's own width is 2.0 but svg is asked for 1.8, and the document carries 1.8, so an
    // explicit width wins.
    const AppIconData icon{u"test"_s, {u"M5 12h14"_s, u"M12 5v14"_s}, 2.0};
    const QString svg = QString::fromUtf8(IconDocuments::svg(icon, 1.8));
    EXPECT_TRUE(svg.contains(uR"(viewBox="0 0 24 24")"_s));
    EXPECT_TRUE(svg.contains(uR"(fill="none")"_s));
    EXPECT_TRUE(svg.contains(uR"(stroke-width="1.8")"_s));
    EXPECT_TRUE(svg.contains(uR"(stroke-linecap="round")"_s));
    EXPECT_TRUE(svg.contains(uR"(stroke-linejoin="round")"_s));
    // One path element per path string, each with its data copied verbatim.
    EXPECT_EQ(svg.count(u"<path "_s), 2);
    EXPECT_TRUE(svg.contains(uR"(<path d="M12 5v14"/>)"_s));
}

TEST(IconDocumentsTest, CachedPerIconAndStrokeWidth)
{
    // The cache is shared by all tests, so growth is measured from the count seen here. The three
    // new entries are plus at its own width, plus at 1.0, and check.
    const qsizetype before = IconDocuments::cachedCount();
    const auto plus = IconDocuments::document(AppIcons::plus());
    EXPECT_EQ(IconDocuments::document(AppIcons::plus()), plus);
    // Zero asks for the icon's own width: the same document.
    EXPECT_EQ(IconDocuments::document(AppIcons::plus(), 0), plus);
    EXPECT_EQ(IconDocuments::document(AppIcons::plus(), AppIcons::plus().strokeWidth), plus);
    const auto thin = IconDocuments::document(AppIcons::plus(), 1.0);
    EXPECT_NE(thin, plus);
    EXPECT_NE(IconDocuments::document(AppIcons::check()), plus);
    EXPECT_EQ(IconDocuments::cachedCount(), before + 3);
}

TEST(IconDocumentsTest, SetHasTheStrokeWidthsOfEachRole)
{
    const std::vector<std::pair<AppIconData, qreal>> cases{
        {AppIcons::person(), 1.8},       {AppIcons::plus(), 2.0},        {AppIcons::radioWaves(), 1.8},
        {AppIcons::globe(), 1.8},        {AppIcons::bolt(), 1.8},        {AppIcons::chevronRight(), 2.0},
        {AppIcons::chevronLeft(), 2.2},  {AppIcons::check(), 2.2},       {AppIcons::moreDots(), 2.0},
        {AppIcons::clipboard(), 1.8},    {AppIcons::shoppingBag(), 1.8}, {AppIcons::refresh(), 1.8},
        {AppIcons::externalLink(), 1.8}, {AppIcons::trash(), 1.8},       {AppIcons::clock(), 1.8},
        {AppIcons::close(), 2.4},        {AppIcons::arrowDown(), 2.2},   {AppIcons::arrowUp(), 2.2},
        {AppIcons::routeArrows(), 1.8},  {AppIcons::terminal(), 1.8},    {AppIcons::copy(), 1.8},
        {AppIcons::power(), 2.0},        {AppIcons::gear(), 1.8},        {AppIcons::moon(), 1.8},
        {AppIcons::monitor(), 1.8},      {AppIcons::picture(), 1.8},
    };
    // The table must cover every icon in AppIcons::all, so adding an icon without a width entry
    // fails here first.
    ASSERT_EQ(AppIcons::all().size(), static_cast<qsizetype>(cases.size()));
    for (const auto& [icon, width] : cases)
        EXPECT_DOUBLE_EQ(icon.strokeWidth, width) << icon.name.toStdString();
}

TEST(IconDocumentsTest, EveryIconDrawsInsideItsGrid)
{
    // Path data that fails to parse draws nothing; data off the grid is cut.
    for (const AppIconData& icon : AppIcons::all()) {
        norv::IconPainter painter;
        painter.setIcon(icon);
        painter.setColor(Qt::red);
        // At 48 px an icon must ink more than 60 pixels and leave the outermost row and column of
        // the image untouched.
        const QImage image = paintItem(painter, 48);
        int inked = 0;
        int edge = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) == 0)
                    continue;
                ++inked;
                if (x == 0 || y == 0 || x == image.width() - 1 || y == image.height() - 1)
                    ++edge;
            }
        }
        EXPECT_GT(inked, 60) << icon.name.toStdString();
        EXPECT_EQ(edge, 0) << icon.name.toStdString();
    }
}

TEST(IconDocumentsTest, PainterTintsWithItsColour)
{
    norv::IconPainter painter;
    painter.setIcon(AppIcons::plus());
    painter.setColor(QColor(0x4F, 0x46, 0xE5));
    const QImage image = paintItem(painter, 48);
    // The centre of the plus is fully covered.
    EXPECT_EQ(image.pixel(24, 24), qRgb(0x4F, 0x46, 0xE5));
    // The corner lies outside both strokes of the plus.
    EXPECT_EQ(qAlpha(image.pixel(4, 4)), 0);
}

TEST(IconDocumentsTest, GhostHasItsEyesCutOut)
{
    norv::GhostPainter ghost;
    ghost.setColor(Qt::white);
    // At 64 px the listed points fall on the forehead, body, both eyes and the corner outside the
    // dome.
    const QImage image = paintItem(ghost, 64);
    EXPECT_EQ(qAlpha(image.pixel(32, 14)), 255); // forehead
    EXPECT_EQ(qAlpha(image.pixel(32, 45)), 255); // body
    EXPECT_EQ(qAlpha(image.pixel(24, 27)), 0);   // left eye
    EXPECT_EQ(qAlpha(image.pixel(40, 27)), 0);   // right eye
    EXPECT_EQ(qAlpha(image.pixel(4, 4)), 0);     // outside the dome
}
