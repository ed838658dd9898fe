#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QPalette>

namespace norv {

// The desktop's light/dark preference and its wish for less motion, read from
// the freedesktop settings portal without blocking and followed live. Where
// the portal is missing or has no preference, the application palette decides.
// The portal answers after the first frame, so the last answer is kept in a
// file and stands in until then: a dark desktop starts dark.
class DesktopAppearance : public QObject {
    Q_OBJECT

public:
    enum class ColorScheme { NoPreference, Dark, Light };

    // Reads the portal on `bus` (a disconnected bus means: palette only);
    // `memoryFile`, when given, keeps the last scheme between starts.
    explicit DesktopAppearance(const QDBusConnection& bus, QString memoryFile = {}, QObject* parent = nullptr);

    // Where the application keeps the last scheme.
    static QString defaultMemoryFile();

    ColorScheme colorScheme() const { return m_scheme; }
    bool paletteDark() const { return m_paletteDark; }
    bool prefersDark() const { return resolveDark(m_scheme, m_paletteDark); }
    bool reduceMotion() const { return !m_gnomeAnimations || m_kdeAnimationsOff; }

    // The portal's "color-scheme" value (a number, possibly wrapped in
    // variants) as a scheme; anything unexpected counts as no preference.
    static ColorScheme schemeFromPortal(const QVariant& value);
    static bool isDarkPalette(const QPalette& palette);
    static bool resolveDark(ColorScheme scheme, bool paletteDark);

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private Q_SLOTS:
    void onSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    void readSetting(const QString& nameSpace, const QString& key);
    void apply(const QString& nameSpace, const QString& key, const QVariant& value);
    void setPaletteDark(bool dark);
    void setScheme(ColorScheme scheme);

    QDBusConnection m_bus;
    QString m_memoryFile;
    ColorScheme m_scheme = ColorScheme::NoPreference;
    bool m_paletteDark = false;
    bool m_gnomeAnimations = true;
    bool m_kdeAnimationsOff = false;
};

} // namespace norv
