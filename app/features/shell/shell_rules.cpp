#include "shell_rules.h"

#include <QQmlEngine>

#include "dispatcher.h"
#include "features/account/account_web.h"
#include "features/profiles/profile.h"
#include "features/servers/server_display.h"
#include "l10n/l10n.h"
#include "theme/format.h"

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

bool ShellRules::autoHolds(const QString& groupSubscriptionId, const QString& selectedSubscriptionId, bool autoSelect)
{
    return autoSelect && !groupSubscriptionId.isEmpty() && groupSubscriptionId == selectedSubscriptionId;
}

bool ShellRules::showsAutoRow(const QString& groupSubscriptionId, int profileCount)
{
    return !groupSubscriptionId.isEmpty() && profileCount > 1;
}

bool ShellRules::rowSelected(bool autoHolds, const QString& profileId, const QString& selectedId)
{
    return !autoHolds && !selectedId.isEmpty() && profileId == selectedId;
}

bool ShellRules::showsGroupHeader(const QString& title, const QString& subscriptionId)
{
    return !title.isEmpty() || !subscriptionId.isEmpty();
}

QString ShellRules::groupTitle(const QString& title, int subscriptionCount)
{
    return subscriptionCount >= 2 ? title : QString();
}

QString ShellRules::summarySubscriptionId(const QString& selectedSubscriptionId, const QStringList& subscriptionIds)
{
    if (!selectedSubscriptionId.isEmpty() && subscriptionIds.contains(selectedSubscriptionId))
        return selectedSubscriptionId;
    return subscriptionIds.isEmpty() ? QString() : subscriptionIds.first();
}

QString ShellRules::summaryText(const QString& title, const std::optional<QDateTime>& expiresAt, const QDateTime& now)
{
    QStringList parts;
    if (!title.isEmpty())
        parts << title;
    if (expiresAt && expiresAt->isValid())
        parts << format::until(*expiresAt, now).toLower();
    return parts.join(u" · "_s);
}

QString ShellRules::summaryOf(const QVariantMap& subscriptionInfo)
{
    const QVariant expires = subscriptionInfo.value(u"expiresAt"_s);
    std::optional<QDateTime> expiresAt;
    if (expires.isValid() && !expires.isNull())
        expiresAt = expires.toDateTime();
    return summaryText(subscriptionInfo.value(u"title"_s).toString(), expiresAt, QDateTime::currentDateTime());
}

QString ShellRules::heroDetail(const QVariantMap& selectedProfile, bool autoSelect, const AppLocalizations& texts)
{
    if (selectedProfile.value(u"id"_s).toString().isEmpty())
        return {};
    if (autoSelect && !selectedProfile.value(u"subscriptionId"_s).toString().isEmpty())
        return texts.shellViaAuto();
    return displayName(selectedProfile);
}

QString ShellRules::heroDetailOf(const QVariantMap& selectedProfile, bool autoSelect)
{
    return heroDetail(selectedProfile, autoSelect, L10n::instance().s());
}

QString ShellRules::displayName(const QVariantMap& profileInfo)
{
    return displayNameFor(profileFrom(profileInfo));
}

QString ShellRules::chipCode(const QVariantMap& profileInfo)
{
    return countryCodeFor(profileFrom(profileInfo)).value_or(QString());
}

void ShellRules::openAccount(QObject* context)
{
    toolkit::detach(norv::openAccount(context));
}

} // namespace norv
