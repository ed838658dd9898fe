/*
 * Turns a failure text from the tunnel layer into a message for the user. tunnelMessage looks for
 * an embedded failure object and parses it with tunnel::parseFailure. It then looks the failure's
 * kind up in kKinds, where each kind name is tied to a catalogue text and to whether the user must
 * act. The catalogue text is filled with the failure's values in the current language. Unknown
 * kinds fall back to the failure's English text, and text without a failure object passes through
 * unchanged.
 */
#include "services/tunnel_message.h"

#include "l10n/l10n.h"
#include "tunnel_failure.h"

using namespace Qt::StringLiterals;

namespace norv {

namespace {

using Text = QString (AppLocalizations::*)(const QStringList&) const;

// One catalogue entry: the kind name compared with the parsed kind, the member that renders the
// localized text from the failure's values, and whether the message stays on screen.
struct Kind {
    QLatin1StringView name;
    Text text;
    bool asksAction;
};

// A new kind of failure is one line here and its text in each language.
constexpr Kind kKinds[] = {
    {"CORE_MISSING"_L1, &AppLocalizations::tunnelCoreMissing, true},
    {"CORE_UNTRUSTED"_L1, &AppLocalizations::tunnelCoreUntrusted, true},
    {"CORE_TOO_OLD"_L1, &AppLocalizations::tunnelCoreTooOld, true},
    {"GEO_FILES_MISSING"_L1, &AppLocalizations::tunnelGeoFilesMissing, true},
    {"TUN_UNUSABLE"_L1, &AppLocalizations::tunnelTunUnusable, true},
    {"PORT_IN_USE"_L1, &AppLocalizations::tunnelPortInUse, true},
    {"CORE_CANNOT_START"_L1, &AppLocalizations::tunnelCoreCannotStart, true},
    {"CORE_CRASHED"_L1, &AppLocalizations::tunnelCoreCrashed, false},
    {"CORE_EXITED"_L1, &AppLocalizations::tunnelCoreExited, false},
    {"CORE_STOPPED"_L1, &AppLocalizations::tunnelCoreStopped, false},
    {"CORE_FAILED"_L1, &AppLocalizations::tunnelCoreFailed, false},
    {"CORE_REFUSED"_L1, &AppLocalizations::tunnelCoreRefused, false},
    {"CORE_NOT_ANSWERING"_L1, &AppLocalizations::tunnelCoreNotAnswering, false},
    {"NEEDS_APPROVAL"_L1, &AppLocalizations::tunnelNeedsApproval, true},
    {"EXTENSION_MISSING"_L1, &AppLocalizations::tunnelExtensionMissing, true},
    {"EXTENSION_CANNOT_RUN"_L1, &AppLocalizations::tunnelExtensionCannotRun, true},
    {"EXTENSION_NOT_ANSWERING"_L1, &AppLocalizations::tunnelExtensionNotAnswering, false},
    {"EXTENSION_FAILS"_L1, &AppLocalizations::tunnelExtensionFails, true},
    {"EXTENSION_WRONG_IDENTITY"_L1, &AppLocalizations::tunnelExtensionWrongIdentity, true},
    {"EXTENSION_CANNOT_START"_L1, &AppLocalizations::tunnelExtensionCannotStart, true},
    {"EXTENSION_STOPPED"_L1, &AppLocalizations::tunnelExtensionStopped, false},
    {"TUNNEL_NOT_RUNNING"_L1, &AppLocalizations::tunnelNotRunning, false},
    {"RELOAD_INTERRUPTED"_L1, &AppLocalizations::tunnelReloadInterrupted, false},
};

} // namespace

TunnelMessage tunnelMessage(const QString& reported)
{
    // Only the first occurrence of the marker counts. For "Exception: {\"failure\":…}",
    // "Exception: " becomes the prefix, and everything from the brace on goes to the parser.
    const qsizetype start = reported.indexOf(u"{\"failure\":"_s);
    const std::optional<tunnel::Failure> failure = start < 0 ? std::nullopt : tunnel::parseFailure(reported.mid(start));
    // No marker, or a marker the parser rejects: the text comes back unchanged, asks no action and
    // carries no time.
    if (!failure)
        return {reported, false, std::nullopt};
    const QString prefix = reported.left(start);
    // The search is linear and the first matching entry wins, so a repeated name would never reach
    // its second entry.
    for (const Kind& kind : kKinds) {
        if (failure->kind == kind.name)
            return {prefix + (L10n::instance().s().*kind.text)(failure->values), kind.asksAction, failure->at};
    }
    // A kind newer than this app, or a plain message: its English text.
    return {prefix + failure->english, false, failure->at};
}

} // namespace norv
