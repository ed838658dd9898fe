/*
 * Checks the built-in endpoint defaults and their environment overrides: fixed values must have an
 * https scheme and the expected path shape, a set variable replaces the built-in value, and a
 * variable set to an empty string falls back to it.
 */
#include <gtest/gtest.h>

#include <QUrl>

#include "utils/defaults.h"

using namespace norv;
using namespace Qt::StringLiterals;

TEST(Defaults, BuiltInValuesHaveTheirShape)
{
    EXPECT_EQ(defaults::accountApiBase(), u"https://api.norvvpn.com/api"_s);
    const QUrl check(defaults::connectivityCheckUrl());
    EXPECT_EQ(check.scheme(), u"https"_s);
    EXPECT_EQ(check.path(), u"/generate_204"_s);
    // The three bases must carry no path at all, and the connect host must be a bare host with no
    // slash.
    for (const QString& base : {defaults::webConsoleBase(), defaults::updateEndpointBase(), defaults::webSiteBase()}) {
        const QUrl url(base);
        EXPECT_EQ(url.scheme(), u"https"_s) << base.toStdString();
        EXPECT_TRUE(url.path().isEmpty()) << base.toStdString();
    }
    EXPECT_FALSE(defaults::webConnectHost().contains(u'/'));
}

TEST(Defaults, EnvironmentOverridesAndEmptyCountsAsUnset)
{
    const QString builtIn = defaults::remoteResolver();
    qputenv("NORV_REMOTE_DNS", "127.0.0.1");
    EXPECT_EQ(defaults::remoteResolver(), u"127.0.0.1"_s);
    // An empty variable counts as unset, so the value returns to the one read before any override.
    qputenv("NORV_REMOTE_DNS", "");
    EXPECT_EQ(defaults::remoteResolver(), builtIn);
    qunsetenv("NORV_REMOTE_DNS");

    qputenv("NORV_ACCOUNT_API_BASE", "http://127.0.0.1:8080/api");
    EXPECT_EQ(defaults::accountApiBase(), u"http://127.0.0.1:8080/api"_s);
    qunsetenv("NORV_ACCOUNT_API_BASE");
}
