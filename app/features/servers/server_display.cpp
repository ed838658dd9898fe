/*
 * Derives how a server looks on screen from its Profile. The display name has flag symbols removed
 * and white space collapsed. The two-letter country code is read from a flag emoji. Flags are
 * recognised as pairs of Unicode regional indicators, which letterPair maps back to capital
 * letters. countryCodeFor tries the flag of the host first and then the first flag in the name.
 */
#include "server_display.h"

#include <QList>

#include "features/profiles/flag_emoji.h"
#include "utils/text/white_space.h"

namespace norv {

namespace {

// A regional indicator stands for the capital letter at the same offset.
constexpr char32_t kRegionalToLetter = 0x1F1A5;

QString letterPair(char32_t first, char32_t second)
{
    // E.g. U+1F1E9 and U+1F1EA minus 0x1F1A5 give 0x44 and 0x45, the letters 'D' and 'E'.
    const char32_t letters[] = {first - kRegionalToLetter, second - kRegionalToLetter};
    return QString::fromUcs4(letters, 2);
}

} // namespace

bool isRegional(char32_t codePoint)
{
    return codePoint >= 0x1F1E6 && codePoint <= 0x1F1FF;
}

QString displayNameFor(const Profile& profile)
{
    QString name;
    name.reserve(profile.name.size());
    bool pendingSpace = false;
    // A space is written only before the next kept character, so leading and trailing white space
    // vanish and runs shrink to one; e.g. a flag, two spaces and "Berlin  1 " give "Berlin 1".
    for (const char32_t codePoint : profile.name.toUcs4()) {
        if (isRegional(codePoint))
            continue;
        // Only characters of the Basic Multilingual Plane are tested for white space.
        if (codePoint < 0x10000 && isWhiteSpace(QChar(char16_t(codePoint)))) {
            pendingSpace = !name.isEmpty();
            continue;
        }
        if (pendingSpace)
            name.append(u' ');
        pendingSpace = false;
        name.append(QString::fromUcs4(&codePoint, 1));
    }
    return name.isEmpty() ? profileProtocolLabel(profile.protocol) : name;
}

std::optional<QString> codeFromFlag(QStringView text)
{
    const QList<uint> codePoints = text.toUcs4();
    if (codePoints.size() != 2 || !isRegional(codePoints[0]) || !isRegional(codePoints[1]))
        return std::nullopt;
    return letterPair(codePoints[0], codePoints[1]);
}

std::optional<QString> codeFromText(QStringView text)
{
    const QList<uint> codePoints = text.toUcs4();
    // Pairs are tried at each offset, so among three indicators in a row the first two win.
    for (qsizetype i = 0; i + 1 < codePoints.size(); ++i) {
        if (isRegional(codePoints[i]) && isRegional(codePoints[i + 1]))
            return letterPair(codePoints[i], codePoints[i + 1]);
    }
    return std::nullopt;
}

std::optional<QString> countryCodeFor(const Profile& profile)
{
    if (auto code = codeFromFlag(flagEmojiForHost(profile.host)))
        return code;
    return codeFromText(profile.name);
}

} // namespace norv
