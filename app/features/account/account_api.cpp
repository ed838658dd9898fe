/*
 * Reads the account service's JSON answers into AccountKey and Location records and sends the
 * bearer-authorized requests behind them. send builds the request with the Authorization header
 * and an optional JSON body, awaits sendHttp with the configured timeout, turns 401 into the
 * shared AccountUnauthorized instance, and returns the status with the body parsed by json(). Each
 * public operation accepts only status 200 and otherwise throws AccountApiError with a localized
 * text carrying the status. changeLocation prefers the service's own message when a refusal has
 * one.
 */
#include "account_api.h"

#include <QNetworkRequest>
#include <QUrl>

#include "features/subscriptions/subscription.h"
#include "l10n/l10n.h"
#include "utils/defaults.h"
#include "utils/http_exchange.h"
#include "utils/json/json_members.h"
#include "utils/json/shallow_json.h"

using namespace Qt::StringLiterals;

namespace norv {

namespace {

using Json = nlohmann::ordered_json;
using jsonmembers::isTrue;
using jsonmembers::requiredText;

// Trimmed; blank counts as none.
std::optional<QString> trimmedText(const Json& object, const char* key)
{
    // Surrounding blanks are cut, so " Paris " gives "Paris", and a value of only spaces gives
    // none.
    const auto value = jsonmembers::text(object, key);
    if (!value || value->trimmed().isEmpty())
        return std::nullopt;
    return value->trimmed();
}

// Checks only the member's type and keeps no value: an absent member, null, or any number passes,
// while "12" given as text throws.
void requireNumberOrNull(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found != object.end() && !found->is_null() && !found->is_number())
        throw JsonReadError(std::string("\"") + key + "\" is not a number");
}

// The records of "items": none or null is an empty list; anything but an
// array of objects fails, and so does any record.
template <typename Record>
QList<Record> items(const Json& body)
{
    const auto found = body.find("items");
    // An answer with no "items", such as {}, counts as zero records rather than as an error.
    if (found == body.end() || found->is_null())
        return {};
    if (!found->is_array())
        throw JsonReadError("\"items\" is not a list");
    QList<Record> records;
    // Every element must be an object that reads; one bad record fails the whole list instead of
    // being skipped.
    for (const Json& element : *found)
        records.append(Record::fromJson(jsonmembers::requireObject(element, "an item")));
    return records;
}

} // namespace

QString AccountKey::subscriptionId() const
{
    return Subscription::idForUrl(subscriptionUrl);
}

AccountKey AccountKey::fromJson(const Json& object)
{
    AccountKey key;
    // Only an absent id throws; zero is accepted as an id.
    const auto id = jsonmembers::integer(object, "id");
    if (!id)
        throw JsonReadError("\"id\" is missing");
    key.id = *id;
    key.subscriptionUrl = requiredText(object, "subscriptionUrl");
    key.location = jsonmembers::text(object, "location").value_or(QString());
    key.name = trimmedText(object, "name");
    key.active = isTrue(object, "active");
    key.country = jsonmembers::text(object, "country").value_or(QString());
    // When dateTime gives none, expiryAt stays empty; otherwise the time is kept in the local
    // zone.
    if (const auto expiry = jsonmembers::dateTime(object, "expiryAt"))
        key.expiryAt = expiry->toLocalTime();
    key.isAd = isTrue(object, "isAd");
    key.locationKey = jsonmembers::text(object, "locationKey").value_or(QString());
    key.canChangeLocation = isTrue(object, "canChangeLocation");
    // The quota members are checked for type only and are not stored in the key.
    requireNumberOrNull(object, "totalGB");
    requireNumberOrNull(object, "usedMB");
    return key;
}

Location Location::fromJson(const Json& object)
{
    Location location;
    location.key = requiredText(object, "key");
    location.label = jsonmembers::text(object, "label").value_or(QString());
    location.country = jsonmembers::text(object, "country").value_or(QString());
    location.pingHost = trimmedText(object, "pingHost");
    location.switchable = isTrue(object, "switchable");
    return location;
}

AccountUnauthorized::AccountUnauthorized() : std::runtime_error("Unauthorized") {}

const AccountUnauthorized& AccountUnauthorized::instance()
{
    // A function-local static built on first use; each throw copies this one object, so every
    // unauthorized failure carries the same type and text.
    static const AccountUnauthorized unauthorized;
    return unauthorized;
}

