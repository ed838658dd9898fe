#pragma once

#include <QString>

namespace norv {

// Subscription URLs carry their credentials in the path and query, so texts
// that are shown, stored or logged keep only the scheme and host of any URL
// they embed: "https://h.example/sub/SECRET?t=1" becomes "https://h.example".
QString redactUrls(const QString& text);

} // namespace norv
