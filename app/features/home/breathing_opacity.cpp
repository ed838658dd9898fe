/*
 * Plays an eased opacity swinging between two levels, waking a single-shot precise timer only when
 * the value will have moved by one visible step. BreathCurve gives the value and the wait from
 * elapsed time alone; BreathingOpacity restarts its clock on start, then each advance() sets the
 * value and schedules the next wake.
 */
#include "breathing_opacity.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace norv {

namespace {

// Never faster than a display draws.
constexpr double shortestStepMs = 16;

double easeInOutSine(double progress)
{
    return (1 - std::cos(std::numbers::pi * progress)) / 2;
}

double inverseEaseInOutSine(double eased)
{
    return std::acos(1 - 2 * eased) / std::numbers::pi;
}

} // namespace

double BreathCurve::valueAt(qint64 elapsedMs) const
{
    // A zero or negative half cycle becomes 1 ms, so neither modulo divides by zero.
    const qint64 half = std::max(halfCycle, 1);
    // Example: half 1200, elapsed 3000 gives phase 600, halfway up; elapsed 1800 gives phase 1800,
    // halfway down.
    const qint64 phase = elapsedMs % (2 * half);
    const double eased = easeInOutSine(double(phase % half) / double(half));
    return phase < half ? from + (to - from) * eased : to - (to - from) * eased;
}

double BreathCurve::untilNextStep(qint64 elapsedMs) const
{
    const qint64 half = std::max(halfCycle, 1);
    const qint64 local = elapsedMs % half;
    const double span = std::abs(to - from);
    // Step is added as a fraction of the span to the eased progress; a flat curve jumps straight
    // to the turn.
    const double next = easeInOutSine(double(local) / double(half)) + (span > 0 ? step / span : 1);
    // Example with the defaults at local 0: next is about 0.044, so the wait is acos(0.911) / pi x
    // 1200, about 162 ms.
    const double until = next >= 1 ? double(half - local) : inverseEaseInOutSine(next) * double(half) - double(local);
    return std::max(until, shortestStepMs);
}

double BreathCurve::shadeStep(const QColor& color, const QColor& backdrop)
{
    const double contrast = std::max({std::abs(color.redF() - backdrop.redF()),
                                      std::abs(color.greenF() - backdrop.greenF()),
                                      std::abs(color.blueF() - backdrop.blueF())});
    const double span = color.alphaF() * contrast;
    // Nothing to see moves: one step from one end to the other.
    return span > 0 ? 1 / (255 * span) : 1;
}

BreathingOpacity::BreathingOpacity(QObject* parent) : QObject(parent)
{
    // Single-shot because each wait differs; an inactive timer is also what running() reports as
    // stopped.
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &BreathingOpacity::advance);
}

void BreathingOpacity::setRunning(bool running)
{
    if (running == this->running())
        return;
    if (running) {
        m_clock.start();
        advance();
    } else {
        m_timer.stop();
        setValue(m_curve.to);
    }
    Q_EMIT runningChanged();
}

void BreathingOpacity::curveSet()
{
    if (running())
        advance();
    else
        setValue(m_curve.to);
    Q_EMIT curveChanged();
}

void BreathingOpacity::advance()
{
    const qint64 elapsed = m_clock.elapsed();
    setValue(m_curve.valueAt(elapsed));
    m_timer.start(int(std::ceil(m_curve.untilNextStep(elapsed))));
}

void BreathingOpacity::setValue(double value)
{
    if (value == m_value)
        return;
    m_value = value;
    Q_EMIT valueChanged();
}

} // namespace norv
