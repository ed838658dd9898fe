#pragma once

// What the app side and norv-tunnel say to each other over the control socket.
// Every message is one JSON object in a length-prefixed frame (control_frame.h).
//
// Requests carry "id" and "method"; the reply repeats "id" and holds either
// "result" or "error" (a ready message). Methods:
//   "hello"   -> {"identifier", "pid", "status", "connectedDate", "lastError", "blocking"};
//                the peer then receives status events
//   "start"   {"options": {"configJson", "killSwitch", "bypassLocalNetwork"}}
//                -> null once the core runs
//   "stop"    -> null; the status events tell the rest
//   "message" {"data": base64}     -> {"data": base64 or null}
// Events: {"event": "status", "status", "connectedDate" (ms or null), "lastError",
// "blocking" (the kill switch drops what does not go through the tunnel)}.

namespace norv::tunnel {

inline constexpr char kDefaultIdentifier[] = "com.norvvpn.app.preview.tunnel";
inline constexpr char kExecutableName[] = "norv-tunnel";
// The first word of `norv-tunnel --identify`, before its version and the
// identifier it serves.
inline constexpr char kProductIdentity[] = "norv-vpn-tunnel-extension";

namespace method {
inline constexpr char hello[] = "hello";
inline constexpr char start[] = "start";
inline constexpr char stop[] = "stop";
inline constexpr char message[] = "message";
} // namespace method

// What `norv-tunnel --check` reports as missing for connecting: one JSON
// object per run, {"problem": code, "message": text}, or {"problem": null}.
// The app names each in the user's language.
namespace problem {
inline constexpr char tunUnusable[] = "TUN_UNUSABLE";
inline constexpr char coreMissing[] = "CORE_MISSING";
inline constexpr char coreUntrusted[] = "CORE_UNTRUSTED";
inline constexpr char coreTooOld[] = "CORE_TOO_OLD";
inline constexpr char geoFilesMissing[] = "GEO_FILES_MISSING";
} // namespace problem

// Connection states on the wire; the numbers are those of the VPN status.
namespace wire {
inline constexpr int invalid = 0;
inline constexpr int disconnected = 1;
inline constexpr int connecting = 2;
inline constexpr int connected = 3;
inline constexpr int reasserting = 4;
inline constexpr int disconnecting = 5;
} // namespace wire

} // namespace norv::tunnel
