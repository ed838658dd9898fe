/*
 * Tracks the desktop's colour scheme and reduced-motion wish. Portal settings are read
 * asynchronously over D-Bus and followed through SettingChanged. Every reply and change passes
 * through apply(), which unwraps the value, updates state and emits changed() only when something
 * tracked differs. The last scheme is written to a small file and read back at construction,
 * standing in until the portal answers. The application palette decides while the scheme is
 * NoPreference, and the event filter follows palette changes.
 */
#include "desktop_appearance.h"
#include "log_categories.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace norv {
namespace {

const QString kPortalService = u"org.freedesktop.portal.Desktop"_s;
const QString kPortalPath = u"/org/freedesktop/portal/desktop"_s;
const QString kSettingsInterface = u"org.freedesktop.portal.Settings"_s;

const QString kAppearance = u"org.freedesktop.appearance"_s;
const QString kColorScheme = u"color-scheme"_s;
const QString kGnomeInterface = u"org.gnome.desktop.interface"_s;
const QString kEnableAnimations = u"enable-animations"_s;
const QString kKdeGlobals = u"org.kde.kdeglobals.KDE"_s;
const QString kAnimationFactor = u"AnimationDurationFactor"_s;

// A portal that is being started by the bus may take a while; the palette
// stands in meanwhile.
constexpr int kReadTimeoutMs = 10000;

// Portal values arrive wrapped in one or two variants depending on its version.
QVariant unwrap(QVariant value)
{
    // Stops at the first value that is not itself a QDBusVariant. A variant of a variant of uint 1
    // takes two passes and yields 1.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

DesktopAppearance::ColorScheme rememberedScheme(const QString& file)
{
    QFile memory(file);
    if (file.isEmpty() || !memory.open(QIODevice::ReadOnly))
        return DesktopAppearance::ColorScheme::NoPreference;
    // Reading at most 16 bytes and trimming lets "dark\n" as written below match "dark".
    const QByteArray text = memory.read(16).trimmed();
    if (text == "dark")
        return DesktopAppearance::ColorScheme::Dark;
    if (text == "light")
        return DesktopAppearance::ColorScheme::Light;
    return DesktopAppearance::ColorScheme::NoPreference;
}

void rememberScheme(const QString& file, DesktopAppearance::ColorScheme scheme)
{
    if (file.isEmpty())
        return;
    QDir().mkpath(QFileInfo(file).path());
    QFile memory(file);
    if (!memory.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qCDebug(lcAppearance) << "cannot keep the colour scheme in" << file << memory.errorString();
        return;
    }
    switch (scheme) {
    case DesktopAppearance::ColorScheme::Dark: memory.write("dark\n"); break;
    case DesktopAppearance::ColorScheme::Light: memory.write("light\n"); break;
    // Any text other than "dark" or "light" reads back as NoPreference, so "none" restores as no
    // preference.
    case DesktopAppearance::ColorScheme::NoPreference: memory.write("none\n"); break;
    }
}

} // namespace

// The remembered scheme and the current palette are set before any portal reply, so prefersDark()
// has an answer from the start.
DesktopAppearance::DesktopAppearance(const QDBusConnection& bus, QString memoryFile, QObject* parent)
    : QObject(parent), m_bus(bus), m_memoryFile(std::move(memoryFile)), m_scheme(rememberedScheme(m_memoryFile)),
      m_paletteDark(isDarkPalette(QGuiApplication::palette()))
{
    qApp->installEventFilter(this);
    if (!m_bus.isConnected()) {
        qCDebug(lcAppearance) << "no session bus; following the palette";
        // Without a bus the remembered scheme would never be corrected, so it is dropped and only
        // the palette decides.
        m_scheme = ColorScheme::NoPreference;
        return;
    }
    // The slot's argument types must be known by name before connecting.
    qRegisterMetaType<QDBusVariant>();
    // Any sender: the portal may be started by the bus only after this.
    if (!m_bus.connect(QString(), kPortalPath, kSettingsInterface, u"SettingChanged"_s, this,
                       SLOT(onSettingChanged(QString, QString, QDBusVariant))))
        qCWarning(lcAppearance) << "cannot follow portal setting changes:" << m_bus.lastError().message();
    // All three reads return at once; each answer arrives later through apply().
    readSetting(kAppearance, kColorScheme);
    readSetting(kGnomeInterface, kEnableAnimations);
    readSetting(kKdeGlobals, kAnimationFactor);
}

void DesktopAppearance::readSetting(const QString& nameSpace, const QString& key)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface, u"Read"_s);
    call << nameSpace << key;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kReadTimeoutMs), this);
    // nameSpace and key are captured by value because this function returns long before the reply.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, nameSpace, key]() {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *watcher;
        if (reply.isError()) {
            // Missing keys are normal (each desktop has its own); only the
            // remembered scheme stops standing in.
            qCDebug(lcAppearance) << "portal read" << nameSpace << key << "failed:" << reply.error().message();
            // A failed read of an animation key leaves its default, with animations on.
            if (nameSpace == kAppearance && key == kColorScheme)
                setScheme(ColorScheme::NoPreference);
            return;
        }
        apply(nameSpace, key, reply.value().variant());
    });
}

