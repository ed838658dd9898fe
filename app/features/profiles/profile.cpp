/*
 * Maps each ProfileProtocol to its stored name and display label, and reads and writes a Profile
 * as a JSON object through JsonWriter and JsonReader. writeJson emits the members in one fixed
 * order. readJson accepts them in any order, skips unknown ones and leaves absent ones at the
 * struct defaults. The protocol is stored as its name, looked up in one table, and the list
 * functions hand whole lists to the shared JSON list helpers.
 */
#include "profile.h"

#include <array>
#include <climits>
#include <cstring>
#include <string_view>

#include "json_records.h"
#include "l10n/l10n.h"

using namespace std::string_view_literals;

namespace norv {
namespace {

// One table row: the enum value, the name stored in JSON and the label shown to people.
struct ProtocolNames {
    ProfileProtocol protocol;
    QStringView name;
    QStringView label;
};

// Rows must stay in enum order, because namesOf indexes the table by the enum's numeric value; a
// row out of place gives a protocol another protocol's name.
constexpr std::array<ProtocolNames, 6> kProtocols{{
    {ProfileProtocol::vless, u"vless", u"VLESS"},
    {ProfileProtocol::hysteria2, u"hysteria2", u"Hysteria2"},
    {ProfileProtocol::trojan, u"trojan", u"Trojan"},
    {ProfileProtocol::tuic, u"tuic", u"TUIC"},
    {ProfileProtocol::shadowsocks, u"shadowsocks", u"Shadowsocks"},
    {ProfileProtocol::vmess, u"vmess", u"VMess"},
}};

// Compared inline: every member of every stored profile passes here.
template <std::size_t N>
bool isMember(QStringView key, const char16_t (&name)[N])
{
    // N counts the terminating zero, so u"id" (N = 3) compares exactly two code units. A key of
    // another length fails before any bytes are compared.
    return key.size() == qsizetype(N - 1) && std::memcmp(key.utf16(), name, (N - 1) * sizeof(char16_t)) == 0;
}

const ProtocolNames& namesOf(ProfileProtocol protocol)
{
    // There is no bounds check here: only the six declared enum values index within the table.
    return kProtocols[std::size_t(protocol)];
}

} // namespace

QString profileProtocolName(ProfileProtocol protocol)
{
    // The names are literals: viewed where they stand, nothing allocated.
    const QStringView name = namesOf(protocol).name;
    // The returned string refers to the static table, which lives for the whole program.
    return QString::fromRawData(reinterpret_cast<const QChar*>(name.utf16()), name.size());
}

QString profileProtocolLabel(ProfileProtocol protocol)
{
    // Unlike the name, the label is copied into a fresh string.
    return namesOf(protocol).label.toString();
}

std::optional<ProfileProtocol> profileProtocolFromName(QStringView name)
{
    // The match against the stored names is exact and case-sensitive: "vless" matches, "VLESS"
    // does not.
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
    writer.member(u"id"sv, id);
    writer.member(u"name"sv, name);
    // Stored by name, so readJson resolves it back through profileProtocolFromName.
    writer.member(u"protocol"sv, namesOf(protocol).name);
    writer.member(u"host"sv, host);
    writer.integerMember(u"port"sv, port);
    writer.member(u"userId"sv, userId);
    writer.flagMember(u"tlsEnabled"sv, tlsEnabled);
    writer.member(u"rawKey"sv, rawKey);
    writer.member(u"expiresAt"sv, expiresAt);
    writer.member(u"serverName"sv, serverName);
    writer.member(u"subscriptionUrl"sv, subscriptionUrl);
    writer.member(u"subscriptionId"sv, subscriptionId);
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
    // Every member absent from the JSON keeps the struct default, e.g. port 0 and tlsEnabled true.
    Profile profile;
    // Held aside until all members are read, so an absent name can be filled in only at the end.
    std::optional<QString> name;
    reader.beginObject();
    QStringView key;
    while (reader.nextMember(key)) {
        if (isMember(key, u"id")) {
            profile.id = reader.optionalText("id").value_or(QString());
        } else if (isMember(key, u"name")) {
            name = reader.optionalText("name");
        } else if (isMember(key, u"protocol")) {
            // Any other type or an unknown name reads as the first protocol.
            if (reader.peek() == JsonReader::Kind::string)
                profile.protocol
                    = profileProtocolFromName(reader.readText("protocol")).value_or(ProfileProtocol::vless);
            else {
                reader.skipValue();
                profile.protocol = ProfileProtocol::vless;
            }
        } else if (isMember(key, u"host")) {
            profile.host = reader.optionalText("host").value_or(QString());
        } else if (isMember(key, u"port")) {
            // An absent value reads as 0. A number beyond int, e.g. 3000000000, is reported
            // through reader.fail.
            const qint64 port = reader.optionalInteger("port").value_or(0);
            if (port < INT_MIN || port > INT_MAX)
                reader.fail("\"port\" is out of range");
            profile.port = int(port);
        } else if (isMember(key, u"userId")) {
            profile.userId = reader.optionalText("userId");
        } else if (isMember(key, u"tlsEnabled")) {
            // An absent flag reads as true, the same as the struct default.
            profile.tlsEnabled = reader.optionalBool("tlsEnabled").value_or(true);
        } else if (isMember(key, u"rawKey")) {
            profile.rawKey = reader.optionalText("rawKey").value_or(QString());
        } else if (isMember(key, u"expiresAt")) {
            profile.expiresAt = reader.optionalDateTime("expiresAt");
        } else if (isMember(key, u"serverName")) {
            profile.serverName = reader.optionalText("serverName");
        } else if (isMember(key, u"subscriptionUrl")) {
            profile.subscriptionUrl = reader.optionalSharedText("subscriptionUrl");
        } else if (isMember(key, u"subscriptionId")) {
            profile.subscriptionId = reader.optionalSharedText("subscriptionId");
        } else {
            // Members this reader does not know are passed over, so extra members in stored data
            // do not stop the read.
            reader.skipValue();
        }
    }
    // The untitled name comes from the language in force at the moment of this read.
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
