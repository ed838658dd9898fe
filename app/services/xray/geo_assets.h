#pragma once

#include <QDir>

namespace norv {

// The core's asset directory (geo databases). The engine only passes its
// path on; the tunnel side fills it.
struct GeoAssets {
    QDir dir;
};

} // namespace norv
