// Answers of the account service: the body as the client reads it, then
// each reading the client makes of it (keys, locations, a refusal's message).
#include "features/account/account_api.h"
#include "fuzz_support.h"
#include "utils/json/json_reader.h"

using namespace fuzzsupport;
using norv::AccountApi;
using Json = nlohmann::ordered_json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Json body = AccountApi::json(bytes(data, size));
    check(body.is_object(), "an unreadable body reads as an empty object");
    try {
        for (const norv::AccountKey& key : AccountApi::readKeys(body)) {
            check(!key.name || (!key.name->isEmpty() && key.name->trimmed() == *key.name), "a key's name is trimmed");
            (void)key.subscriptionId();
        }
    } catch (const norv::JsonReadError&) {
    }
    try {
        for (const norv::Location& location : AccountApi::readLocations(body))
            check(!location.pingHost || !location.pingHost->trimmed().isEmpty(), "a ping host is never blank");
    } catch (const norv::JsonReadError&) {
    }
    (void)AccountApi::serviceMessage(body);
    return 0;
}
