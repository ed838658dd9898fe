#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace norv {

// An opacity that goes from `from` to `to` and back, easing in and out (a
// sine) for `halfCycle` milliseconds each way.
struct BreathCurve {
    double from = 0.55;
    double to = 1.0;
    int halfCycle = 1200;
    // How far the opacity moves between two drawn steps.
    double step = 0.02;

    double valueAt(qint64 elapsedMs) const;
    // Milliseconds from `elapsedMs` until the opacity has moved by `step`, or
    // until it turns, whichever comes first.
    double untilNextStep(qint64 elapsedMs) const;

    // The opacity change that moves `color`, drawn over `backdrop`, by one
    // shade of the 8-bit channel that moves most: the screen shows nothing
    // between two such steps.
    static double shadeStep(const QColor& color, const QColor& backdrop);
};

// The curve above, played in steps. A faint colour has only a handful of
// levels between its lightest and its darkest, so changing the opacity once
// per level draws the same picture as sixty frames a second, and the process
// sleeps in between. Stopped, the opacity rests at `to`.
class BreathingOpacity : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(double from READ from WRITE setFrom NOTIFY curveChanged)
    Q_PROPERTY(double to READ to WRITE setTo NOTIFY curveChanged)
    Q_PROPERTY(int halfCycle READ halfCycle WRITE setHalfCycle NOTIFY curveChanged)
    Q_PROPERTY(double step READ step WRITE setStep NOTIFY curveChanged)
    Q_PROPERTY(double value READ value NOTIFY valueChanged)

public:
    explicit BreathingOpacity(QObject* parent = nullptr);

    bool running() const { return m_timer.isActive(); }
    void setRunning(bool running);
    double from() const { return m_curve.from; }
    void setFrom(double from) { setCurve(&BreathCurve::from, from); }
    double to() const { return m_curve.to; }
    void setTo(double to) { setCurve(&BreathCurve::to, to); }
    int halfCycle() const { return m_curve.halfCycle; }
    void setHalfCycle(int milliseconds) { setCurve(&BreathCurve::halfCycle, milliseconds); }
    double step() const { return m_curve.step; }
    void setStep(double step) { setCurve(&BreathCurve::step, step); }
    double value() const { return m_value; }
    Q_INVOKABLE double shadeStep(const QColor& color, const QColor& backdrop) const
    {
        return BreathCurve::shadeStep(color, backdrop);
    }

Q_SIGNALS:
    void runningChanged();
    void curveChanged();
    void valueChanged();

private:
    template <typename T>
    void setCurve(T BreathCurve::*field, T value)
    {
        if (m_curve.*field == value)
            return;
        m_curve.*field = value;
        curveSet();
    }
    void curveSet();
    void advance();
    void setValue(double value);

    BreathCurve m_curve;
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_value = m_curve.to;
};

} // namespace norv
