#pragma once

#include <QObject>
#include <QString>

class QQuickWindow;

namespace norv {

// Tells a measuring program when frames reach the screen; off unless one of
// the variables below is set. Lines go to standard error with the time of
// the system's monotonic clock in nanoseconds:
//   NORV_FIRST_FRAME_ITEM=<objectName>  "norv-first-frame <ns>" once, after
//                                       the first frame showing that item
//   NORV_FRAME_METER=1                  the window draws without pause and
//                                       says "norv-frame <ns>" after each frame,
//                                       so that a blocked interface shows as a gap
class FrameReport : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kItemVariable = "NORV_FIRST_FRAME_ITEM";
    static constexpr const char* kMeterVariable = "NORV_FRAME_METER";

    // Watches for the first Qt Quick window when either variable is set.
    static void startIfRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FrameReport(QString item, bool meter);
    void watch(QQuickWindow* window);

    QString m_item;
    bool m_meter = false;
};

} // namespace norv
