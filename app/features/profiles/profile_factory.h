#pragma once

#include <optional>
#include <utility>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "profile.h"

namespace norv {

// Where links came from; stamped onto every profile built from them.
struct ProfileOrigin {
    std::optional<QDateTime> expiresAt = std::nullopt;
    std::optional<QString> subscriptionId = std::nullopt;
    std::optional<QString> subscriptionUrl = std::nullopt;
};

// Turns key text — one share link, several links as lines, or a Base64 block
// holding them — into profiles. Only the endpoint and a name are read here;
// the whole link stays in `rawKey` for the outbound builder.
class ProfileFactory {
public:
    using Origin = ProfileOrigin;

    // The profiles in link order; links that build nothing are skipped.
    static QList<Profile> fromAllKeys(const QString& text, const Origin& origin = {});

private:
    struct Endpoint {
        QString host;
        int port = -1;
        std::optional<QString> userId;
        QList<std::pair<QString, QString>> query; // decoded, in order
        QString fragment;                         // decoded
    };

    static QStringList extractAllLinks(const QString& text);
    static QStringList scanLinks(const QString& text);
    static std::optional<QString> tryDecodeBase64(const QString& text);
    static std::optional<QString> decodeBase64Flexible(QStringView text);
    static std::optional<ProfileProtocol> protocolFromLink(QStringView link);
    static std::optional<Endpoint> extractEndpoint(const QString& link, ProfileProtocol protocol);
    static std::optional<Endpoint> parseVmessEndpoint(const QString& link);
    static std::optional<Endpoint> parseShadowsocksEndpoint(const QString& link);
    // `defaultName` names links that carry no name.
    static std::optional<Profile> buildProfile(const QString& link, const Origin& origin, const QString& defaultName);
};

} // namespace norv
