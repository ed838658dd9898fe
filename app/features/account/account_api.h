// Dormant in this edition: every call needs an account token, and nothing supplies one.
#pragma once

#include <chrono>
#include <optional>
#include <stdexcept>

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QNetworkAccessManager>
#include <QString>

#include <nlohmann/json.hpp>

#include "utils/exception.h"

namespace norv {

// One key of the service account.
struct AccountKey {
    qint64 id = 0;
    QString subscriptionUrl;
    QString location;
    std::optional<QString> name;
    bool active = false;
    QString country;
    std::optional<QDateTime> expiryAt; // local time
    bool isAd = false;
    QString locationKey;
    bool canChangeLocation = false;

    // The id of the subscription this key stands for.
    QString subscriptionId() const;

    // Throws JsonReadError for a missing "id" or "subscriptionUrl" or a
    // member of the wrong type.
    static AccountKey fromJson(const nlohmann::ordered_json& object);
};

// A location (country) a key can be moved to.
struct Location {
    QString key;
    QString label;
    QString country;
    std::optional<QString> pingHost;
    bool switchable = false;

    // Throws JsonReadError for a missing "key" or a member of the wrong type.
    static Location fromJson(const nlohmann::ordered_json& object);
};

// A failure the service or the client describes in words; the message is
// shown to the user as it is and is also the text form.
class AccountApiError : public Exception {
public:
    explicit AccountApiError(const QString& message) : Exception(QString(), message) {}
};

// The service refused the token, or there is none.
class AccountUnauthorized : public std::runtime_error {
public:
    // The one instance that is raised every time.
    static const AccountUnauthorized& instance();

private:
    AccountUnauthorized();
};

// Client of the account service's HTTP API. Every operation takes the
// account's bearer token.
class AccountApi {
public:
    static constexpr std::chrono::milliseconds kTimeout{15000};

    // `base` ends with the "/api" prefix; empty means the built-in one.
    explicit AccountApi(QString base = {}, std::chrono::milliseconds timeout = kTimeout);

    QCoro::Task<QList<AccountKey>> keys(QString token);
    QCoro::Task<QList<Location>> locations(QString token);
    QCoro::Task<void> changeLocation(QString token, qint64 keyId, QString locationKey);
    // A one-time URL that opens `path` of the web console signed in.
    QCoro::Task<QString> webTicket(QString token, QString path);

    const QString& base() const { return m_base; }

    // The body as a JSON object; anything else (bad UTF-8, bad JSON, another
    // top-level type, nesting deeper than any real answer) gives an empty object.
    static nlohmann::ordered_json json(const QByteArray& body);
    // The records of an answer's "items": none or null is an empty list;
    // anything but a list of readable records throws JsonReadError.
    static QList<AccountKey> readKeys(const nlohmann::ordered_json& body);
    static QList<Location> readLocations(const nlohmann::ordered_json& body);
    // The service's own words in a refusal's "message" (a text, or a list
    // joined by line breaks), or none.
    static std::optional<QString> serviceMessage(const nlohmann::ordered_json& body);

private:
    struct Answer {
        int status = 0;
        nlohmann::ordered_json body;
    };
    // Sends the request; raises AccountUnauthorized on 401 before the body is read.
    QCoro::Task<Answer> send(QByteArray verb, QString path, QString token, std::optional<nlohmann::ordered_json> body);
    static QByteArray auth(const QString& token);

    QString m_base;
    std::chrono::milliseconds m_timeout;
    QNetworkAccessManager m_client;
};

} // namespace norv
