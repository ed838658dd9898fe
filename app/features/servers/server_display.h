#pragma once

#include <optional>

#include <QString>
#include <QStringView>

#include "features/profiles/profile.h"

namespace norv {

// How servers are named and flagged on screen.

// The name without flag symbols and with white space collapsed; the protocol's
// label when nothing is left.
QString displayNameFor(const Profile& profile);
// A regional indicator symbol (the halves of a flag emoji).
bool isRegional(char32_t codePoint);
// "DE" for a text that is exactly one flag emoji, otherwise none.
std::optional<QString> codeFromFlag(QStringView text);
// The country of the first flag emoji anywhere in the text, or none.
std::optional<QString> codeFromText(QStringView text);
// The flag of the server's host, or else the first flag in its name.
std::optional<QString> countryCodeFor(const Profile& profile);

} // namespace norv
