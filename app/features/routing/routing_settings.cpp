/*
 * Converts the user's routing choices between their stored JSON text and RoutingSettings, names
 * the two enums for storage and display, and hashes the settings. fromStoredText parses the text
 * and hands any object to fromJson. fromJson reads the two enums leniently through enumByName and
 * the remaining members strictly through typedMember, whose type mismatch throws
 * std::invalid_argument; fromStoredText turns that into the shared defaults instance. toJson
 * writes the same names fromJson matches. copyWith and effectiveAppMode derive values without
 * changing the instance.
 */
#include "routing_settings.h"

#include <array>
#include <stdexcept>

#include <QHashFunctions>

#include "l10n/app_localizations.h"

using namespace Qt::StringLiterals;
using nlohmann::ordered_json;

namespace norv {
namespace {

// These are the values enumByName tries, in order. A value left out here would still be written by
// toJson but would read back as the fallback.
constexpr std::array kRoutingModes{RoutingMode::subscription, RoutingMode::ruDirect};
constexpr std::array kAppSplitModes{AppSplitMode::all, AppSplitMode::bypass, AppSplitMode::only};

// The enum whose name equals the value exactly; anything else, of any JSON
// type, gives the fallback.
template <typename Enum, size_t N>
Enum enumByName(const ordered_json& json, const char* key, const std::array<Enum, N>& values, QString (*nameOf)(Enum),
                Enum fallback)
{
    // For example, {"mode": 1} and {"mode": "RuDirect"} both give RoutingMode::subscription,
    // because only a string equal to a name, case included, is accepted.
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string())
        return fallback;
    const QString name = QString::fromStdString(it->get<std::string>());
    for (Enum value : values)
        if (nameOf(value) == name)
            return value;
    return fallback;
}

// Members typed strictly: absent or null gives nullptr, a wrong type throws.
const ordered_json* typedMember(const ordered_json& json, const char* key, ordered_json::value_t type,
                                const char* typeName)
{
    // Null counts as absent, so a stored null keeps the default. For example, "apps": null gives
    // an empty list, while "apps": "x" throws.
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return nullptr;
    if (it->type() != type)
        throw std::invalid_argument(std::string("routing settings: \"") + key + "\" is not " + typeName);
    // The pointer refers into `json`, so it stays valid only while the caller's object lives
    // unchanged.
    return &*it;
}

bool boolMember(const ordered_json& json, const char* key, bool fallback)
{
    // A string such as "true" throws here rather than being read as true.
    const ordered_json* value = typedMember(json, key, ordered_json::value_t::boolean, "a boolean");
    return value ? value->get<bool>() : fallback;
}

} // namespace

QString routingModeName(RoutingMode mode)
{
    switch (mode) {
    case RoutingMode::subscription: return u"subscription"_s;
    case RoutingMode::ruDirect: return u"ruDirect"_s;
    }
    // Every enumerator returns above, so this is reached only by a value cast from outside the
    // enum.
    Q_UNREACHABLE();
    return {};
}

QString routingModeLabel(RoutingMode mode, const AppLocalizations& s)
{
    // Any mode other than subscription gets the ruDirect label.
    return mode == RoutingMode::subscription ? s.routingModeSubscription() : s.routingModeRuDirect();
}

QString appSplitModeName(AppSplitMode mode)
{
    switch (mode) {
    case AppSplitMode::all: return u"all"_s;
    case AppSplitMode::bypass: return u"bypass"_s;
    case AppSplitMode::only: return u"only"_s;
    }
    Q_UNREACHABLE();
    return {};
}

RoutingSettings RoutingSettings::fromJson(const ordered_json& json)
{
    if (!json.is_object())
        throw std::invalid_argument("routing settings: not a JSON object");
    RoutingSettings settings;
    // A wrong type or an unknown name never throws for the two enums; it falls back, unlike the
    // strict members below.
    settings.mode = enumByName(json, "mode", kRoutingModes, routingModeName, RoutingMode::subscription);
    settings.bypassLan = boolMember(json, "bypassLan", true);
    settings.blockAds = boolMember(json, "blockAds", false);
    settings.blockQuic = boolMember(json, "blockQuic", false);
    settings.appMode = enumByName(json, "appMode", kAppSplitModes, appSplitModeName, AppSplitMode::all);
    // The member itself must be an array, but its elements are filtered rather than checked, which
    // keeps apps free of empty texts. For example, ["a", 3, "", "b"] gives [a, b].
    if (const ordered_json* apps = typedMember(json, "apps", ordered_json::value_t::array, "an array")) {
        for (const auto& app : *apps)
            if (app.is_string() && !app.get_ref<const std::string&>().empty())
                settings.apps.append(QString::fromStdString(app.get<std::string>()));
    }
    if (const ordered_json* id = typedMember(json, "mobileProfileId", ordered_json::value_t::string, "a string"))
        settings.mobileProfileId = QString::fromStdString(id->get<std::string>());
    return settings;
}

RoutingSettings RoutingSettings::fromStoredText(const QString& text)
{
    if (text.isEmpty())
        return defaults();
    // Exceptions are off, so malformed text yields a discarded value. That value, like a top-level
    // array or number, is not an object and gives the defaults.
    const ordered_json json = ordered_json::parse(text.toStdString(), nullptr, false);
    if (!json.is_object())
        return defaults();
    // Only the throws of fromJson and typedMember are caught here.
    try {
        return fromJson(json);
    } catch (const std::invalid_argument&) {
        return defaults();
    }
}

const RoutingSettings& RoutingSettings::defaults()
{
    // The instance is built once from the member initialisers on the first call, and every caller
    // shares it by reference.
    static const RoutingSettings instance;
    return instance;
}

ordered_json RoutingSettings::toJson() const
{
    // An explicit array makes an empty list serialise as [] rather than null.
    ordered_json apps = ordered_json::array();
    for (const QString& app : this->apps)
        apps.push_back(app.toStdString());
    return ordered_json{
        {"mode", routingModeName(mode).toStdString()},
        {"bypassLan", bypassLan},
        {"blockAds", blockAds},
        {"blockQuic", blockQuic},
        {"appMode", appSplitModeName(appMode).toStdString()},
        {"apps", std::move(apps)},
        {"mobileProfileId", mobileProfileId.toStdString()},
    };
}

RoutingSettings RoutingSettings::copyWith(const Changes& changes) const
{
    // Copying first carries appMode, apps and mobileProfileId over; each change left empty keeps
    // the current value.
    RoutingSettings copy = *this;
    copy.mode = changes.mode.value_or(mode);
    copy.bypassLan = changes.bypassLan.value_or(bypassLan);
    copy.blockAds = changes.blockAds.value_or(blockAds);
    copy.blockQuic = changes.blockQuic.value_or(blockQuic);
    return copy;
}

AppSplitMode RoutingSettings::effectiveAppMode() const
{
    // For example, `only` with an empty list behaves as `all`, so an empty list never cuts off
    // every app.
    return apps.isEmpty() ? AppSplitMode::all : appMode;
}

size_t qHash(const RoutingSettings& settings, size_t seed) noexcept
{
    // This hashes the same members operator== compares, so equal settings hash equal. The list
    // goes in as one range hash, so its order matters.
    return qHashMulti(seed, int(settings.mode), settings.bypassLan, settings.blockAds, settings.blockQuic,
                      int(settings.appMode), qHashRange(settings.apps.cbegin(), settings.apps.cend()),
                      settings.mobileProfileId);
}

} // namespace norv
