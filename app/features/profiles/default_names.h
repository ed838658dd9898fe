#pragma once

#include <QString>

namespace norv {

// Names given to profiles and subscriptions that arrive without one, in the language in force
// at the moment they are made.
QString untitledProfileName(); // a stored profile without a name
QString newProfileName();      // a link without a name
QString untitledSubscriptionTitle(); // a subscription without title or host

} // namespace norv
