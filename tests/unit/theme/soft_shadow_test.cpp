/*
 * Checks the Gaussian blur SoftShadow applies to alpha masks, how far a shadow reaches beyond its
 * shape, and blurs drawn at a reduced size. sigmaFor turns a blur radius into a sigma,
 * reductionFor picks a downscale factor for that sigma, and blurredMask renders a path's mask at
 * that reduction.
 */
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include "theme/soft_shadow.h"

using norv::SoftShadow;

TEST(SoftShadowTest, BlurSpreadsWithoutLosingInk)
{
    // A 40 px opaque square centred in a 120 px alpha mask, leaving room for the blur to spread.
    QImage mask(120, 120, QImage::Format_Alpha8);
    mask.fill(0);
    QPainter(&mask).fillRect(QRect(40, 40, 40, 40), Qt::black);
    auto total = [&]() {
        qint64 sum = 0;
        for (int y = 0; y < mask.height(); ++y)
            for (int x = 0; x < mask.width(); ++x)
                sum += mask.constScanLine(y)[x];
        return sum;
    };
    const qint64 before = total();

    SoftShadow::gaussianBlur(mask, SoftShadow::sigmaFor(10));
    // The blur only moves alpha around: the sum stays within 2 % of its value before.
    EXPECT_NEAR(static_cast<double>(total()), static_cast<double>(before), before * 0.02);
    EXPECT_GT(mask.constScanLine(60)[60], 200);                        // middle still dense
    // Column 34 is six pixels left of the square's edge at 40.
    EXPECT_GT(mask.constScanLine(60)[34], 0);                          // ink beyond the edge
    EXPECT_LT(mask.constScanLine(60)[40], 255);                        // edge softened
    EXPECT_EQ(mask.constScanLine(60)[60], mask.constScanLine(60)[59]); // symmetric enough to be flat inside
}

TEST(SoftShadowTest, ExtentCoversBlurSpreadAndOffset)
{
    SoftShadow shadow;
    shadow.setBlur(25);
    shadow.setSpread(-5);
    shadow.setOffsetY(10);
    // sigma 14.93: three sigmas plus the offset
    EXPECT_DOUBLE_EQ(SoftShadow::sigmaFor(25), 25 * 0.57735 + 0.5);
    // That is ceil(3 * 14.93375 + 10) = ceil(54.80) = 55. The negative spread does not shrink the
    // extent, while with no blur a positive spread of 4 is the whole extent.
    EXPECT_DOUBLE_EQ(shadow.extent(), std::ceil(3 * SoftShadow::sigmaFor(25) + 10));
    shadow.setBlur(0);
    shadow.setSpread(4);
    shadow.setOffsetY(0);
    EXPECT_DOUBLE_EQ(shadow.extent(), 4);
}

TEST(SoftShadowTest, WideBlurDrawnCoarseMatchesTheFullSizeOne)
{
    const QSize pixels(300, 200);
    QPainterPath card;
    card.addRoundedRect(QRectF(60, 50, 180, 100), 16, 16);
    for (const qreal blur : {12.0, 30.0, 60.0}) {
        const qreal sigma = SoftShadow::sigmaFor(blur);
        // All three blurs (sigma 7.43, 17.82, 35.14) must be large enough to draw at reduced size,
        // or the comparison would not test anything.
        const int reduction = SoftShadow::reductionFor(sigma);
        ASSERT_GT(reduction, 1) << blur;
        const QImage fine = SoftShadow::blurredMask(pixels, card, sigma, 1);
        // The reduced mask is scaled back up smoothly, and no pixel may differ from the full-size
        // one by more than 12 of 255.
        const QImage coarse = SoftShadow::blurredMask(pixels, card, sigma, reduction)
                                  .scaled(pixels.width(), pixels.height(), Qt::IgnoreAspectRatio,
                                          Qt::SmoothTransformation);
        int worst = 0;
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x)
                worst = std::max(worst, std::abs(fine.constScanLine(y)[x] - coarse.constScanLine(y)[x]));
        EXPECT_LE(worst, 12) << "blur " << blur << ", drawn " << reduction << " times smaller";
    }
}
