/*
 * Declares the theme palette as a plain value type that QML can read. It has one QColor field per
 * role, each exposed as a constant property, and a list of member pointers that lets code visit
 * every role in a fixed order.
 */
#pragma once

#include <array>

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace norv {

// The colour roles screens name instead of colours, one set per theme.
class AppColors {
    // A gadget gets a meta-object without being a QObject, so QML receives palettes by value and,
    // since the type is uncreatable, cannot construct one itself.
    Q_GADGET
    QML_VALUE_TYPE(appColors)
    QML_UNCREATABLE("Read AppTheme.colors")

    Q_PROPERTY(QColor background MEMBER background CONSTANT)
    Q_PROPERTY(QColor surface MEMBER surface CONSTANT)
    Q_PROPERTY(QColor surfaceRaised MEMBER surfaceRaised CONSTANT)
    Q_PROPERTY(QColor border MEMBER border CONSTANT)
    Q_PROPERTY(QColor borderStrong MEMBER borderStrong CONSTANT)
    Q_PROPERTY(QColor textPrimary MEMBER textPrimary CONSTANT)
    Q_PROPERTY(QColor textSecondary MEMBER textSecondary CONSTANT)
    Q_PROPERTY(QColor textMuted MEMBER textMuted CONSTANT)
    Q_PROPERTY(QColor textFaint MEMBER textFaint CONSTANT)
    Q_PROPERTY(QColor accent MEMBER accent CONSTANT)
    Q_PROPERTY(QColor accentBright MEMBER accentBright CONSTANT)
    Q_PROPERTY(QColor accentText MEMBER accentText CONSTANT)
    Q_PROPERTY(QColor accentSoft MEMBER accentSoft CONSTANT)
    Q_PROPERTY(QColor accentSoftStrong MEMBER accentSoftStrong CONSTANT)
    Q_PROPERTY(QColor glass MEMBER glass CONSTANT)
    Q_PROPERTY(QColor hairline MEMBER hairline CONSTANT)
    Q_PROPERTY(QColor positive MEMBER positive CONSTANT)
    Q_PROPERTY(QColor negative MEMBER negative CONSTANT)
    Q_PROPERTY(QColor warning MEMBER warning CONSTANT)
    Q_PROPERTY(QColor positiveText MEMBER positiveText CONSTANT)
    Q_PROPERTY(QColor negativeText MEMBER negativeText CONSTANT)
    Q_PROPERTY(QColor warningText MEMBER warningText CONSTANT)
    Q_PROPERTY(QColor positiveSoft MEMBER positiveSoft CONSTANT)
    Q_PROPERTY(QColor negativeSoft MEMBER negativeSoft CONSTANT)
    Q_PROPERTY(QColor scrim MEMBER scrim CONSTANT)

public:
    // Default-constructed colours are invalid until dark(), light() or lerp() fills them.
    QColor background;
    QColor surface;
    QColor surfaceRaised;
    QColor border;
    QColor borderStrong;
    QColor textPrimary;
    QColor textSecondary;
    QColor textMuted;
    QColor textFaint;
    QColor accent;
    QColor accentBright;
    QColor accentText;
    QColor accentSoft;
    QColor accentSoftStrong;
    QColor glass;
    QColor hairline;
    QColor positive;
    QColor negative;
    QColor warning;
    QColor positiveText;
    QColor negativeText;
    QColor warningText;
    QColor positiveSoft;
    QColor negativeSoft;
    QColor scrim;

    // Must match the number of colour fields and of roles() entries; a palette table with fewer
    // values still compiles and leaves the last roles zero.
    static constexpr std::size_t kRoleCount = 25;
    using Role = QColor AppColors::*;
    // Every role, in the order of the palette table.
    static const std::array<Role, kRoleCount>& roles();

    // Fixed palettes, built afresh on each call from their ARGB tables.
    static AppColors dark();
    static AppColors light();

    // Each role moved `t` (0..1) of the way from `from` to `to`, channel by
    // channel in ARGB.
    static AppColors lerp(const AppColors& from, const AppColors& to, double t);

    // Role-by-role equality of the ARGB values.
    bool operator==(const AppColors& other) const;
};

} // namespace norv