// An empty base falls back to defaults::accountApiBase(); request paths are appended to it as
// text, so a base ending in "/api" gives ".../api/app/keys".
AccountApi::AccountApi(QString base, std::chrono::milliseconds timeout)
    : m_base(base.isEmpty() ? defaults::accountApiBase() : std::move(base)), m_timeout(timeout)
{
    // The bearer token must never follow a redirect to another host.
    m_client.setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

QByteArray AccountApi::auth(const QString& token)
{
    // The token goes out unchanged as UTF-8: "abc" gives the header value "Bearer abc".
    return "Bearer " + token.toUtf8();
}

Json AccountApi::json(const QByteArray& body)
{
    // The parser rejects invalid UTF-8 itself. The depth limit matters: a
    // refusal's message list may be written back as text.
    return parseShallowJsonObject(body.toStdString()).value_or(Json::object());
}

QList<AccountKey> AccountApi::readKeys(const Json& body)
{
    return items<AccountKey>(body);
}

QList<Location> AccountApi::readLocations(const Json& body)
{
    return items<Location>(body);
}

std::optional<QString> AccountApi::serviceMessage(const Json& body)
{
    // Only a string or a non-empty array counts; an empty array, a number or an object give none.
    const auto message = body.find("message");
    if (message == body.end())
        return std::nullopt;
    if (message->is_string())
        return jsonmembers::fromJsonText(*message);
    if (message->is_array() && !message->empty()) {
        QStringList lines;
        for (const Json& element : *message)
            lines.append(element.is_string() ? jsonmembers::fromJsonText(element)
                                             : QString::fromStdString(element.dump()));
        return lines.join(u'\n');
    }
    return std::nullopt;
}

QCoro::Task<AccountApi::Answer> AccountApi::send(QByteArray verb, QString path, QString token, std::optional<Json> body)
{
    QNetworkRequest request(QUrl(m_base + path));
    request.setRawHeader("Authorization", auth(token));
    // GET requests pass no body, so their payload stays empty and no Content-Type is set.
    QByteArray payload;
    if (body) {
        request.setRawHeader("Content-Type", "application/json");
        payload = QByteArray::fromStdString(body->dump());
    }
    const HttpResponse response = co_await sendHttp(m_client, verb, request, payload, m_timeout);
    // The 401 check runs before the body is parsed, so an unauthorized answer never reaches the
    // callers' status checks.
    if (response.status == 401)
        throw AccountUnauthorized::instance();
    // Any other status returns normally; each operation decides for itself what counts as success.
    co_return Answer{response.status, json(response.body)};
}

QCoro::Task<QList<AccountKey>> AccountApi::keys(QString token)
{
    const Answer answer = co_await send("GET", u"/app/keys"_s, token, std::nullopt);
    // Only 200 succeeds; any other status, 204 included, fails with that status in the message.
    if (answer.status != 200)
        throw AccountApiError(L10n::instance().s().accountKeysFailed(answer.status));
    co_return readKeys(answer.body);
}

QCoro::Task<QList<Location>> AccountApi::locations(QString token)
{
    const Answer answer = co_await send("GET", u"/app/locations"_s, token, std::nullopt);
    if (answer.status != 200)
        throw AccountApiError(L10n::instance().s().accountLocationsFailed(answer.status));
    co_return readLocations(answer.body);
}

QCoro::Task<void> AccountApi::changeLocation(QString token, qint64 keyId, QString locationKey)
{
    // Built outside the co_await: g++ 12 fails on brace-built JSON inside one.
    Json body = Json::object();
    body["location"] = locationKey.toStdString();
    // The key id is formatted into the path: 42 gives "/app/keys/42/location".
    const Answer answer = co_await send("POST", u"/app/keys/%1/location"_s.arg(keyId), token, std::move(body));
    if (answer.status == 200)
        co_return;
    if (const auto message = serviceMessage(answer.body))
        throw AccountApiError(*message);
    throw AccountApiError(L10n::instance().s().accountChangeLocationFailed(answer.status));
}

QCoro::Task<QString> AccountApi::webTicket(QString token, QString path)
{
    Json body = Json::object();
    body["path"] = path.toStdString();
    const Answer answer = co_await send("POST", u"/app/web-ticket"_s, token, std::move(body));
    // A 200 answer without a string "url" still fails, with the same status-bearing message as a
    // refusal.
    const auto url = answer.body.find("url");
    if (answer.status == 200 && url != answer.body.end() && url->is_string())
        co_return jsonmembers::fromJsonText(*url);
    throw AccountApiError(L10n::instance().s().accountWebTicketFailed(answer.status));
}

} // namespace norv
