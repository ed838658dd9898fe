#pragma once

#include <QCoro/QCoroTask>

namespace toolkit {
class Engine;
}

namespace norv {

inline constexpr auto kAppVersion = NORV_VERSION;

// The start-up sequence of the application, ending with the application root.
// The engine must outlive the returned task.
QCoro::Task<void> appMain(toolkit::Engine& engine);

} // namespace norv
