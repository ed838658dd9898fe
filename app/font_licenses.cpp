/*
 * Registers a license provider that, when asked, loads the OFL text of each bundled font family
 * from the asset bundle.
 */
#include "font_licenses.h"

#include <array>
#include <utility>

#include "asset_bundle.h"
#include "license_registry.h"

namespace norv {

void registerFontLicenses()
{
    toolkit::LicenseRegistry::instance().addLicense([]() -> QCoro::Task<std::vector<toolkit::LicenseEntry>> {
        static const std::array<std::pair<const char*, const char*>, 3> fonts{{
            {"Inter", "assets/fonts/Inter-OFL.txt"},
            {"Space Grotesk", "assets/fonts/SpaceGrotesk-OFL.txt"},
            {"JetBrains Mono", "assets/fonts/JetBrainsMono-OFL.txt"},
        }};
        std::vector<toolkit::LicenseEntry> entries;
        for (const auto& [family, asset] : fonts) {
            const auto text = toolkit::AssetBundle::instance().loadString(QString::fromLatin1(asset));
            // A missing asset still yields an entry for its family, with empty text.
            entries.push_back({{QString::fromLatin1(family)}, text.value_or(QString())});
        }
        co_return entries;
    });
}

} // namespace norv
