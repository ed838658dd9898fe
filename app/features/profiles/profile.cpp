#include "profile.h"

#include <array>
#include <climits>
#include <string_view>

#include "l10n/l10n.h"
#include "json_records.h"

namespace norv {
namespace {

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
    return writeJsonDocument(*this);
}

void Profile::writeJson(JsonWriter& writer) const
{
    writer.beginObject();
    writer.member(u"id", id);
    writer.member(u"name", name);
    writer.member(u"protocol", namesOf(protocol).name);
    writer.member(u"host", host);
    writer.integerMember(u"port", port);
    writer.member(u"userId", userId);
    writer.flagMember(u"tlsEnabled", tlsEnabled);
    writer.member(u"rawKey", rawKey);
    writer.member(u"expiresAt", expiresAt);
    writer.member(u"serverName", serverName);
    writer.member(u"subscriptionUrl", subscriptionUrl);
    writer.member(u"subscriptionId", subscriptionId);
    writer.endObject();
}

Profile Profile::fromJson(const nlohmann::ordered_json& json)
{
    return readJsonDocument<Profile>(json);
}

Profile Profile::readJson(JsonReader& reader)
{
    if (reader.peek() != JsonReader::Kind::object)
        reader.fail("a profile is not a JSON object");
    Profile profile;
    std::optional<QString> name;
    reader.beginObject();
    QStringView key;
    // Compared inline: every member of every stored profile passes here.
    const auto is = [&key](std::u16string_view member) { return std::u16string_view(key.utf16(), key.size()) == member; };
    while (reader.nextMember(key)) {
        if (is(u"id")) {
            profile.id = reader.optionalText("id").value_or(QString());
        } else if (is(u"name")) {
            name = reader.optionalText("name");
        } else if (is(u"protocol")) {
            // Any other type or an unknown name reads as the first protocol.
            if (reader.peek() == JsonReader::Kind::string)
                profile.protocol = profileProtocolFromName(reader.readText("protocol")).value_or(ProfileProtocol::vless);
            else {
                reader.skipValue();
                profile.protocol = ProfileProtocol::vless;
            }
        } else if (is(u"host")) {
            profile.host = reader.optionalText("host").value_or(QString());
        } else if (is(u"port")) {
            const qint64 port = reader.optionalInteger("port").value_or(0);
            if (port < INT_MIN || port > INT_MAX)
                reader.fail("\"port\" is out of range");
            profile.port = int(port);
        } else if (is(u"userId")) {
            profile.userId = reader.optionalText("userId");
        } else if (is(u"tlsEnabled")) {
            profile.tlsEnabled = reader.optionalBool("tlsEnabled").value_or(true);
        } else if (is(u"rawKey")) {
            profile.rawKey = reader.optionalText("rawKey").value_or(QString());
        } else if (is(u"expiresAt")) {
            profile.expiresAt = reader.optionalDateTime("expiresAt");
        } else if (is(u"serverName")) {
            profile.serverName = reader.optionalText("serverName");
        } else if (is(u"subscriptionUrl")) {
            profile.subscriptionUrl = reader.optionalText("subscriptionUrl");
        } else if (is(u"subscriptionId")) {
            profile.subscriptionId = reader.optionalText("subscriptionId");
        } else {
            reader.skipValue();
        }
    }
    profile.name = name ? std::move(*name) : L10n::instance().s().profileUntitled();
    return profile;
}

QString Profile::listToJson(const QList<Profile>& profiles)
{
    return writeJsonList(profiles);
}

QList<Profile> Profile::listFromJson(const QString& text)
{
    return readJsonList<Profile>(text);
}

} // namespace norv
