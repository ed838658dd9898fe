#include "profile.h"

#include <array>
#include <climits>

#include "l10n/l10n.h"
#include "json_fields.h"

namespace norv {
namespace {

using jsonfields::Json;

struct ProtocolNames {
    ProfileProtocol protocol;
    QStringView name;
    QStringView label;
};

constexpr std::array<ProtocolNames, 6> kProtocols{{
    {ProfileProtocol::vless, u"vless", u"VLESS"},
    {ProfileProtocol::hysteria2, u"hysteria2", u"Hysteria2"},
    {ProfileProtocol::trojan, u"trojan", u"Trojan"},
    {ProfileProtocol::tuic, u"tuic", u"TUIC"},
    {ProfileProtocol::shadowsocks, u"shadowsocks", u"Shadowsocks"},
    {ProfileProtocol::vmess, u"vmess", u"VMess"},
}};

const ProtocolNames& namesOf(ProfileProtocol protocol)
{
    return kProtocols[std::size_t(protocol)];
}

} // namespace

QString profileProtocolName(ProfileProtocol protocol)
{
    return namesOf(protocol).name.toString();
}

QString profileProtocolLabel(ProfileProtocol protocol)
{
    return namesOf(protocol).label.toString();
}

std::optional<ProfileProtocol> profileProtocolFromName(QStringView name)
{
    for (const auto& entry : kProtocols)
        if (entry.name == name)
            return entry.protocol;
    return std::nullopt;
}

nlohmann::ordered_json Profile::toJson() const
{
    using namespace jsonfields;
    Json json = Json::object();
    json["id"] = toJsonText(id);
    json["name"] = toJsonText(name);
    json["protocol"] = toJsonText(profileProtocolName(protocol));
    json["host"] = toJsonText(host);
    json["port"] = port;
    json["userId"] = textOrNull(userId);
    json["tlsEnabled"] = tlsEnabled;
    json["rawKey"] = toJsonText(rawKey);
    json["expiresAt"] = dateTimeOrNull(expiresAt);
    json["serverName"] = textOrNull(serverName);
    json["subscriptionUrl"] = textOrNull(subscriptionUrl);
    json["subscriptionId"] = textOrNull(subscriptionId);
    return json;
}

Profile Profile::fromJson(const nlohmann::ordered_json& json)
{
    using namespace jsonfields;
    requireObject(json, "a profile");
    Profile profile;
    profile.expiresAt = dateTime(json, "expiresAt");
    profile.id = text(json, "id").value_or(QString());
    auto name = text(json, "name");
    profile.name = name ? std::move(*name) : L10n::instance().s().profileUntitled();
    profile.host = text(json, "host").value_or(QString());
    profile.userId = text(json, "userId");
    profile.rawKey = text(json, "rawKey").value_or(QString());
    profile.serverName = text(json, "serverName");
    profile.subscriptionUrl = text(json, "subscriptionUrl");
    profile.subscriptionId = text(json, "subscriptionId");
    // Any other type or an unknown name reads as the first protocol.
    const auto protocol = json.find("protocol");
    if (protocol != json.end() && protocol->is_string())
        profile.protocol = profileProtocolFromName(fromJsonText(*protocol)).value_or(ProfileProtocol::vless);
    const auto port = integer(json, "port").value_or(0);
    if (port < INT_MIN || port > INT_MAX)
        throw JsonReadError("\"port\" is out of range");
    profile.port = int(port);
    profile.tlsEnabled = boolean(json, "tlsEnabled").value_or(true);
    return profile;
}

QString Profile::listToJson(const QList<Profile>& profiles)
{
    return jsonfields::writeList(profiles);
}

QList<Profile> Profile::listFromJson(const QString& text)
{
    return jsonfields::readList<Profile>(text);
}

} // namespace norv
