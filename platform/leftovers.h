#pragma once

#include <QString>

namespace norv::tunnel {

// Removes an extension's socket and core configuration (which holds server
// credentials). The caller holds the extension's instance lock.
void removeRuntimeFiles(const QString& identifier);

// What a killed extension left in the runtime folder goes, when no extension
// for the identifier runs (its instance lock is free).
void removeLeftovers(const QString& identifier);

} // namespace norv::tunnel
