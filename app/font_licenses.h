#pragma once

namespace norv {

// Registers one collector that yields the OFL text of each embedded font.
void registerFontLicenses();

} // namespace norv
