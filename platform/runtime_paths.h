#pragma once

#include <QString>

namespace norv::tunnel {

// Identifiers name files, so only reverse-DNS style names are accepted:
// letters, digits, '.', '-', '_', no leading dot, at most 200 characters.
bool isValidIdentifier(const QString& identifier);

// $XDG_RUNTIME_DIR/norv-vpn (the per-user runtime directory when unset).
QString runtimeDirectory();

// Files of the extension serving `identifier`, all inside runtimeDirectory().
QString socketPath(const QString& identifier);
QString lockPath(const QString& identifier);
QString coreConfigPath(const QString& identifier);
// The extension's own diagnostics (not the core's log).
QString extensionLogPath(const QString& identifier);
// Why the tunnel last went down, kept for whoever asks after the extension ended.
QString lastErrorPath(const QString& identifier);

// $XDG_CONFIG_HOME/norv-vpn
QString configDirectory();

} // namespace norv::tunnel
