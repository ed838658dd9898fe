#pragma once

#include <memory>

#include <QByteArray>
#include <QSvgRenderer>

#include "app_icon_data.h"

namespace norv {

// Vector documents of outline icons, built once per (icon, stroke width) and
// kept for the life of the process. GUI thread only.
class IconDocuments {
public:
    // The SVG text of an icon: view box 0 0 24 24, no fill, round caps and
    // joins, one path per string, stroked in black (callers tint it).
    static QByteArray svg(const AppIconData& icon, qreal strokeWidth);

    // The cached renderer; `strokeWidth` <= 0 means the icon's own width.
    static std::shared_ptr<QSvgRenderer> document(const AppIconData& icon, qreal strokeWidth = 0);

    static qsizetype cachedCount();
};

} // namespace norv
