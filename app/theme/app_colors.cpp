/*
 * Builds the two palettes and blends between them. Every colour field is reached through the
 * member-pointer list from roles(), so filling, blending and comparing all follow that one order.
 */
#include "app_colors.h"

#include <cmath>

namespace norv {
namespace {

// The i-th ARGB value goes to the i-th role, so each palette table must list its values in roles()
// order.
AppColors fromArgb(const std::array<QRgb, AppColors::kRoleCount>& values)
{
    AppColors colors;
    const auto& roles = AppColors::roles();
    for (std::size_t i = 0; i < roles.size(); ++i)
        colors.*roles[i] = QColor::fromRgba(values[i]);
    return colors;
}

// Rounds half away from zero: mix(0, 255, 0.5) is 128 and mix(200, 100, 0.25) is 175.
int mix(int from, int to, double t)
{
    return static_cast<int>(std::lround(from + (to - from) * t));
}

} // namespace

const std::array<AppColors::Role, AppColors::kRoleCount>& AppColors::roles()
{
    static const std::array<Role, kRoleCount> all{
        &AppColors::background,   &AppColors::surface,          &AppColors::surfaceRaised, &AppColors::border,
        &AppColors::borderStrong, &AppColors::textPrimary,      &AppColors::textSecondary, &AppColors::textMuted,
        &AppColors::textFaint,    &AppColors::accent,           &AppColors::accentBright,  &AppColors::accentText,
        &AppColors::accentSoft,   &AppColors::accentSoftStrong, &AppColors::glass,         &AppColors::hairline,
        &AppColors::positive,     &AppColors::negative,         &AppColors::warning,       &AppColors::positiveText,
        &AppColors::negativeText, &AppColors::warningText,      &AppColors::positiveSoft,  &AppColors::negativeSoft,
        &AppColors::scrim,
    };
    return all;
}

AppColors AppColors::dark()
{
    return fromArgb({
        0xFF0D0D0F, 0xFF1A1A1C, 0xFF27272A, 0xFF2D2D30, 0xFF3F3F46, 0xFFFAFAFA, 0xFFD4D4D8, 0xFFA1A1AA, 0xFF71717A,
        0xFF4F46E5, 0xFF6366F1, 0xFF818CF8, 0x296366F1, 0x426366F1, 0xB318181B, 0x1AFFFFFF, 0xFF22C55E, 0xFFEF4444,
        0xFFF97316, 0xFF4ADE80, 0xFFF87171, 0xFFFB923C, 0x2422C55E, 0x29EF4444, 0x99000000,
    });
}

AppColors AppColors::light()
{
    return fromArgb({
        0xFFF9FAFB, 0xFFFFFFFF, 0xFFF4F4F5, 0xFFE5E7EB, 0xFFD4D4D8, 0xFF18181B, 0xFF3F3F46, 0xFF71717A, 0xFFA1A1AA,
        0xFF4F46E5, 0xFF6366F1, 0xFF4F46E5, 0x144F46E5, 0x244F46E5, 0xB3FFFFFF, 0x0D000000, 0xFF22C55E, 0xFFEF4444,
        0xFFF97316, 0xFF15803D, 0xFFB91C1C, 0xFFC2410C, 0x2422C55E, 0x1AEF4444, 0x66000000,
    });
}

AppColors AppColors::lerp(const AppColors& from, const AppColors& to, double t)
{
    // Both ends are returned unchanged, so a t outside 0..1 clamps and no channel is computed past
    // its range.
    if (t <= 0.0)
        return from;
    if (t >= 1.0)
        return to;
    AppColors result;
    for (const Role role : roles()) {
        const QRgb a = (from.*role).rgba();
        const QRgb b = (to.*role).rgba();
        // Alpha is blended like the other channels, so a half-transparent colour and an opaque one
        // also meet halfway in opacity.
        result.*role = QColor::fromRgba(qRgba(mix(qRed(a), qRed(b), t), mix(qGreen(a), qGreen(b), t),
                                              mix(qBlue(a), qBlue(b), t), mix(qAlpha(a), qAlpha(b), t)));
    }
    return result;
}

bool AppColors::operator==(const AppColors& other) const
{
    // Compares 8-bit ARGB values only, so colours that differ in spec or in finer precision but
    // give the same rgba() count as equal.
    for (const Role role : roles()) {
        if ((this->*role).rgba() != (other.*role).rgba())
            return false;
    }
    return true;
}

} // namespace norv
