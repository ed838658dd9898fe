#include "tv_detector.h"

#include <optional>

namespace norv {

// Always answers false, caching it in a static on first call.
QCoro::Task<bool> TvDetector::isTV()
{
    static std::optional<bool> cached;
    if (!cached)
        cached = false;
    co_return *cached;
}

} // namespace norv
