// The update endpoint's answer, read as the update check reads it.
#include "features/update/update_info.h"
#include "fuzz_support.h"
#include "utils/json/json_reader.h"

using namespace fuzzsupport;
using Json = nlohmann::ordered_json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The raw bytes go to nlohmann::json without a QString step; text it cannot parse is dropped
    // before the app's reader sees it.
    const Json body = Json::parse(data, data + size, nullptr, false);
    if (body.is_discarded())
        return 0;
    try {
        const norv::AppUpdateInfo info = norv::AppUpdateInfo::fromJson(body);
        const auto download = body.find("download");
        // A download member that is present but not an object, such as a string, must give no
        // download; a JsonReadError skips this check.
        check(info.download.has_value() == (download != body.end() && download->is_object()),
              "a download exactly when the answer has one");
    } catch (const norv::JsonReadError&) {
    }
    return 0;
}
