#pragma once

#include <optional>
#include <utility>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "features/keys/link_query.h"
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
        // The parameters that go into the profile id.
        LinkQuery query;
        QString fragment; // decoded
    };

    static QStringList extractAllLinks(QStringView text);
    static QStringList scanLinks(QStringView text);
    // A Base64 block broken over lines, once its white space is dropped.
    static std::optional<QString> tryDecodeWrappedBase64(QStringView text);
    static std::optional<ProfileProtocol> protocolFromLink(QStringView link);
    static std::optional<Endpoint> extractEndpoint(const QString& link, ProfileProtocol protocol);
    static std::optional<Endpoint> parseVmessEndpoint(const QString& link);
    static std::optional<Endpoint> parseShadowsocksEndpoint(const QString& link);
    // Fills `profile` (a fresh one) from `link`; false when the link builds
    // nothing. `defaultName` names links that carry no name.
    static bool buildProfile(const QString& link, const Origin& origin, const QString& defaultName, Profile& profile);
};

} // namespace norv
