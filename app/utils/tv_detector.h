// Dormant in this edition: another platform's branch; a desktop is never a television.
#pragma once

#include <QCoro/QCoroTask>

namespace norv {

class TvDetector {
public:
    // Whether the device is a television; computed once per process. A
    // desktop is never one.
    static QCoro::Task<bool> isTV();
};

} // namespace norv
