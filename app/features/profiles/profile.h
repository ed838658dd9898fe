#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

namespace norv {

class JsonReader;
class JsonWriter;

// Persisted by name; the order is part of the contract.
enum class ProfileProtocol { vless, hysteria2, trojan, tuic, shadowsocks, vmess };

QString profileProtocolName(ProfileProtocol protocol);
std::optional<ProfileProtocol> profileProtocolFromName(QStringView name);
// "VLESS", "VMess", "Trojan", "Shadowsocks", "Hysteria2", "TUIC".
QString profileProtocolLabel(ProfileProtocol protocol);

// One server, built from a share link; everything else about the server is
// derived from `rawKey` when connecting. Copy and replace, never mutate a
// profile held by a repository.
struct Profile {
    QString id;
    QString name;
    ProfileProtocol protocol = ProfileProtocol::vless;
    QString host;
    int port = 0;
    std::optional<QString> userId;
    bool tlsEnabled = true;
    QString rawKey;
    std::optional<QDateTime> expiresAt;
    std::optional<QString> serverName;
    std::optional<QString> subscriptionUrl;
    std::optional<QString> subscriptionId;

    // The twelve members in the order above.
    nlohmann::ordered_json toJson() const;
    void writeJson(JsonWriter& writer) const;
    // Throws JsonReadError for a member of the wrong type. A missing name is
    // the untitled name of the language in force.
    static Profile fromJson(const nlohmann::ordered_json& json);
    static Profile readJson(JsonReader& reader);

    // Compact JSON array. An empty text reads as an empty list; anything
    // unreadable (bad JSON, not an array, a bad element) throws.
    static QString listToJson(const QList<Profile>& profiles);
    static QList<Profile> listFromJson(const QString& text);

    friend bool operator==(const Profile&, const Profile&) = default;
};

} // namespace norv

// Every member moves by a plain copy of its bytes: lists of profiles regrow without moving each one.
Q_DECLARE_TYPEINFO(norv::Profile, Q_RELOCATABLE_TYPE);
