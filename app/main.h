#pragma once

#include <QCoro/QCoroTask>

namespace toolkit {
class Engine;
}

namespace norv {

// Starts loading the types of the window and of its first screen in the
// background, ahead of appMain (which otherwise starts it itself).
void preloadWindowTypes(toolkit::Engine& engine);

// The start-up sequence of the application, ending with the application root.
// The engine must outlive the returned task.
QCoro::Task<void> appMain(toolkit::Engine& engine);

} // namespace norv
