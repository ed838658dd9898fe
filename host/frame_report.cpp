/*
 * Reports frame timings to standard error for a measuring program. startIfRequested reads the two
 * environment variables and, only when one is set, installs an application-wide event filter. The
 * first Qt Quick window that is shown removes that filter and is watched from then on. Watching
 * hooks afterAnimating to notice when the named item first becomes visible with a nonzero size. It
 * also hooks frameSwapped to print the first-frame line once and, with the meter on, a line for
 * every frame plus a queued redraw request that keeps frames coming.
 */
#include "frame_report.h"

#include <atomic>
#include <chrono>
#include <cstdio>

#include <QCoreApplication>
#include <QEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace norv {
namespace {

long long monotonicNanoseconds()
{
    // steady_clock gives the monotonic time the printed lines promise; a wall clock could jump
    // between frames.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Depth-first search, the item itself included, that returns the first item in tree order whose
// objectName equals name.
QQuickItem* findItem(QQuickItem* item, const QString& name)
{
    if (item->objectName() == name)
        return item;
    const auto children = item->childItems();
    for (QQuickItem* child : children)
        if (QQuickItem* found = findItem(child, name))
            return found;
    return nullptr;
}

} // namespace

FrameReport::FrameReport(QString item, bool meter) : m_item(std::move(item)), m_meter(meter) {}

void FrameReport::startIfRequested()
{
    const QString item = qEnvironmentVariable(kItemVariable);
    const bool meter = qEnvironmentVariableIntValue(kMeterVariable) != 0;
    if (item.isEmpty() && !meter)
        return;
    auto* report = new FrameReport(item, meter);
    // Parented to the application, so it lives as long as the filter it installs and the
    // connections made in watch.
    report->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(report);
}

bool FrameReport::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        if (auto* window = qobject_cast<QQuickWindow*>(watched)) {
            // Only the first shown Quick window is watched; removing the filter keeps later
            // windows from being hooked as well.
            QCoreApplication::instance()->removeEventFilter(this);
            watch(window);
        }
    }
    // Always false: the filter only observes, and the Show event still reaches the window.
    return false;
}

void FrameReport::watch(QQuickWindow* window)
{
    // Read by the render thread when there is one.
    auto itemShown = std::make_shared<std::atomic<bool>>(m_item.isEmpty());
    // With no item named, both flags start true, so frames count as showing the item at once and
    // no first-frame line is ever printed.
    auto reported = std::make_shared<std::atomic<bool>>(m_item.isEmpty());
    if (!m_item.isEmpty()) {
        connect(window, &QQuickWindow::afterAnimating, this, [this, window, itemShown] {
            if (*itemShown)
                return;
            const QQuickItem* item = findItem(window->contentItem(), m_item);
            if (item && item->isVisible() && item->width() > 0 && item->height() > 0)
                *itemShown = true;
        });
    }
    const bool meter = m_meter;
    connect(
        window, &QQuickWindow::frameSwapped, window,
        [window, itemShown, reported, meter] {
            const long long now = monotonicNanoseconds();
            // exchange sets the flag and returns its old value in one step, so the first-frame
            // line prints exactly once even when swaps run on the render thread.
            if (*itemShown && !reported->exchange(true)) {
                std::fprintf(stderr, "norv-first-frame %lld\n", now);
                std::fflush(stderr);
            }
            if (meter) {
                std::fprintf(stderr, "norv-frame %lld\n", now);
                std::fflush(stderr);
                // Queued, so the next redraw is asked for after this swap returns, keeping the
                // window drawing without pause.
                QMetaObject::invokeMethod(window, &QQuickWindow::update, Qt::QueuedConnection);
            }
        },
        Qt::DirectConnection);
    // Starts the first frame; from then on each swap requests the next one.
    if (meter)
        window->update();
}

} // namespace norv
