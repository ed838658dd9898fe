#pragma once

#include <optional>

#include <QString>
#include <QStringView>

#include "subscription.h"

namespace norv {

// Base64 as subscription servers write it in headers and links: URL-safe or
// standard alphabet, padding optional, white space anywhere ignored. Gives
// none for anything that is not Base64 of UTF-8 text.
std::optional<QString> decodeBase64Flexible(QStringView text);

// The header map with names lower-cased and trimmed and values trimmed.
NormalizedHeaders normalizeHeaders(const SubscriptionHeaders& headers);

} // namespace norv
