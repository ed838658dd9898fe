#include "subscription.h"

#include "features/keys/share_uri.h"
#include "features/keys/white_space.h"
#include "l10n/l10n.h"
#include "features/profiles/iso_date_time.h"
#include "features/profiles/json_fields.h"

namespace norv {

using namespace jsonfields;

// ---- SubscriptionBanner ----

nlohmann::ordered_json SubscriptionBanner::toJson() const
{
    Json json = Json::object();
    json["text"] = toJsonText(text);
    json["buttonText"] = textOrNull(buttonText);
    json["buttonUrl"] = textOrNull(buttonUrl);
    json["backgroundColor"] = textOrNull(backgroundColor);
    json["buttonColor"] = textOrNull(buttonColor);
    return json;
}

SubscriptionBanner SubscriptionBanner::fromJson(const nlohmann::ordered_json& json)
{
    requireObject(json, "a banner");
    SubscriptionBanner banner;
    banner.text = jsonfields::text(json, "text").value_or(QString());
    banner.buttonText = jsonfields::text(json, "buttonText");
    banner.buttonUrl = jsonfields::text(json, "buttonUrl");
    banner.backgroundColor = jsonfields::text(json, "backgroundColor");
    banner.buttonColor = jsonfields::text(json, "buttonColor");
    return banner;
}

// ---- PerAppProxyHint ----

nlohmann::ordered_json PerAppProxyHint::toJson() const
{
    Json json = Json::object();
    json["enabled"] = enabled;
    json["mode"] = toJsonText(mode);
    Json list = Json::array();
    for (const auto& package : packages)
        list.push_back(toJsonText(package));
    json["packages"] = std::move(list);
    return json;
}

PerAppProxyHint PerAppProxyHint::fromJson(const nlohmann::ordered_json& json)
{
    requireObject(json, "a per-app proxy hint");
    PerAppProxyHint hint;
    hint.enabled = boolean(json, "enabled").value_or(false);
    hint.mode = text(json, "mode").value_or(QStringLiteral("include"));
    const auto packages = json.find("packages");
    if (packages != json.end() && !packages->is_null()) {
        if (!packages->is_array())
            throw JsonReadError("\"packages\" is not an array");
        for (const auto& package : *packages) {
            if (!package.is_string())
                throw JsonReadError("\"packages\" holds a non-text");
            hint.packages.append(fromJsonText(package));
        }
    }
    return hint;
}

// ---- SubscriptionMeta ----

nlohmann::ordered_json SubscriptionMeta::toJson() const
{
    Json json = Json::object();
    json["title"] = textOrNull(title);
    json["description"] = textOrNull(description);
    json["updateIntervalHours"] = integerOrNull(updateIntervalHours);
    json["expiresAt"] = dateTimeOrNull(expiresAt);
    json["uploadBytes"] = integerOrNull(uploadBytes);
    json["downloadBytes"] = integerOrNull(downloadBytes);
    json["totalBytes"] = integerOrNull(totalBytes);
    json["supportUrl"] = textOrNull(supportUrl);
    json["supportEmail"] = textOrNull(supportEmail);
    json["webPageUrl"] = textOrNull(webPageUrl);
    json["announce"] = textOrNull(announce);
    json["announceUrl"] = textOrNull(announceUrl);
    json["banner"] = banner ? banner->toJson() : Json(nullptr);
    json["routing"] = textOrNull(routing);
    json["routingEnabled"] = routingEnabled;
    json["autoroutingUrl"] = textOrNull(autoroutingUrl);
    json["sortOrder"] = textOrNull(sortOrder);
    json["hideUrl"] = hideUrl;
    json["perAppProxy"] = perAppProxy ? perAppProxy->toJson() : Json(nullptr);
    return json;
}

SubscriptionMeta SubscriptionMeta::fromJson(const nlohmann::ordered_json& json)
{
    requireObject(json, "subscription metadata");
    SubscriptionMeta meta;
    meta.title = text(json, "title");
    meta.description = text(json, "description");
    meta.updateIntervalHours = integer(json, "updateIntervalHours");
    meta.expiresAt = dateTime(json, "expiresAt");
    meta.uploadBytes = integer(json, "uploadBytes");
    meta.downloadBytes = integer(json, "downloadBytes");
    meta.totalBytes = integer(json, "totalBytes");
    meta.supportUrl = text(json, "supportUrl");
    meta.supportEmail = text(json, "supportEmail");
    meta.webPageUrl = text(json, "webPageUrl");
    meta.announce = text(json, "announce");
    meta.announceUrl = text(json, "announceUrl");
    if (const auto found = json.find("banner"); found != json.end() && !found->is_null())
        meta.banner = SubscriptionBanner::fromJson(*found);
    meta.routing = text(json, "routing");
    meta.routingEnabled = boolean(json, "routingEnabled").value_or(true);
    meta.autoroutingUrl = text(json, "autoroutingUrl");
    meta.sortOrder = text(json, "sortOrder");
    meta.hideUrl = boolean(json, "hideUrl").value_or(false);
    if (const auto found = json.find("perAppProxy"); found != json.end() && !found->is_null())
        meta.perAppProxy = PerAppProxyHint::fromJson(*found);
    return meta;
}

// ---- Subscription ----

QString Subscription::idForUrl(const QString& url)
{
    const QByteArray bytes = trimWhiteSpace(url).toUtf8();
    quint32 hash = 0x811c9dc5u;
    for (char byte : bytes) {
        hash ^= quint8(byte);
        hash *= 16777619u;
    }
    return QStringLiteral("s%1%2").arg(hash, 8, 16, QLatin1Char('0')).arg(bytes.size());
}

QString Subscription::displayTitle() const
{
    if (meta.title) {
        QString title = trimWhiteSpace(*meta.title);
        if (!title.isEmpty())
            return title;
    }
    if (const auto uri = ShareUri::parse(url); uri && !uri->host.isEmpty())
        return uri->host;
    return L10n::instance().s().subscriptionUntitled();
}

std::chrono::hours Subscription::updateInterval() const
{
    return std::chrono::hours(meta.updateIntervalHours.value_or(24));
}

Subscription Subscription::copyWith(Changes changes) const
{
    Subscription copy = *this;
    if (changes.url)
        copy.url = std::move(*changes.url);
    if (changes.meta)
        copy.meta = std::move(*changes.meta);
    if (changes.lastUpdatedAt)
        copy.lastUpdatedAt = std::move(*changes.lastUpdatedAt);
    if (changes.lastError)
        copy.lastError = std::move(*changes.lastError);
    return copy;
}

nlohmann::ordered_json Subscription::toJson() const
{
    Json json = Json::object();
    json["id"] = toJsonText(id);
    json["url"] = toJsonText(url);
    json["meta"] = meta.toJson();
    json["addedAt"] = dateTimeOrNull(addedAt);
    json["lastUpdatedAt"] = dateTimeOrNull(lastUpdatedAt);
    json["lastError"] = textOrNull(lastError);
    return json;
}

Subscription Subscription::fromJson(const nlohmann::ordered_json& json)
{
    requireObject(json, "a subscription");
    Subscription subscription;
    const auto id = text(json, "id");
    const auto url = text(json, "url");
    if (!id || !url)
        throw JsonReadError("a subscription needs \"id\" and \"url\"");
    subscription.id = *id;
    subscription.url = *url;
    if (const auto found = json.find("meta"); found != json.end() && !found->is_null())
        subscription.meta = SubscriptionMeta::fromJson(*found);
    // The import date is informative only; an unreadable one becomes now.
    std::optional<QDateTime> addedAt;
    if (const auto found = json.find("addedAt"); found != json.end() && found->is_string())
        addedAt = parseIsoDateTime(fromJsonText(*found));
    subscription.addedAt = addedAt.value_or(QDateTime::currentDateTime());
    subscription.lastUpdatedAt = dateTime(json, "lastUpdatedAt");
    subscription.lastError = text(json, "lastError");
    return subscription;
}

QString Subscription::listToJson(const QList<Subscription>& subscriptions)
{
    return writeList(subscriptions);
}

QList<Subscription> Subscription::listFromJson(const QString& text)
{
    return readList<Subscription>(text);
}

} // namespace norv
