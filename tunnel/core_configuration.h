#pragma once

#include <cstdint>

#include <QString>
#include <nlohmann/json.hpp>

namespace norv::tunnel {

// The configuration as the core gets it from the extension: the "tun"
// inbound names our device (the core checks that they match), and every
// outbound's sockets carry our mark, so that the core's own connections (to
// the servers, direct, DNS) never re-enter the tunnel. The app's
// configuration is otherwise left as it is.
nlohmann::ordered_json configurationForCore(nlohmann::ordered_json configuration, const QString& deviceName,
                                            std::uint32_t mark);

// The MTU the "tun" inbound asks for, 1500 when it names none or no sane one.
int tunnelMtu(const nlohmann::ordered_json& configuration);

// Whether the configuration has a "tun" inbound at all.
bool hasTunnelInbound(const nlohmann::ordered_json& configuration);

} // namespace norv::tunnel
