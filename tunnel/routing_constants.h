#pragma once

#include <cstdint>

namespace norv::tunnel {

// Our marks in the kernel's routing, in one place. Chosen apart from the
// numbers other VPNs use (51820, 2022, 52 and 5210–5270), so that both can run.
inline constexpr std::uint32_t kRoutingTable = 7710;
// Every socket the core opens to the outside carries this mark and skips the tunnel.
inline constexpr std::uint32_t kSocketMark = 0x7710;
// Rule priorities, lowest first: the machine's resolvers go to our table even
// on the local network; the main table's more specific routes stay; every
// other unmarked packet goes to our table.
inline constexpr std::uint32_t kResolverRulePriority = 7700;
inline constexpr std::uint32_t kMainTableRulePriority = 7701;
inline constexpr std::uint32_t kTunnelRulePriority = 7702;
// The device's name: "norv0", or the next free number.
inline constexpr char kDeviceNamePattern[] = "norv%d";

} // namespace norv::tunnel
