/*
 * Gathers what the host application declares about itself from dynamic properties on the
 * application object, with environment variables taking precedence for the tunnel identifier and
 * the display name. From these it derives the tunnel's identifier and the profile name, with
 * fallbacks.
 */
#include "host_bundle.h"

#include <QCoreApplication>
#include <QVariant>

namespace corelink {
namespace {

// A property counts only when it holds a text.
std::optional<QString> textProperty(const char* name)
{
    const QCoreApplication* application = QCoreApplication::instance();
    // Before an application object exists, every property reads as absent.
    if (!application)
        return std::nullopt;
    const QVariant value = application->property(name);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

std::optional<QString> overridden(const char* variable, const char* property)
{
    // An empty variable counts as unset, so the property is used instead.
    if (const QString value = qEnvironmentVariable(variable); !value.isEmpty())
        return value;
    return textProperty(property);
}

} // namespace

HostBundle HostBundle::current()
{
    return HostBundle{textProperty("bundleIdentifier"), overridden("NORV_TUNNEL_IDENTIFIER", "XrayTunnelBundleId"),
                      overridden("NORV_DISPLAY_NAME", "CFBundleDisplayName")};
}

void HostBundle::declareNorvVpn()
{
    // The extension's identifier follows from the host's ("….tunnel").
    QCoreApplication::instance()->setProperty("bundleIdentifier", QStringLiteral("com.norvvpn.app.preview"));
    QCoreApplication::instance()->setProperty("CFBundleDisplayName", QStringLiteral("Norv VPN"));
}

QString HostBundle::tunnelBundleId() const
{
    if (xrayTunnelBundleId)
        return *xrayTunnelBundleId;
    // For example, identifier "org.example" gives "org.example.tunnel"; with no identifier the
    // result is "app.tunnel".
    return identifier.value_or(QStringLiteral("app")) + QStringLiteral(".tunnel");
}

QString HostBundle::displayNameOrDefault() const
{
    return displayName.value_or(QStringLiteral("Norv VPN"));
}

} // namespace corelink