void DesktopAppearance::onSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value)
{
    apply(nameSpace, key, value.variant());
}

void DesktopAppearance::apply(const QString& nameSpace, const QString& key, const QVariant& raw)
{
    const QVariant value = unwrap(raw);
    if (nameSpace == kAppearance && key == kColorScheme) {
        setScheme(schemeFromPortal(value));
        return;
    }
    if (nameSpace == kGnomeInterface && key == kEnableAnimations) {
        // A missing or non-boolean value counts as animations enabled.
        const bool enabled = !value.canConvert<bool>() || value.toBool();
        if (enabled == m_gnomeAnimations)
            return;
        m_gnomeAnimations = enabled;
    } else if (nameSpace == kKdeGlobals && key == kAnimationFactor) {
        bool ok = false;
        const double factor = value.toDouble(&ok);
        // Zero or a negative factor means off. A value that does not parse as a number leaves
        // animations on.
        const bool off = ok && factor <= 0.0;
        if (off == m_kdeAnimationsOff)
            return;
        m_kdeAnimationsOff = off;
    } else {
        // The signal subscription receives every portal setting; untracked keys end here without
        // emitting.
        return;
    }
    Q_EMIT changed();
}

DesktopAppearance::ColorScheme DesktopAppearance::schemeFromPortal(const QVariant& raw)
{
    const QVariant value = unwrap(raw);
    bool ok = false;
    const uint number = value.toUInt(&ok);
    // Text is rejected even when it would convert, so the string "1" gives no preference.
    if (!ok || value.userType() == QMetaType::QString)
        return ColorScheme::NoPreference;
    switch (number) {
    // 1 maps to Dark and 2 to Light; 0 and any other number mean no preference.
    case 1: return ColorScheme::Dark;
    case 2: return ColorScheme::Light;
    default: return ColorScheme::NoPreference;
    }
}

bool DesktopAppearance::isDarkPalette(const QPalette& palette)
{
    // Dark when the window background is less light than its text.
    return palette.color(QPalette::Window).lightnessF() < palette.color(QPalette::WindowText).lightnessF();
}

bool DesktopAppearance::resolveDark(ColorScheme scheme, bool paletteDark)
{
    switch (scheme) {
    case ColorScheme::Dark: return true;
    case ColorScheme::Light: return false;
    case ColorScheme::NoPreference: break;
    }
    return paletteDark;
}

bool DesktopAppearance::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ApplicationPaletteChange && watched == qApp)
        setPaletteDark(isDarkPalette(QGuiApplication::palette()));
    // Never consumes an event; it only observes.
    return QObject::eventFilter(watched, event);
}

void DesktopAppearance::setScheme(ColorScheme scheme)
{
    if (scheme == m_scheme)
        return;
    m_scheme = scheme;
    // Each scheme change is written out, so the next start stands in with it.
    rememberScheme(m_memoryFile, scheme);
    Q_EMIT changed();
}

QString DesktopAppearance::defaultMemoryFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + u"/norv-vpn/color-scheme"_s;
}

void DesktopAppearance::setPaletteDark(bool dark)
{
    if (dark == m_paletteDark)
        return;
    m_paletteDark = dark;
    // An explicit portal scheme outranks the palette, so a palette change only matters while there
    // is no preference.
    if (m_scheme == ColorScheme::NoPreference)
        Q_EMIT changed();
}

} // namespace norv
