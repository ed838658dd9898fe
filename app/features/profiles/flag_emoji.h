#pragma once

#include <QString>

namespace norv {

// The country flag a host name hints at ("nl-1.example.com", "srv.de"), or
// the globe when none does.
QString flagEmojiForHost(const QString& host);

} // namespace norv
