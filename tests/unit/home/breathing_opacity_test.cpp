/*
 * Tests the breathing opacity: BreathCurve's eased value over time, the wait until its next
 * visible step, and the opacity step that moves the screen by one shade. It also checks the
 * BreathingOpacity object, which runs the curve on a timer and rests at full opacity when stopped.
 */
#include <cmath>

#include <QColor>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "features/home/breathing_opacity.h"

using namespace norv;

namespace {

// Rises from 0.55 to 1.0 in 1200 ms and falls back in another 1200 ms, so one full breath takes
// 2400 ms.
constexpr BreathCurve halo{.from = 0.55, .to = 1.0, .halfCycle = 1200, .step = 0.028};

TEST(BreathCurve, FollowsTheEasedCurveBothWays)
{
    struct Case {
        qint64 elapsedMs;
        double value;
    };
    // At 300 ms, a quarter of the half cycle, the expected share of the span is (1 - cos(π/4)) /
    // 2, a cosine ease. 2 400 600 ms wraps to 600 ms of the 2400 ms period and reads the midpoint
    // 0.775.
    for (const Case& c : {Case{0, 0.55}, Case{300, 0.55 + 0.45 * (1 - std::sqrt(0.5)) / 2}, Case{600, 0.775},
                          Case{1200, 1.0}, Case{1800, 0.775}, Case{2400, 0.55}, Case{2400 * 1000 + 600, 0.775}})
        EXPECT_NEAR(halo.valueAt(c.elapsedMs), c.value, 1e-9) << c.elapsedMs;
}

TEST(BreathCurve, StepsMoveByAtMostOneStepAndLandOnTheTurns)
{
    double elapsed = 0;
    int steps = 0;
    bool landedOnTop = false;
    while (elapsed < 2400) {
        const double next = elapsed + halo.untilNextStep(qint64(elapsed));
        EXPECT_GE(next - elapsed, 16);
        // The 0.002 slack allows for reading the value at the next time rounded up to a whole
        // millisecond.
        EXPECT_LE(std::abs(halo.valueAt(qint64(std::ceil(next))) - halo.valueAt(qint64(elapsed))), halo.step + 0.002);
        landedOnTop = landedOnTop || std::ceil(next) == 1200;
        elapsed = std::ceil(next);
        ++steps;
    }
    EXPECT_TRUE(landedOnTop);
    // About one step per 0.028 of the way up and down; sixty frames a second
    // would be 144.
    EXPECT_GE(steps, 2 * 16);
    // 0.45 / 0.028 is about 16.1, so each direction takes 16 to 18 steps.
    EXPECT_LE(steps, 2 * 18);
}

// One step moves the channel that changes most by one 8-bit shade.
TEST(BreathCurve, StepsByOneShadeOnScreen)
{
    struct Case {
        const char* what;
        QColor color;
        QColor backdrop;
        double step;
    };
    const QColor halo = QColor::fromRgba(0x2422C55E);
    for (const Case& c : {
             // With alpha 36, the halo's green of 197 sits 184 above the dark page's 13. An
             // opacity change of 255 / (36 × 184) therefore shifts the shown green by one of 255
             // shades.
             Case{"the halo on the dark page: green moves most", halo, QColor::fromRgba(0xFF0D0D0F),
                  255.0 / (36 * 184)},
             Case{"the halo on the light page: red moves most", halo, QColor::fromRgba(0xFFF9FAFB), 255.0 / (36 * 215)},
             Case{"opaque white on black", Qt::white, Qt::black, 1.0 / 255},
             Case{"nothing to see", QColor::fromRgba(0x00FFFFFF), Qt::black, 1.0},
         })
        EXPECT_NEAR(BreathCurve::shadeStep(c.color, c.backdrop), c.step, 1e-6) << c.what;
}

TEST(BreathingOpacity, BreathesWhileRunningAndRestsAtTheTopWhenStopped)
{
    BreathingOpacity breath;
    breath.setHalfCycle(80);
    breath.setStep(0.1);
    EXPECT_DOUBLE_EQ(breath.value(), 1.0);

    QSignalSpy values(&breath, &BreathingOpacity::valueChanged);
    breath.setRunning(true);
    EXPECT_TRUE(breath.running());
    // Starting jumps to the bottom of the curve at once, not waiting for the first tick.
    EXPECT_DOUBLE_EQ(breath.value(), 0.55);
    EXPECT_TRUE(QTest::qWaitFor([&] { return values.count() >= 6; }, 2000));

    breath.setRunning(false);
    EXPECT_FALSE(breath.running());
    EXPECT_DOUBLE_EQ(breath.value(), 1.0);
    const qsizetype after = values.count();
    // 100 ms is longer than the 80 ms half cycle, so a timer still running would have emitted in
    // this time.
    QTest::qWait(100);
    EXPECT_EQ(values.count(), after);
}

} // namespace
