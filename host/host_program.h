#pragma once

#include <functional>

namespace norv {

// The host program: the application object, the engine, the plug-ins, then
// the application's own start-up; returns the exit code. `startTestHooks`
// runs once this process is sure to be the running instance, just before the
// start-up. Only the instrumented twin passes one: the shipped program has
// no test hooks at all.
int runHost(int argc, char* argv[], const std::function<void()>& startTestHooks = {});

} // namespace norv
