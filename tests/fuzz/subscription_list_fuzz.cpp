// The stored subscription list.
#include "features/subscriptions/subscription.h"
#include "stored_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // displayTitle runs on every record that was read, so a crash in it is saved with the input
    // that caused it.
    for (const auto& subscription : fuzzsupport::checkStoredList<norv::Subscription>(fuzzsupport::text(data, size)))
        (void)subscription.displayTitle();
    return 0;
}
