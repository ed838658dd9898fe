/*
 * Reads and writes subscriptions and their server metadata as JSON, and derives a subscription's
 * id, shown title and refresh interval. Each record writes itself through JsonWriter in writeJson
 * and reads itself member by member through JsonReader in readJson. toJson, fromJson and the list
 * helpers wrap these two for whole documents. Reading goes through readObject, so members may come
 * in any order and unknown ones are skipped. Nested banner, per-app and metadata records may be
 * null. copyWith returns a changed copy and leaves the original as it is.
 */
#include "subscription.h"

#include "features/keys/share_uri.h"
#include "l10n/l10n.h"
#include "utils/json/iso_date_time.h"
#include "utils/json/json_records.h"
#include "utils/text/white_space.h"

namespace norv {

namespace {

// Visits the members of one object; `read` gets each key and reads its value.
template <typename Read>
void readObject(JsonReader& reader, const char* what, Read read)
{
    // Only an object is accepted; any other kind is rejected through reader.fail with the caller's
    // `what` in the message, e.g. "a banner is not a JSON object".
    if (reader.peek() != JsonReader::Kind::object)
        reader.fail(std::string(what) + " is not a JSON object");
    reader.beginObject();
    QStringView key;
    while (reader.nextMember(key)) {
        // A false return means the key is not one the record knows, so its value is skipped whole.
        // This lets a document with extra members, such as one written by a newer version, still
        // read.
        if (!read(key))
            reader.skipValue();
    }
}

// A nested record that may be null.
template <typename Record>
std::optional<Record> optionalRecord(JsonReader& reader)
{
    // JSON null stands for an absent record, which mirrors writeOptionalRecord. Any other kind
    // goes to the record's own readJson, which rejects non-objects.
    if (reader.peek() == JsonReader::Kind::null) {
        reader.readNull();
        return std::nullopt;
    }
    return Record::readJson(reader);
}

template <typename Record>
void writeOptionalRecord(JsonWriter& writer, const std::optional<Record>& record)
{
    // Both branches are void, so the conditional only picks which write happens. An empty optional
    // is written as null so that optionalRecord reads it back as none.
    record ? record->writeJson(writer) : writer.null();
}

} // namespace

// ---- SubscriptionBanner ----

nlohmann::ordered_json SubscriptionBanner::toJson() const
{
    return writeJsonDocument(*this);
}

void SubscriptionBanner::writeJson(JsonWriter& writer) const
{
    writer.beginObject();
    writer.member(u"text", text);
    writer.member(u"buttonText", buttonText);
    writer.member(u"buttonUrl", buttonUrl);
    writer.member(u"backgroundColor", backgroundColor);
    writer.member(u"buttonColor", buttonColor);
    writer.endObject();
}

SubscriptionBanner SubscriptionBanner::fromJson(const nlohmann::ordered_json& json)
{
    return readJsonDocument<SubscriptionBanner>(json);
}

SubscriptionBanner SubscriptionBanner::readJson(JsonReader& reader)
{
    SubscriptionBanner banner;
    readObject(reader, "a banner", [&](QStringView key) {
        // A missing or null "text" leaves the banner text empty, because the field is a plain
        // QString, not an optional.
        if (key == u"text")
            banner.text = reader.optionalText("text").value_or(QString());
        else if (key == u"buttonText")
            banner.buttonText = reader.optionalText("buttonText");
        else if (key == u"buttonUrl")
            banner.buttonUrl = reader.optionalText("buttonUrl");
        else if (key == u"backgroundColor")
            banner.backgroundColor = reader.optionalText("backgroundColor");
        else if (key == u"buttonColor")
            banner.buttonColor = reader.optionalText("buttonColor");
        else
            return false;
        return true;
    });
    return banner;
}

// ---- PerAppProxyHint ----

nlohmann::ordered_json PerAppProxyHint::toJson() const
{
    return writeJsonDocument(*this);
}

void PerAppProxyHint::writeJson(JsonWriter& writer) const
{
    writer.beginObject();
    writer.flagMember(u"enabled", enabled);
    writer.member(u"mode", mode);
    writer.key(u"packages");
    writer.beginArray();
    for (const auto& package : packages)
        writer.string(package);
    writer.endArray();
    writer.endObject();
}

PerAppProxyHint PerAppProxyHint::fromJson(const nlohmann::ordered_json& json)
{
    return readJsonDocument<PerAppProxyHint>(json);
}

PerAppProxyHint PerAppProxyHint::readJson(JsonReader& reader)
{
    PerAppProxyHint hint;
    readObject(reader, "a per-app proxy hint", [&](QStringView key) {
        if (key == u"enabled") {
            // A null flag falls back to the same default the struct has, so reading null and
            // leaving the member out give the same hint.
            hint.enabled = reader.optionalBool("enabled").value_or(false);
        } else if (key == u"mode") {
            hint.mode = reader.optionalText("mode").value_or(QStringLiteral("include"));
        } else if (key == u"packages") {
            // The list is cleared first, so a repeated "packages" member replaces the earlier one
            // instead of adding to it. A null list reads as an empty one.
            hint.packages.clear();
            const auto kind = reader.peek();
            if (kind == JsonReader::Kind::null) {
                reader.readNull();
                return true;
            }
            if (kind != JsonReader::Kind::array)
                reader.fail("\"packages\" is not an array");
            reader.beginArray();
            while (reader.nextElement()) {
                // Each element must be a string; a number or nested value fails the whole read
                // instead of being dropped.
                if (reader.peek() != JsonReader::Kind::string)
                    reader.fail("\"packages\" holds a non-text");
                hint.packages.append(reader.readString());
            }
        } else {
            return false;
        }
        return true;
    });
    return hint;
}

// ---- SubscriptionMeta ----

nlohmann::ordered_json SubscriptionMeta::toJson() const
{
    return writeJsonDocument(*this);
}

void SubscriptionMeta::writeJson(JsonWriter& writer) const
{
    writer.beginObject();
    writer.member(u"title", title);
    writer.member(u"description", description);
    writer.member(u"updateIntervalHours", updateIntervalHours);
    writer.member(u"expiresAt", expiresAt);
    writer.member(u"uploadBytes", uploadBytes);
    writer.member(u"downloadBytes", downloadBytes);
    writer.member(u"totalBytes", totalBytes);
    writer.member(u"supportUrl", supportUrl);
    writer.member(u"supportEmail", supportEmail);
    writer.member(u"webPageUrl", webPageUrl);
    writer.member(u"announce", announce);
    writer.member(u"announceUrl", announceUrl);
    writer.key(u"banner");
    writeOptionalRecord(writer, banner);
    writer.member(u"routing", routing);
    writer.flagMember(u"routingEnabled", routingEnabled);
    writer.member(u"autoroutingUrl", autoroutingUrl);
    writer.member(u"sortOrder", sortOrder);
    writer.flagMember(u"hideUrl", hideUrl);
    writer.key(u"perAppProxy");
    writeOptionalRecord(writer, perAppProxy);
    writer.endObject();
}

SubscriptionMeta SubscriptionMeta::fromJson(const nlohmann::ordered_json& json)
{
    return readJsonDocument<SubscriptionMeta>(json);
}

SubscriptionMeta SubscriptionMeta::readJson(JsonReader& reader)
{
    SubscriptionMeta meta;
    // Member pointers map each JSON name to its optional field, so one loop reads every text field
    // and another every integer field. A name is matched only once: the first table hit returns.
    const std::pair<const char*, std::optional<QString> SubscriptionMeta::*> texts[] = {
        {"title", &SubscriptionMeta::title},
        {"description", &SubscriptionMeta::description},
        {"supportUrl", &SubscriptionMeta::supportUrl},
        {"supportEmail", &SubscriptionMeta::supportEmail},
        {"webPageUrl", &SubscriptionMeta::webPageUrl},
        {"announce", &SubscriptionMeta::announce},
        {"announceUrl", &SubscriptionMeta::announceUrl},
        {"routing", &SubscriptionMeta::routing},
        {"autoroutingUrl", &SubscriptionMeta::autoroutingUrl},
        {"sortOrder", &SubscriptionMeta::sortOrder},
    };
    const std::pair<const char*, std::optional<qint64> SubscriptionMeta::*> integers[] = {
        {"updateIntervalHours", &SubscriptionMeta::updateIntervalHours},
        {"uploadBytes", &SubscriptionMeta::uploadBytes},
        {"downloadBytes", &SubscriptionMeta::downloadBytes},
        {"totalBytes", &SubscriptionMeta::totalBytes},
    };
    readObject(reader, "subscription metadata", [&](QStringView key) {
        for (const auto& [name, field] : texts) {
            if (key == QLatin1StringView(name)) {
                meta.*field = reader.optionalText(name);
                return true;
            }
        }
        for (const auto& [name, field] : integers) {
            if (key == QLatin1StringView(name)) {
                meta.*field = reader.optionalInteger(name);
                return true;
            }
        }
        // Unlike the other flags, routingEnabled reads null as true, matching its struct default.
        // A document written before the member existed therefore keeps routing on.
        if (key == u"expiresAt")
            meta.expiresAt = reader.optionalDateTime("expiresAt");
        else if (key == u"banner")
            meta.banner = optionalRecord<SubscriptionBanner>(reader);
        else if (key == u"perAppProxy")
            meta.perAppProxy = optionalRecord<PerAppProxyHint>(reader);
        else if (key == u"routingEnabled")
            meta.routingEnabled = reader.optionalBool("routingEnabled").value_or(true);
        else if (key == u"hideUrl")
            meta.hideUrl = reader.optionalBool("hideUrl").value_or(false);
        else
            return false;
        return true;
    });
    return meta;
}

// ---- Subscription ----

QString Subscription::idForUrl(const QString& url)
{
    // Trimming first gives URLs that differ only in surrounding white space the same id.
    const QByteArray bytes = trimWhiteSpace(url).toUtf8();
    quint32 hash = 0x811c9dc5u;
    for (char byte : bytes) {
        hash ^= quint8(byte);
        // quint32 is unsigned, so the multiplication wraps modulo 2^32 instead of overflowing.
        hash *= 16777619u;
    }
    // The hash is zero-padded to 8 hex digits and the byte count follows in decimal. For a 20-byte
    // URL the id is "s", then 8 hex digits, then "20". The count makes a collision need both the
    // same hash and the same length.
    return QStringLiteral("s%1%2").arg(hash, 8, 16, QLatin1Char('0')).arg(bytes.size());
}

QString Subscription::displayTitle() const
{
    // The fallbacks are a trimmed non-blank server title, then the host of the parsed URL, then
    // the localised "untitled" text. A title of only spaces falls through to the host.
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
    // The stored hour count is used as it is; only a missing value becomes the 24-hour default.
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
    // lastError is doubly optional: the outer layer says whether to change it, and the inner one
    // is the new value, which may be none to clear it.
    if (changes.lastError)
        copy.lastError = std::move(*changes.lastError);
    return copy;
}

nlohmann::ordered_json Subscription::toJson() const
{
    return writeJsonDocument(*this);
}

void Subscription::writeJson(JsonWriter& writer) const
{
    writer.beginObject();
    writer.member(u"id", id);
    writer.member(u"url", url);
    writer.key(u"meta");
    meta.writeJson(writer);
    writer.member(u"addedAt", addedAt);
    writer.member(u"lastUpdatedAt", lastUpdatedAt);
    writer.member(u"lastError", lastError);
    writer.endObject();
}

Subscription Subscription::fromJson(const nlohmann::ordered_json& json)
{
    return readJsonDocument<Subscription>(json);
}

Subscription Subscription::readJson(JsonReader& reader)
{
    Subscription subscription;
    // id, url and addedAt are gathered apart from the record so that, after all members are read,
    // a missing or null id or url can be told from one that was given.
    std::optional<QString> id;
    std::optional<QString> url;
    std::optional<QDateTime> addedAt;
    readObject(reader, "a subscription", [&](QStringView key) {
        if (key == u"id") {
            id = reader.optionalText("id");
        } else if (key == u"url") {
            url = reader.optionalText("url");
        } else if (key == u"meta") {
            // A null or missing meta gives default metadata instead of failing the subscription.
            subscription.meta = optionalRecord<SubscriptionMeta>(reader).value_or(SubscriptionMeta());
        } else if (key == u"addedAt") {
            // The import date is informative only; an unreadable one becomes now.
            if (reader.peek() == JsonReader::Kind::string)
                addedAt = parseIsoDateTime(reader.readString());
            else
                reader.skipValue();
        } else if (key == u"lastUpdatedAt") {
            subscription.lastUpdatedAt = reader.optionalDateTime("lastUpdatedAt");
        } else if (key == u"lastError") {
            subscription.lastError = reader.optionalText("lastError");
        } else {
            return false;
        }
        return true;
    });
    // The check runs after the whole object is read, so it does not matter where id and url appear
    // in it.
    if (!id || !url)
        reader.fail("a subscription needs \"id\" and \"url\" texts");
    subscription.id = std::move(*id);
    subscription.url = std::move(*url);
    // A missing or unreadable import date becomes the time of reading, so reading the same
    // document twice can give two different addedAt values.
    subscription.addedAt = addedAt.value_or(QDateTime::currentDateTime());
    return subscription;
}

QString Subscription::listToJson(const QList<Subscription>& subscriptions)
{
    return writeJsonList(subscriptions);
}

QList<Subscription> Subscription::listFromJson(const QString& text)
{
    return readJsonList<Subscription>(text);
}

} // namespace norv
