#pragma once

#include <QString>

namespace norv {

// The outcome of importing a key or a subscription; `message` is shown to
// the user as it is.
struct ImportResult {
    bool success = false;
    QString message;

    friend bool operator==(const ImportResult&, const ImportResult&) = default;
};

} // namespace norv
