#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include "features/subscriptions/subscription.h"

namespace norv {

// Upload plus download when the server sent either count (a missing one
// counts 0); none when it sent neither.
std::optional<qint64> usedBytes(const SubscriptionMeta& meta);

// What the subscription sheet shows of a subscription besides its actions.
struct SubscriptionDetails {
    struct Row {
        QString label;
        QString value;
        bool warning = false;        // the value in the error colour
        std::optional<double> share; // the traffic bar, 0..1
        QString percent;             // "57%" beside the bar
    };

    QString title;
    QString subtitle;
    QList<Row> rows;
    std::optional<QString> errorLine;
    // webPageUrl, else supportUrl.
    std::optional<QString> siteUrl;

    static SubscriptionDetails of(const Subscription& subscription, qsizetype serverCount,
                                  const QDateTime& now = QDateTime::currentDateTime());
    QVariantMap toVariant() const;
};

// The grey line under a subscription's title on the servers screen: account
// origin, expiry and traffic joined with " · "; empty when none applies.
QString subscriptionMetaLine(const Subscription& subscription, bool fromAccount,
                             const QDateTime& now = QDateTime::currentDateTime());

// "Update failed: {error}", or none without a last error.
std::optional<QString> subscriptionErrorLine(const Subscription& subscription);

} // namespace norv
