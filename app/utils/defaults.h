#pragma once

#include <QString>

namespace norv::defaults {

// The service hosts and public endpoints the app talks to. Each has a built-in
// value and an environment variable that overrides it (tests point them at
// loopback servers); an empty variable counts as unset.

// Base URL of the account API, path prefix included ($NORV_ACCOUNT_API_BASE).
QString accountApiBase();
// Base URL of the web console: https scheme and host, no path ($NORV_WEB_CONSOLE_BASE).
QString webConsoleBase();
// Host name whose "/to/..." web links import a key ($NORV_WEB_CONNECT_HOST).
QString webConnectHost();
// Base URL of the host that serves "/api/app/update" ($NORV_UPDATE_BASE).
QString updateEndpointBase();
// Base URL of the public web site with the "/install" page ($NORV_WEB_SITE_BASE).
QString webSiteBase();
// HTTPS endpoint answering 204 No Content, used by probes and the core's
// observatory ($NORV_CONNECTIVITY_CHECK_URL).
QString connectivityCheckUrl();
// IPv4 address of the public resolver reached through the tunnel ($NORV_REMOTE_DNS).
QString remoteResolver();
// IPv4 address of a public resolver inside the Russian network ($NORV_DOMESTIC_DNS).
QString domesticResolver();

} // namespace norv::defaults
