#pragma once

#include <optional>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include "features/profiles/profile.h"
#include "features/subscriptions/subscription.h"

namespace norv {

// What the home screen's server card shows.
struct ServerSummary {
    enum class Kind { choose, automatic, server };

    Kind kind = Kind::choose;
    QString title;
    QString subtitle;
    // For Kind::server: the chip's country, empty when none is known.
    QString countryCode;
    // Milliseconds; negative for no response.
    std::optional<int> pingMs;
};

// `subscriptionProfiles` are the profiles of `subscription` (the selected
// profile's one); `latencyMs` maps profile ids to the last probe.
ServerSummary serverSummaryOf(const std::optional<Profile>& selected, bool autoSelect,
                              const std::optional<Subscription>& subscription,
                              const QList<Profile>& subscriptionProfiles, const QHash<QString, int>& latencyMs);

// The line under the server card: a renewal banner once the end is near,
// otherwise the expiry and traffic, or nothing without either.
struct SubscriptionLineContent {
    enum class Kind { none, banner, line };

    Kind kind = Kind::none;
    QString text;
};

SubscriptionLineContent subscriptionLineOf(const std::optional<Subscription>& subscription,
                                           const std::optional<Profile>& selected,
                                           const QDateTime& now = QDateTime::currentDateTime());

} // namespace norv
