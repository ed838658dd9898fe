#pragma once

#include <chrono>

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include "features/subscriptions/subscription.h"

namespace norv {

// One downloaded subscription.
struct ResolvedKey {
    QString body; // trimmed, never empty
    SubscriptionMeta meta;
    QString format; // describeSubscriptionBody of the body
};

// The format of a subscription body as a fixed Russian word, for the log and
// for describeImportFailure.
QString describeSubscriptionBody(const QString& body);

// What to tell the user when a downloaded body built no servers, in the
// language in force.
QString describeImportFailure(const ResolvedKey& resolved);

// Downloads subscriptions. Keeps no state between fetches; several may run at
// once.
class KeyResolver {
public:
    struct Limits {
        std::chrono::milliseconds time{15'000}; // the whole request, body included
        qint64 bodyBytes = 32 * 1024 * 1024;
    };

    KeyResolver() = default;
    explicit KeyResolver(Limits limits) : m_limits(limits) {}

    // GET with the app's user agent and the device headers. Every failure is
    // an Exception whose message starts "Connection error: " and never holds
    // the URL's path or query.
    QCoro::Task<ResolvedKey> fetchSubscription(QString url) const;

    // "NorvVPN/<version> (linux)"
    static QByteArray userAgent();

private:
    Limits m_limits;
};

} // namespace norv
