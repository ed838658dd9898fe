/*
 * Reads and rewrites the app's JSON configuration for the core. tunInbound finds the first object
 * in the "inbounds" array whose protocol is "tun". It works on const and mutable JSON alike, so
 * configurationForCore can edit the inbound in place while tunnelMtu and hasTunnelInbound only
 * read it.
 */
#include "core_configuration.h"

namespace norv::tunnel {
namespace {

using Json = nlohmann::ordered_json;

constexpr int kDefaultMtu = 1500;

template <typename Configuration>
auto* tunInbound(Configuration& configuration)
{
    using Pointer = decltype(&configuration["inbounds"][0]);
    // Pointer is Json* or const Json* depending on the constness of Configuration. The expression
    // in decltype is never evaluated.
    const auto inbounds = configuration.find("inbounds");
    if (inbounds == configuration.end() || !inbounds->is_array())
        return Pointer{nullptr};
    for (auto& inbound : *inbounds)
        if (inbound.is_object() && inbound.value("protocol", Json()) == "tun")
            return &inbound;
    return Pointer{nullptr};
}

} // namespace

Json configurationForCore(Json configuration, const QString& deviceName, std::uint32_t mark)
{
    if (Json* inbound = tunInbound(configuration)) {
        // Settings that are not an object are replaced, and their old value is discarded.
        if (!(*inbound)["settings"].is_object())
            (*inbound)["settings"] = Json::object();
        (*inbound)["settings"]["name"] = deviceName.toStdString();
    }
    // Without an outbounds array, only the device name has been changed.
    auto outbounds = configuration.find("outbounds");
    if (outbounds == configuration.end() || !outbounds->is_array())
        return configuration;
    for (Json& outbound : *outbounds) {
        if (!outbound.is_object())
            continue;
        // operator[] creates a missing streamSettings; outbounds that are not objects were skipped
        // above.
        Json& stream = outbound["streamSettings"];
        if (!stream.is_object())
            stream = Json::object();
        Json& sockopt = stream["sockopt"];
        if (!sockopt.is_object())
            sockopt = Json::object();
        // This overwrites any mark the configuration already set.
        sockopt["mark"] = mark;
    }
    return configuration;
}

int tunnelMtu(const Json& configuration)
{
    const Json* inbound = tunInbound(configuration);
    if (!inbound)
        return kDefaultMtu;
    const auto settings = inbound->find("settings");
    if (settings == inbound->end() || !settings->is_object())
        return kDefaultMtu;
    // "mtu" is checked before "MTU", and only an integer from 576 to 65535 counts. For example,
    // {"mtu": 9000} gives 9000, {"mtu": 100, "MTU": 1400} gives 1400, and {"mtu": "1400"} gives
    // 1500.
    for (const char* key : {"mtu", "MTU"}) {
        const auto mtu = settings->find(key);
        if (mtu != settings->end() && mtu->is_number_integer() && *mtu >= 576 && *mtu <= 65535)
            return mtu->get<int>();
    }
    return kDefaultMtu;
}

bool hasTunnelInbound(const Json& configuration)
{
    return tunInbound(configuration) != nullptr;
}

} // namespace norv::tunnel
