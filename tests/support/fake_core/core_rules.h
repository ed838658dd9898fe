#pragma once

#include <nlohmann/json.hpp>

// The checks the real core (26.x) makes while it builds an outbound, kept
// apart from the app's own validator so that a mistake in one shows up
// against the other. Throws std::runtime_error with the reason in the real
// core's words when the core would refuse the whole configuration.
void checkOutboundLikeTheCore(const nlohmann::ordered_json& outbound);
