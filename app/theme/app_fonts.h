#pragma once

#include <QFuture>
#include <QString>

namespace norv {

// The families the interface draws with, as the font database names them.
struct AppFontFamilies {
    QString base;    // Inter
    QString display; // Space Grotesk, else the base family
    QString mono;    // JetBrains Mono
};

// Starts reading the embedded fonts on a worker thread, so that start-up goes
// on meanwhile; registerAppFonts() waits for them. Main thread only.
void preloadAppFonts();

// Finishes once the embedded fonts are read, so that registering them does
// not wait. Main thread only.
QFuture<AppFontFamilies> appFontsLoaded();

// Registers the embedded fonts once per process and makes the base family the
// application's default font. Later calls return the same families.
const AppFontFamilies& registerAppFonts();

} // namespace norv
