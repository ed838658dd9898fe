/*
 * Builds the update announcement from the endpoint's JSON, where missing text members read as
 * absent and only a download object requires url and name.
 */
#include "update_info.h"

#include "utils/json/json_members.h"

namespace norv {

using jsonmembers::isTrue;
using jsonmembers::requiredText;

UpdateDownload UpdateDownload::fromJson(const nlohmann::ordered_json& object)
{
    UpdateDownload download;
    download.url = requiredText(object, "url");
    download.fallbackUrl = jsonmembers::text(object, "fallbackUrl");
    download.name = requiredText(object, "name");
    // A missing size becomes 0, which fetch treats as unknown.
    download.size = jsonmembers::integer(object, "size").value_or(0);
    download.sha256 = jsonmembers::text(object, "sha256");
    return download;
}

AppUpdateInfo AppUpdateInfo::fromJson(const nlohmann::ordered_json& object)
{
    jsonmembers::requireObject(object, "the update information");
    AppUpdateInfo info;
    // Missing texts become empty strings, so releaseUrl can be empty.
    info.latest = jsonmembers::text(object, "latest").value_or(QString());
    info.updateAvailable = isTrue(object, "updateAvailable");
    info.mandatory = isTrue(object, "mandatory");
    info.notes = jsonmembers::text(object, "notes").value_or(QString());
    info.releaseUrl = jsonmembers::text(object, "releaseUrl").value_or(QString());
    jsonmembers::text(object, "minVersion"); // checked, not kept
    const auto download = object.find("download");
    // A download object that lacks url or name makes the whole parse throw, and check then keeps
    // its previous info.
    if (download != object.end() && download->is_object())
        info.download = UpdateDownload::fromJson(*download);
    return info;
}

} // namespace norv
