#include <QMetaProperty>

#include <gtest/gtest.h>

#include "theme/app_colors.h"

using norv::AppColors;

namespace {

// The roles as QML sees them, in declaration order.
std::vector<QByteArray> propertyNames()
{
    std::vector<QByteArray> names;
    const QMetaObject& meta = AppColors::staticMetaObject;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        names.emplace_back(meta.property(i).name());
    return names;
}

QRgb argb(const AppColors& colors, const char* role)
{
    const QMetaObject& meta = AppColors::staticMetaObject;
    return meta.property(meta.indexOfProperty(role)).readOnGadget(&colors).value<QColor>().rgba();
}

} // namespace

TEST(AppColorsTest, BlendListCoversEveryRoleOnce)
{
    // A role missing from roles() would jump instead of blending and stay
    // unset in both palettes.
    ASSERT_EQ(propertyNames().size(), AppColors::kRoleCount);
    const auto& roles = AppColors::roles();
    for (std::size_t i = 0; i < roles.size(); ++i) {
        for (std::size_t j = i + 1; j < roles.size(); ++j)
            EXPECT_NE(roles[i], roles[j]) << i << " and " << j;
    }

    const AppColors dark = AppColors::dark();
    for (std::size_t i = 0; i < AppColors::kRoleCount; ++i) {
        // roles() follows the property order, so each slot holds the same role.
        EXPECT_EQ((dark.*AppColors::roles()[i]).rgba(), argb(dark, propertyNames()[i].constData()))
            << propertyNames()[i].constData();
    }
}

TEST(AppColorsTest, PalettesKeepTheirAlpha)
{
    const struct {
        const char* role;
        QRgb dark;
        QRgb light;
    } cases[] = {
        {"background", 0xFF0D0D0F, 0xFFF9FAFB},   {"accentText", 0xFF818CF8, 0xFF4F46E5},
        {"accentSoft", 0x296366F1, 0x144F46E5},   {"glass", 0xB318181B, 0xB3FFFFFF},
        {"hairline", 0x1AFFFFFF, 0x0D000000},     {"positiveText", 0xFF4ADE80, 0xFF15803D},
        {"negativeSoft", 0x29EF4444, 0x1AEF4444}, {"scrim", 0x99000000, 0x66000000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(argb(AppColors::dark(), c.role), c.dark) << c.role;
        EXPECT_EQ(argb(AppColors::light(), c.role), c.light) << c.role;
    }
}

TEST(AppColorsTest, LerpMovesEveryChannelOfEveryRole)
{
    const AppColors from = AppColors::dark();
    const AppColors to = AppColors::light();
    EXPECT_EQ(AppColors::lerp(from, to, 0.0), from);
    EXPECT_EQ(AppColors::lerp(from, to, 1.0), to);
    EXPECT_EQ(AppColors::lerp(from, to, -0.5), from);
    EXPECT_EQ(AppColors::lerp(from, to, 1.5), to);

    const AppColors half = AppColors::lerp(from, to, 0.5);
    // background 0xFF0D0D0F -> 0xFFF9FAFB
    EXPECT_EQ(argb(half, "background"), qRgba(0x83, 0x84, 0x85, 0xFF));
    // scrim 0x99000000 -> 0x66000000: only alpha moves
    EXPECT_EQ(argb(half, "scrim"), qRgba(0, 0, 0, 0x80));
    // accentSoft 0x296366F1 -> 0x144F46E5
    EXPECT_EQ(argb(half, "accentSoft"), qRgba(0x59, 0x56, 0xEB, 0x1F));
    // a role equal in both palettes does not move
    EXPECT_EQ(argb(half, "accent"), 0xFF4F46E5u);
}
