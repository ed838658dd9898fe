/*
 * Holds the light/dark theme in force and eases between the two colour sets. The dark flag comes
 * from the user's mode when it is Light or Dark, otherwise from the desktop's preference. update()
 * recomputes it on every mode or desktop change and on a flip either swaps colours at once or
 * starts m_blend. Each animation step interpolates m_from to m_to into m_colors. The mode is kept
 * in KvStore; restoreMode applies it at start-up without a blend.
 */
#include "app_theme.h"
#include "log_categories.h"

#include <QDBusConnection>
#include <QQmlEngine>
#include <QRawFont>

#include "app_fonts.h"
#include "desktop_appearance.h"
#include "storage/kv_store.h"

using namespace Qt::StringLiterals;

namespace norv {
namespace {

const QString kColorSchemeKey = u"color_scheme"_s;

ThemeData buildTheme(bool dark)
{
    const AppFontFamilies& fonts = registerAppFonts();
    return ThemeData{dark, dark ? AppColors::dark() : AppColors::light(), fonts.base, fonts.display, fonts.mono};
}

} // namespace

// m_colors can read m_dark here because m_dark is declared earlier. m_from and m_to start equal to
// m_colors.
AppTheme::AppTheme(DesktopAppearance* appearance, QObject* parent)
    : QObject(parent), m_appearance(appearance), m_dark(appearance->prefersDark()),
      m_reduceMotion(appearance->reduceMotion()), m_colors(m_dark ? AppColors::dark() : AppColors::light()),
      m_from(m_colors), m_to(m_colors)
{
    registerAppFonts();
    m_blend.setStartValue(0.0);
    m_blend.setEndValue(1.0);
    m_blend.setDuration(kBlendMs);
    m_blend.setEasingCurve(QEasingCurve::Linear);
    connect(&m_blend, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // Changing the duration also reports a value; only a running blend counts.
        if (m_blend.state() != QAbstractAnimation::Running)
            return;
        // The easing is linear, so 100 ms into a 200 ms blend gives 0.5, and each colour role sits
        // halfway between m_from and m_to.
        m_colors = AppColors::lerp(m_from, m_to, value.toDouble());
        Q_EMIT colorsChanged();
    });
    connect(m_appearance, &DesktopAppearance::changed, this, [this] { update(); });
}

AppTheme* AppTheme::instance()
{
    // Both objects live for the whole process and are never deleted.
    static auto* const appearance = new DesktopAppearance(QDBusConnection::sessionBus(),
                                                          DesktopAppearance::defaultMemoryFile());
    static auto* const theme = new AppTheme(appearance);
    return theme;
}

AppTheme* AppTheme::create(QQmlEngine*, QJSEngine*)
{
    AppTheme* theme = instance();
    QQmlEngine::setObjectOwnership(theme, QQmlEngine::CppOwnership);
    return theme;
}

ThemeData AppTheme::norvDark()
{
    return buildTheme(true);
}

ThemeData AppTheme::norvLight()
{
    return buildTheme(false);
}

void AppTheme::setMode(Mode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    Q_EMIT modeChanged();
    // setMode does not persist the mode; chooseMode stores it first.
    update();
}

QString AppTheme::modeName(Mode mode)
{
    switch (mode) {
    case Mode::Light: return u"light"_s;
    case Mode::Dark: return u"dark"_s;
    case Mode::System: break;
    }
    return u"system"_s;
}

std::optional<AppTheme::Mode> AppTheme::modeFromName(const QString& name)
{
    // Inverts modeName by trying each mode. Matching is exact, so "Dark" or "" gives nullopt.
    for (const Mode mode : {Mode::System, Mode::Light, Mode::Dark}) {
        if (modeName(mode) == name)
            return mode;
    }
    return std::nullopt;
}

void AppTheme::restoreMode()
{
    const std::optional<QString> stored = KvStore::instance().getString(kColorSchemeKey);
    // A missing key or an unknown stored name both fall back to System.
    const Mode mode = stored ? modeFromName(*stored).value_or(Mode::System) : Mode::System;
    if (mode == m_mode)
        return;
    m_mode = mode;
    Q_EMIT modeChanged();
    // Swaps colours without a blend so the first frame is already in the right scheme.
    update(false);
}

void AppTheme::chooseMode(Mode mode)
{
    // System is stored by removing the key, which restoreMode reads back as System. A failed write
    // is only logged, and the mode is applied anyway.
    try {
        if (mode == Mode::System)
            KvStore::instance().remove(kColorSchemeKey);
        else
            KvStore::instance().setString(kColorSchemeKey, modeName(mode));
    } catch (const StoreWriteError& error) {
        // The choice still holds until the app quits.
        qCWarning(lcAppearance) << "cannot keep the colour scheme:" << error.what();
    }
    setMode(mode);
}

bool AppTheme::reduceMotion() const
{
    return m_reduceMotion;
}

void AppTheme::setBlendDuration(int ms)
{
    // A negative duration is clamped to 0. A zero duration makes update() swap colours at once.
    ms = std::max(ms, 0);
    if (ms == m_blend.duration())
        return;
    m_blend.setDuration(ms);
    Q_EMIT blendDurationChanged();
}

QString AppTheme::fontFamily() const
{
    return registerAppFonts().base;
}

QString AppTheme::displayFamily() const
{
    return registerAppFonts().display;
}

QString AppTheme::displayFamilyFor(const QString& text) const
{
    const AppFontFamilies& fonts = registerAppFonts();
    if (fonts.display == fonts.base)
        return fonts.base;
    // Built once on the first call and reused afterwards.
    static const QRawFont display = QRawFont::fromFont(QFont(fonts.display));
    for (const QChar c : text) {
        // Only letters decide. A digit or punctuation mark the display face lacks does not switch
        // the whole text to the base family.
        if (c.isLetter() && !display.supportsCharacter(c))
            return fonts.base;
    }
    return fonts.display;
}

QString AppTheme::monoFamily() const
{
    return registerAppFonts().mono;
}

void AppTheme::update(bool blend)
{
    // Runs before the dark check, so a motion-only change from the desktop is still reported.
    if (m_appearance->reduceMotion() != m_reduceMotion) {
        m_reduceMotion = m_appearance->reduceMotion();
        Q_EMIT reduceMotionChanged();
    }

    bool dark = m_appearance->prefersDark();
    if (m_mode != Mode::System)
        dark = m_mode == Mode::Dark;
    if (dark == m_dark)
        return;
    m_dark = dark;
    Q_EMIT darkChanged();

    // Starting from the current colours, even partway through a blend, means a reversal continues
    // from where the colours stand instead of jumping.
    m_blend.stop();
    m_from = m_colors;
    m_to = dark ? AppColors::dark() : AppColors::light();
    if (!blend || m_blend.duration() == 0) {
        m_colors = m_to;
        Q_EMIT colorsChanged();
        return;
    }
    m_blend.start();
}

} // namespace norv
