/*
 * Parses outside JSON text into an object, refusing it for bad syntax, a top value that is not an
 * object, or any container opened deeper than kMaxOutsideJsonDepth.
 */
#include "shallow_json.h"

namespace norv {

std::optional<nlohmann::ordered_json> parseShallowJsonObject(const std::string& text)
{
    using Json = nlohmann::ordered_json;
    bool tooDeep = false;
    const auto depthLimit = [&tooDeep](int depth, Json::parse_event_t event, Json&) {
        if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start)
            && depth > kMaxOutsideJsonDepth)
            tooDeep = true;
        // Returning false only discards a value and nlohmann keeps parsing, so the flag is what
        // refuses the text; once set, every later event is discarded too.
        return !tooDeep;
    };
    Json value = Json::parse(text, depthLimit, false);
    if (tooDeep || value.is_discarded() || !value.is_object())
        return std::nullopt;
    return value;
}

} // namespace norv
