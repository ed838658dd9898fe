#pragma once

#include <optional>

#include <QObject>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

#include "app_colors.h"

class QQmlEngine;
class QJSEngine;

namespace norv {

class DesktopAppearance;

// One theme variant: its brightness, colour roles and font families.
class ThemeData {
    Q_GADGET
    QML_VALUE_TYPE(themeData)
    QML_UNCREATABLE("Use AppTheme.norvDark() or AppTheme.norvLight()")
    Q_PROPERTY(bool dark MEMBER dark CONSTANT)
    Q_PROPERTY(norv::AppColors colors MEMBER colors CONSTANT)
    Q_PROPERTY(QString fontFamily MEMBER fontFamily CONSTANT)
    Q_PROPERTY(QString displayFamily MEMBER displayFamily CONSTANT)
    Q_PROPERTY(QString monoFamily MEMBER monoFamily CONSTANT)

public:
    bool dark = true;
    AppColors colors;
    QString fontFamily;
    QString displayFamily;
    QString monoFamily;
};

// The theme in force: follows the desktop's light/dark preference (or the
// user's forced mode) and blends every colour role when it changes.
class AppTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(norv::AppColors colors READ colors NOTIFY colorsChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)
    Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(int blendDuration READ blendDuration WRITE setBlendDuration NOTIFY blendDurationChanged)
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    Q_PROPERTY(QString displayFamily READ displayFamily CONSTANT)
    Q_PROPERTY(QString monoFamily READ monoFamily CONSTANT)

public:
    enum class Mode { System, Light, Dark };
    Q_ENUM(Mode)

    static constexpr int kBlendMs = 200;

    // `appearance` is the desktop's preference; the theme does not own it.
    explicit AppTheme(DesktopAppearance* appearance, QObject* parent = nullptr);

    // The process-wide theme, following the session bus's portal.
    static AppTheme* instance();
    static AppTheme* create(QQmlEngine*, QJSEngine*);

    Q_INVOKABLE static norv::ThemeData norvDark();
    Q_INVOKABLE static norv::ThemeData norvLight();

    AppColors colors() const { return m_colors; }
    bool dark() const { return m_dark; }
    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    // The user's choice lives under "color_scheme" in the settings store
    // ("light" or "dark"; absent for System).
    static QString modeName(Mode mode);
    static std::optional<Mode> modeFromName(const QString& name);
    // Puts the stored choice in force without a blend: start-up calls it
    // before the first frame.
    void restoreMode();
    // Puts `mode` in force and remembers it for the next start.
    Q_INVOKABLE void chooseMode(norv::AppTheme::Mode mode);
    bool reduceMotion() const;
    int blendDuration() const { return m_blend.duration(); }
    void setBlendDuration(int ms);
    QString fontFamily() const;
    QString displayFamily() const;
    // The display family for `text`, or the base family for the whole of a
    // text with letters the display face lacks (Cyrillic): one glyph at a
    // time from another face reads as two typefaces mixed.
    Q_INVOKABLE QString displayFamilyFor(const QString& text) const;
    QString monoFamily() const;

Q_SIGNALS:
    void colorsChanged();
    void darkChanged();
    void modeChanged();
    void reduceMotionChanged();
    void blendDurationChanged();

private:
    void update(bool blend = true);

    DesktopAppearance* m_appearance;
    Mode m_mode = Mode::System;
    bool m_dark;
    bool m_reduceMotion;
    AppColors m_colors;
    AppColors m_from;
    AppColors m_to;
    QVariantAnimation m_blend;
};

} // namespace norv
