#pragma once

#include <chrono>
#include <optional>
#include <utility>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace norv {

class JsonReader;
class JsonWriter;

// Response headers as the HTTP client delivers them, in order.
using SubscriptionHeaders = QList<std::pair<QString, QString>>;
// Names lower-cased and trimmed, values trimmed; a later duplicate wins.
using NormalizedHeaders = QHash<QString, QString>;

struct SubscriptionBanner {
    QString text;
    std::optional<QString> buttonText;
    std::optional<QString> buttonUrl;
    std::optional<QString> backgroundColor; // as the server wrote it
    std::optional<QString> buttonColor;

    nlohmann::ordered_json toJson() const;
    void writeJson(JsonWriter& writer) const;
    static SubscriptionBanner fromJson(const nlohmann::ordered_json& json);
    static SubscriptionBanner readJson(JsonReader& reader);
    // None when the banner text is missing or empty.
    static std::optional<SubscriptionBanner> fromHeaders(const NormalizedHeaders& headers);

    friend bool operator==(const SubscriptionBanner&, const SubscriptionBanner&) = default;
};

struct PerAppProxyHint {
    bool enabled = false;
    QString mode = QStringLiteral("include");
    QStringList packages;

    nlohmann::ordered_json toJson() const;
    void writeJson(JsonWriter& writer) const;
    static PerAppProxyHint fromJson(const nlohmann::ordered_json& json);
    static PerAppProxyHint readJson(JsonReader& reader);
    // None when neither the enable flag nor the package list is sent.
    static std::optional<PerAppProxyHint> fromHeaders(const NormalizedHeaders& headers);

    friend bool operator==(const PerAppProxyHint&, const PerAppProxyHint&) = default;
};

// What the subscription server said about the subscription on the last fetch.
struct SubscriptionMeta {
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<qint64> updateIntervalHours; // none: every 24 hours
    std::optional<QDateTime> expiresAt;
    std::optional<qint64> uploadBytes;
    std::optional<qint64> downloadBytes;
    std::optional<qint64> totalBytes; // none: unlimited
    std::optional<QString> supportUrl;
    std::optional<QString> supportEmail;
    std::optional<QString> webPageUrl;
    std::optional<QString> announce;
    std::optional<QString> announceUrl;
    std::optional<SubscriptionBanner> banner;
    std::optional<QString> routing; // the raw routing-profile header
    bool routingEnabled = true;
    std::optional<QString> autoroutingUrl;
    std::optional<QString> sortOrder;
    bool hideUrl = false;
    std::optional<PerAppProxyHint> perAppProxy;

    nlohmann::ordered_json toJson() const;
    void writeJson(JsonWriter& writer) const;
    static SubscriptionMeta fromJson(const nlohmann::ordered_json& json);
    static SubscriptionMeta readJson(JsonReader& reader);
    // Reads the response headers of one fetch. Throws std::range_error when
    // the expiry lies beyond the dates this program can represent.
    static SubscriptionMeta fromHeaders(const SubscriptionHeaders& headers);

    friend bool operator==(const SubscriptionMeta&, const SubscriptionMeta&) = default;
};

// A subscription URL with the metadata of its last fetch.
struct Subscription {
    QString id;
    QString url;
    SubscriptionMeta meta;
    QDateTime addedAt;
    std::optional<QDateTime> lastUpdatedAt;
    std::optional<QString> lastError;

    // "s" + FNV-1a of the trimmed URL's UTF-8 bytes (8 hex digits) + their count.
    static QString idForUrl(const QString& url);

    QString displayTitle() const;
    std::chrono::hours updateInterval() const;

    // Fields to change in copyWith. `lastError` set to an empty optional
    // (`std::optional<QString>()`) clears the error; left out, it is kept.
    struct Changes {
        std::optional<QString> url = std::nullopt;
        std::optional<SubscriptionMeta> meta = std::nullopt;
        std::optional<QDateTime> lastUpdatedAt = std::nullopt;
        std::optional<std::optional<QString>> lastError = std::nullopt;
    };
    Subscription copyWith(Changes changes) const;

    nlohmann::ordered_json toJson() const;
    void writeJson(JsonWriter& writer) const;
    // Throws JsonReadError for a member of the wrong type or a missing id/url.
    static Subscription fromJson(const nlohmann::ordered_json& json);
    static Subscription readJson(JsonReader& reader);
    static QString listToJson(const QList<Subscription>& subscriptions);
    // An empty text reads as an empty list; anything unreadable throws.
    static QList<Subscription> listFromJson(const QString& text);

    friend bool operator==(const Subscription&, const Subscription&) = default;
};

} // namespace norv
