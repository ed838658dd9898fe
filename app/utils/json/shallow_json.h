#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace norv {

// Outside JSON that is later written back as text: nlohmann's dump() recurses
// once per level, so a hostile value nested deep enough overflows the stack.
// Values nested beyond any real document are refused at parse time instead.
inline constexpr int kMaxOutsideJsonDepth = 64;

// The parsed object, or none for bad syntax, a non-object or too deep nesting.
std::optional<nlohmann::ordered_json> parseShallowJsonObject(const std::string& text);

} // namespace norv
