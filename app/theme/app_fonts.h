#pragma once

#include <QString>

namespace norv {

// The families the interface draws with, as the font database names them.
struct AppFontFamilies {
    QString base;    // Inter
    QString display; // Space Grotesk, else the base family
    QString mono;    // JetBrains Mono
};

// Registers the embedded fonts once per process and makes the base family the
// application's default font. Later calls return the same families.
const AppFontFamilies& registerAppFonts();

} // namespace norv
