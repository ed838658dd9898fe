// The stored profile list.
#include "features/profiles/profile.h"
#include "stored_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A refused list passes; a list that reads must write back and read back equal.
    fuzzsupport::checkStoredList<norv::Profile>(fuzzsupport::text(data, size));
    return 0;
}
