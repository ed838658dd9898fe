/*
 * Each accessor returns its service endpoint from the named environment variable when that
 * variable holds non-blank text, and the built-in value otherwise.
 */
#include "defaults.h"

#include <QtGlobal>

using namespace Qt::StringLiterals;

namespace norv::defaults {
namespace {

// The value is trimmed before the check, so blanks alone count as unset, and " x " yields "x"; the
// built-in value is returned untouched.
QString overridable(const char* variable, QString builtIn)
{
    const QString value = qEnvironmentVariable(variable).trimmed();
    return value.isEmpty() ? builtIn : value;
}

} // namespace

QString accountApiBase()
{
    return overridable("NORV_ACCOUNT_API_BASE", u"https://api.norvvpn.com/api"_s);
}

QString webConsoleBase()
{
    return overridable("NORV_WEB_CONSOLE_BASE", u"https://my.norvvpn.com"_s);
}

QString webConnectHost()
{
    return overridable("NORV_WEB_CONNECT_HOST", u"connect.norvvpn.com"_s);
}

QString updateEndpointBase()
{
    // The update endpoint lives on the account API's host.
    return overridable("NORV_UPDATE_BASE", u"https://api.norvvpn.com"_s);
}

QString webSiteBase()
{
    return overridable("NORV_WEB_SITE_BASE", u"https://norvvpn.com"_s);
}

QString connectivityCheckUrl()
{
    return overridable("NORV_CONNECTIVITY_CHECK_URL", u"https://www.gstatic.com/generate_204"_s);
}

QString remoteResolver()
{
    // An override is returned as given, with no check that it is an address.
    return overridable("NORV_REMOTE_DNS", u"1.1.1.1"_s);
}

QString domesticResolver()
{
    // Yandex's public resolver.
    return overridable("NORV_DOMESTIC_DNS", u"77.88.8.8"_s);
}

} // namespace norv::defaults
