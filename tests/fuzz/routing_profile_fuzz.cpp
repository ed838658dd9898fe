// A subscription's routing header.
#include <stdexcept>

#include "features/routing/routing_profile.h"
#include "fuzz_support.h"

using namespace fuzzsupport;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::optional<norv::RoutingProfile> profile;
    try {
        profile = norv::RoutingProfile::parseHeader(text(data, size));
    } catch (const std::invalid_argument&) {
        return 0; // a broken escape in the deep-link form
    }
    if (!profile)
        return 0;
    // The profile goes into the core's configuration as JSON text.
    (void)profile->toJson().dump();
    (void)profile->resolvesForIpRules();
    return 0;
}
