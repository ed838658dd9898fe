#pragma once

// What the app and the tunnel extension rely on of each other: the start
// options, the provider messages and the running core's loopback services.
namespace norv::tunnelcontract {

// Key of the core configuration text in the start options and in the tunnel
// profile's provider configuration.
inline constexpr char kConfigJsonKey[] = "configJson";

// Provider messages (UTF-8). "reload\n" is followed by the new configuration
// text; the reply is empty on success or the error text. "log" answers the
// recent core log, one entry per line.
inline constexpr char kReloadPrefix[] = "reload\n";
inline constexpr char kLogMessage[] = "log";

// The core's metrics listener: "/debug/vars" answers a JSON object whose
// stats.inbound.<tun inbound>.uplink/downlink count bytes.
inline constexpr char kLoopbackHost[] = "127.0.0.1";
inline constexpr int kMetricsPort = 10813;
inline constexpr char kMetricsPath[] = "/debug/vars";

// Inbound that carries the machine's traffic into the core.
inline constexpr char kTunInboundTag[] = "tun-in";

// One HTTP proxy inbound per server, "probe-<i>" on the loopback host at
// kProbeBasePort + i, routed to server i alone.
inline constexpr char kProbeTagPrefix[] = "probe-";
inline constexpr int kProbeBasePort = 10900;

// Outbounds that are not servers.
inline constexpr char kDirectTag[] = "direct";
inline constexpr char kBlockTag[] = "block";
inline constexpr char kDnsOutTag[] = "dns-out";
// The balancer that picks a server when the user pinned none.
inline constexpr char kBalancerTag[] = "auto";

} // namespace norv::tunnelcontract
