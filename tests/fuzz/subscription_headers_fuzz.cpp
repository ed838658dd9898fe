// Response headers of a subscription fetch, one "name: value" per line.
#include <stdexcept>

#include "features/subscriptions/subscription.h"
#include "fuzz_support.h"

using namespace fuzzsupport;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString input = text(data, size);
    norv::SubscriptionHeaders headers;
    // Each line becomes one header split at its first colon, the value keeping what follows,
    // leading space included; e.g. "a: b:c" gives name "a" and value " b:c", and a line with no
    // colon becomes a name with an empty value.
    for (QStringView line : QStringView(input).split(u'\n')) {
        const qsizetype colon = line.indexOf(u':');
        if (colon >= 0)
            headers.emplace_back(line.first(colon).toString(), line.sliced(colon + 1).toString());
        else
            headers.emplace_back(line.toString(), QString());
    }
    norv::SubscriptionMeta meta;
    try {
        // Only range_error is caught, so any other exception from reading the headers is reported
        // as a crash.
        meta = norv::SubscriptionMeta::fromHeaders(headers);
    } catch (const std::range_error&) {
        return 0; // an expiry beyond the representable dates: refused
    }
    check(norv::SubscriptionMeta::fromJson(meta.toJson()) == meta, "the metadata reads back as stored");
    return 0;
}
