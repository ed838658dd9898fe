// A share link turned into an outbound of the core's configuration.
#include "fuzz_support.h"
#include "services/xray/xray_outbound.h"
#include "utils/exception.h"

using namespace fuzzsupport;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::optional<norv::XrayOutbound::Json> outbound;
    try {
        outbound = norv::XrayOutbound::fromLink(text(data, size), QStringLiteral("proxy"));
    } catch (const norv::Exception&) {
        return 0; // not a URI, or a broken escape: refused with a message
    }
    if (!outbound)
        return 0;
    check(outbound->is_object() && outbound->value("tag", "") == "proxy", "an outbound carries its tag");
    // The configuration is written as JSON text; this throws on text that is
    // not UTF-8.
    (void)outbound->dump();
    return 0;
}
