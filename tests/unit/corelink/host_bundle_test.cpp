/*
 * Checks how HostBundle::current() derives the tunnel extension's bundle id and the display name
 * from application properties and environment variables. Each case sets values through
 * HostSettings, whose destructor clears every one of them, so no case leaks into the next. With
 * nothing set the defaults apply, and a host identifier gets the tunnel suffix. A named extension
 * wins over that, property values that are not text are ignored, and non-empty environment
 * variables override the properties.
 */
#include <QCoreApplication>
#include <QVariant>
#include <gtest/gtest.h>

#include "qt_printers.h"

#include "host_bundle.h"

using corelink::HostBundle;
using namespace Qt::StringLiterals;

namespace {

// Sets application properties and environment variables for one case and
// takes them away again.
class HostSettings {
public:
    // Runs at the end of each loop iteration and clears all three properties and both variables,
    // including those the case never set.
    ~HostSettings()
    {
        for (const char* name : {"bundleIdentifier", "XrayTunnelBundleId", "CFBundleDisplayName"})
            qApp->setProperty(name, QVariant());
        for (const char* name : {"NORV_TUNNEL_IDENTIFIER", "NORV_DISPLAY_NAME"})
            qunsetenv(name);
    }
    void property(const char* name, const QVariant& value) { qApp->setProperty(name, value); }
    void variable(const char* name, const char* value) { qputenv(name, value); }
};

} // namespace

TEST(HostBundle, NamesTheExtensionAndTheProfileFromTheHostsSettings)
{
    const struct {
        const char* name;
        std::function<void(HostSettings&)> set;
        QString tunnelBundleId;
        QString displayName;
    } cases[] = {
        {"nothing set", [](HostSettings&) {}, u"app.tunnel"_s, u"Norv VPN"_s},
        {"the host's identifier", [](HostSettings& s) { s.property("bundleIdentifier", u"com.norvvpn.app.preview"_s); },
         u"com.norvvpn.app.preview.tunnel"_s, u"Norv VPN"_s},
        {"a named extension",
         [](HostSettings& s) {
             s.property("bundleIdentifier", u"com.norvvpn.app.preview"_s);
             s.property("XrayTunnelBundleId", u"com.example.tunnel"_s);
             s.property("CFBundleDisplayName", u"Norv"_s);
         },
         u"com.example.tunnel"_s, u"Norv"_s},
        {"values that are not texts",
         [](HostSettings& s) {
             // Each of these values is not a QString, so every one is ignored and the defaults
             // apply.
             s.property("bundleIdentifier", 42);
             s.property("XrayTunnelBundleId", true);
             s.property("CFBundleDisplayName", QStringList{u"Norv"_s});
         },
         u"app.tunnel"_s, u"Norv VPN"_s},
        {"the environment overrides",
         [](HostSettings& s) {
             s.property("XrayTunnelBundleId", u"com.example.tunnel"_s);
             s.property("CFBundleDisplayName", u"Norv"_s);
             // The environment variables take precedence over both properties set just above.
             s.variable("NORV_TUNNEL_IDENTIFIER", "org.test.tunnel");
             s.variable("NORV_DISPLAY_NAME", "Norv Test");
         },
         u"org.test.tunnel"_s, u"Norv Test"_s},
        {"an empty variable counts as unset",
         [](HostSettings& s) {
             s.property("bundleIdentifier", u"com.norvvpn.app"_s);
             s.variable("NORV_TUNNEL_IDENTIFIER", "");
         },
         u"com.norvvpn.app.tunnel"_s, u"Norv VPN"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostSettings settings;
        c.set(settings);
        // Read after the case's settings are in place and before they are cleared, so current()
        // sees exactly this case.
        const HostBundle bundle = HostBundle::current();
        EXPECT_EQ(bundle.tunnelBundleId(), c.tunnelBundleId);
        EXPECT_EQ(bundle.displayNameOrDefault(), c.displayName);
    }
}
