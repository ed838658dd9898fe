#pragma once

namespace toolkit {
class Engine;
}

namespace norv {

// After the engine's own output, one debug line per QML warning or error.
void installFrameworkErrorHook(toolkit::Engine& engine);

// Errors escaping detached tasks are printed as "Uncaught error: " with the
// error and the stack text; the process goes on.
void installUncaughtErrorHook();

} // namespace norv
