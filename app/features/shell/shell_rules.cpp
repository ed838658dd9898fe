#include "shell_rules.h"

#include <QQmlEngine>

#include "dispatcher.h"
#include "features/account/account_web.h"
#include "features/profiles/profile.h"
#include "features/servers/server_display.h"
#include "l10n/l10n.h"

using namespace Qt::StringLiterals;

namespace norv {
namespace {

Profile profileFrom(const QVariantMap& info)
{
    Profile profile;
    profile.id = info.value(u"id"_s).toString();
    profile.name = info.value(u"name"_s).toString();
    profile.host = info.value(u"host"_s).toString();
    if (const auto protocol = profileProtocolFromName(info.value(u"protocol"_s).toString()))
        profile.protocol = *protocol;
    return profile;
}

} // namespace

ShellRules* ShellRules::create(QQmlEngine*, QJSEngine*)
{
    static auto* const rules = new ShellRules();
    QQmlEngine::setObjectOwnership(rules, QQmlEngine::CppOwnership);
    return rules;
}

QString ShellRules::heroDetail(const QVariantMap& selectedProfile, bool autoSelect, const AppLocalizations& texts)
{
    if (selectedProfile.value(u"id"_s).toString().isEmpty())
        return {};
    if (autoSelect && !selectedProfile.value(u"subscriptionId"_s).toString().isEmpty())
        return texts.shellViaAuto();
    return displayNameFor(profileFrom(selectedProfile));
}

QString ShellRules::heroDetailOf(const QVariantMap& selectedProfile, bool autoSelect)
{
    return heroDetail(selectedProfile, autoSelect, L10n::instance().s());
}

void ShellRules::openAccount(QObject* context)
{
    toolkit::detach(norv::openAccount(context));
}

} // namespace norv
