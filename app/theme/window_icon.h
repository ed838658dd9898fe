#pragma once

#include <QIcon>

namespace norv {

// The app's icon (the one the desktop entry names) for its windows, drawn
// from the embedded scalable mark at the sizes window managers ask for.
QIcon windowIcon();

} // namespace norv
