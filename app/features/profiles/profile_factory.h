#pragma once

#include <optional>
#include <utility>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>

#include "profile.h"

namespace norv {

// Where links came from; stamped onto every profile built from them.
struct ProfileOrigin {
    std::optional<QDateTime> expiresAt = std::nullopt;
    std::optional<QString> subscriptionId = std::nullopt;
    std::optional<QString> subscriptionUrl = std::nullopt;
};

// The query parameters that go into a profile id. Texts that need no
// decoding are viewed where they stand; decoded and handed-over texts are
// kept here, so that a link costs few copies.
class QueryParameters {
public:
    // Keeps `text` as long as these parameters live; a view of it.
    QStringView keep(QString text);
    void add(QStringView name, QStringView value);
    // The "&"-separated pairs of a query as written, form-decoded ("+" is a blank).
    void addQuery(QStringView query);
    // At least the length of the signature.
    qsizetype signatureSize() const;
    // Writes "name=v1,v2&..." with names sorted by UTF-16 code units and the
    // values of one name in the order given, into room for signatureSize()
    // units at `out`, already mapped the way ids are (anything but ASCII
    // letters, digits, "_" and "-" as "-"); returns the end of what it wrote.
    char16_t* writeSignature(char16_t* out);

private:
    struct Item {
        QStringView name;
        QStringView value;
        qsizetype position;
    };

    QVarLengthArray<Item, 16> m_items;
    QVarLengthArray<QString, 4> m_kept;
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
        QueryParameters query;
        QString fragment; // decoded
    };

    static QStringList extractAllLinks(QStringView text);
    static QStringList scanLinks(QStringView text);
    // A Base64 block broken over lines, once its white space is dropped.
    static std::optional<QString> tryDecodeWrappedBase64(QStringView text);
    static std::optional<QString> decodeBase64Flexible(QStringView text);
    static std::optional<ProfileProtocol> protocolFromLink(QStringView link);
    static std::optional<Endpoint> extractEndpoint(const QString& link, ProfileProtocol protocol);
    static std::optional<Endpoint> parseVmessEndpoint(const QString& link);
    static std::optional<Endpoint> parseShadowsocksEndpoint(const QString& link);
    // Fills `profile` (a fresh one) from `link`; false when the link builds
    // nothing. `defaultName` names links that carry no name.
    static bool buildProfile(const QString& link, const Origin& origin, const QString& defaultName, Profile& profile);
};

} // namespace norv
