#pragma once

#include <optional>
#include <variant>

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "tunnel_failure.h"

namespace norv::tunnel {

// A reason the core cannot run: a code of `problem` and a text for the log.
struct CoreProblem {
    const char* code;
    QString message;
    QStringList values; // what the message names, for the app to say it in the user's language

    // The message with its code and values, as the app reads a failure.
    QString text() const { return failureMessage(QLatin1String(code), values, message); }
};

// The core found for a start: the program and the folder of its geo data
// (empty when none was found; the core then looks where it always does).
struct FoundCore {
    QString program;
    QString assetDirectory;
};

// Which program is the proxy core, and where its data is.
//
// A privileged extension takes it only from root's own settings:
// /etc/norv-vpn/norv-tunnel.conf ("core=ABSOLUTE-PATH"), else the first of
// /usr/local/bin/xray and /usr/bin/xray; the file and every folder above it
// must be root's alone. An unprivileged one (a developer build, root, the
// tests) takes it from (first found) the --core option, $NORV_TUNNEL_CORE,
// the "core" key of $XDG_CONFIG_HOME/norv-vpn/norv-tunnel.conf, else "xray"
// from PATH.
struct CoreCommand {
    QString command = QStringLiteral("xray");
    bool trustedOnly = false;

    static CoreCommand fromSettings(const QString& option);
    static CoreCommand fromSystemSettings(const QString& file = systemSettingsFile());
    static QString settingsFile();
    static QString systemSettingsFile();

    // The core to run, or why there is none.
    std::variant<FoundCore, CoreProblem> find() const;
    // The environment the core runs with: for a privileged extension a short
    // fixed list, else the extension's own; either way with the asset folder.
    QProcessEnvironment environmentFor(const FoundCore& core) const;
};

} // namespace norv::tunnel
