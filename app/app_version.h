#pragma once

namespace norv {

// The release this build is, as the build system sets it.
inline constexpr auto kAppVersion = NORV_VERSION;

} // namespace norv
