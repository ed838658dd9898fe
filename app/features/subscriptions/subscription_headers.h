#pragma once

#include "subscription.h"

namespace norv {

// The header map with names lower-cased and trimmed and values trimmed.
NormalizedHeaders normalizeHeaders(const SubscriptionHeaders& headers);

} // namespace norv
