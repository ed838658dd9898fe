#include "app_fonts.h"
#include "log_categories.h"

#include <memory>

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPromise>
#include <QThreadPool>

using namespace Qt::StringLiterals;

namespace norv {
namespace {

// Loads the files of one family; the family name the database reports, or
// `fallback` when none of them could be read.
QString loadFamily(std::initializer_list<QString> files, const QString& fallback)
{
    QString family;
    for (const QString& file : files) {
        const int id = QFontDatabase::addApplicationFont(u":/assets/fonts/"_s + file);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (id < 0 || families.isEmpty()) {
            qCWarning(lcFonts) << "embedded font" << file << "could not be loaded";
            continue;
        }
        family = families.first();
    }
    return family.isEmpty() ? fallback : family;
}

// Runs off the main thread: the font database serialises its callers.
AppFontFamilies loadFamilies()
{
    AppFontFamilies families;
    families.base = loadFamily(
        {u"Inter-Regular.otf"_s, u"Inter-Medium.otf"_s, u"Inter-SemiBold.otf"_s, u"Inter-Bold.otf"_s}, u"Inter"_s);
    families.display = loadFamily(
        {u"SpaceGrotesk-Medium.ttf"_s, u"SpaceGrotesk-SemiBold.ttf"_s, u"SpaceGrotesk-Bold.ttf"_s}, families.base);
    families.mono = loadFamily({u"JetBrainsMono-Regular.ttf"_s, u"JetBrainsMono-Bold.ttf"_s}, u"monospace"_s);
    // Reading the system's fonts is left to the first text otherwise, on the main thread.
    QFontDatabase::families();
    return families;
}

QFuture<AppFontFamilies>& loading()
{
    static QFuture<AppFontFamilies> families;
    return families;
}

AppFontFamilies loadAll()
{
    preloadAppFonts();
    AppFontFamilies families = loading().result();
    // Space Grotesk has no Cyrillic: missing letters come from the base family.
    if (families.display != families.base)
        QFont::insertSubstitution(families.display, families.base);
    QFont font = QGuiApplication::font();
    font.setFamily(families.base);
    // Body text's size. Every text measures itself against the default font
    // too, which then shares body text's font engine instead of loading its own.
    font.setPixelSize(15);
    QGuiApplication::setFont(font);
    return families;
}

} // namespace

void preloadAppFonts()
{
    if (loading().isValid())
        return;
    auto promise = std::make_shared<QPromise<AppFontFamilies>>();
    promise->start();
    loading() = promise->future();
    QThreadPool::globalInstance()->start([promise] {
        promise->addResult(loadFamilies());
        promise->finish();
    });
}

QFuture<AppFontFamilies> appFontsLoaded()
{
    preloadAppFonts();
    return loading();
}

const AppFontFamilies& registerAppFonts()
{
    static const AppFontFamilies families = loadAll();
    return families;
}

} // namespace norv
