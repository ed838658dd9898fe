#pragma once

#include <memory>

#include <QTemporaryDir>

#include "l10n/l10n.h"
#include "storage/kv_store.h"

namespace testsupport {

// Puts the interface language in force for one test. Choosing a language
// saves it, so a throw-away settings store stands in for the real one.
class InterfaceLanguage {
public:
    explicit InterfaceLanguage(norv::AppLanguage language)
    {
        norv::KvStore::setInstance(norv::KvStore::open(dir.filePath(QStringLiteral("norv_store.json")), {}));
        norv::L10n::instance().setLanguage(language);
    }
    ~InterfaceLanguage() { norv::KvStore::setInstance(nullptr); }

    InterfaceLanguage(const InterfaceLanguage&) = delete;
    InterfaceLanguage& operator=(const InterfaceLanguage&) = delete;

private:
    QTemporaryDir dir;
};

} // namespace testsupport
