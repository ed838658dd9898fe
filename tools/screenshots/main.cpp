// Renders each scene in qrc:/screenshots/scenes/ offscreen, in the light and
// dark theme and in English and Russian, to <out>/<scene>-<theme>-<lang>.png.
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <cstdio>

#include "app_state_fixture.h"
#include "l10n/l10n.h"
#include "qml_fakes.h"
#include "storage/kv_store.h"
#include "theme/app_theme.h"

using namespace Qt::StringLiterals;

namespace {

// Spins the event loop for ms milliseconds in slices of at most 20 ms, so transitions and deferred
// work can run. It returns only after the full time has passed, even when no events arrive.
void settle(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Each uppercase letter after the first gets a hyphen in front of it, so "ABC" becomes "a-b-c".
QString fileStem(const QString& scene)
{
    // "ControlsGallery" -> "controls-gallery"
    QString stem;
    for (const QChar ch : scene) {
        if (ch.isUpper() && !stem.isEmpty())
            stem += QLatin1Char('-');
        stem += ch.toLower();
    }
    return stem;
}

bool render(QQmlEngine& engine, const QString& scene, const QString& path)
{
    // A fresh view is made for each render on the shared engine and destroyed when the function
    // returns.
    QQuickView view(&engine, nullptr);
    // The window takes the size of the scene's root item, so each image matches its scene.
    view.setResizeMode(QQuickView::SizeViewToRootObject);
    view.setSource(QUrl(u"qrc:/screenshots/scenes/"_s + scene + u".qml"_s));
    if (view.status() != QQuickView::Ready) {
        for (const QQmlError& error : view.errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return false;
    }
    view.show();
    settle(100);
    // A scene may ask for keyboard navigation, to show focus rings.
    const int tabs = view.rootObject()->property("tabPresses").toInt();
    for (int i = 0; i < tabs; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier);
        // sendEvent delivers each press and release synchronously to the view.
        QCoreApplication::sendEvent(&view, &press);
        QCoreApplication::sendEvent(&view, &release);
    }
    // Sheets, dialogs and notices open with short transitions.
    settle(900);
    // A null grab or a failed save both count as a failure for this file.
    const QImage image = view.grabWindow();
    return !image.isNull() && image.save(path);
}

} // namespace

int main(int argc, char* argv[])
{
    // A platform the caller chose is kept; otherwise rendering happens without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The software renderer is chosen before the application and any window exist, so the output
    // does not depend on a GPU.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Renders the screen and control galleries to PNG files."_s);
    parser.addHelpOption();
    parser.addOption({u"out"_s, u"Folder for the PNG files."_s, u"dir"_s, u"screenshots"_s});
    parser.addOption({u"only"_s, u"Render only scenes whose name contains this text."_s, u"text"_s});
    parser.process(app);

    const QDir out(parser.value(u"out"_s));
    // mkpath succeeds when the folder already exists.
    if (!QDir().mkpath(out.absolutePath())) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(out.absolutePath()));
        return 1;
    }

    // A private settings store, so that choosing a language touches nothing real.
    QTemporaryDir storeDir;
    // The store lives in the temporary folder, which is removed when storeDir goes out of scope at
    // the end of main.
    norv::KvStore::setInstance(norv::KvStore::open(storeDir.filePath(u"store.json"_s), {}));

    norvtest::registerQmlFakes();
    // Scenes of whole screens seed an application state as the QML tests do.
    norvtest::AppStateFixture fixture(storeDir.path());
    // CppOwnership stops the QML engine from deleting this stack object.
    QQmlEngine::setObjectOwnership(&fixture, QQmlEngine::CppOwnership);
    qmlRegisterSingletonInstance("NorvTest", 1, 0, "NorvTest", &fixture);
    QQmlEngine engine;
    engine.addImportPath(u"qrc:/"_s);
    norv::AppTheme* theme = norv::AppTheme::instance();
    // A zero blend duration makes each theme switch take effect at once instead of being captured
    // mid-transition.
    theme->setBlendDuration(0);

    QStringList scenes;
    for (QDirIterator it(u":/screenshots/scenes"_s, {u"*.qml"_s}); it.hasNext();)
        scenes << QFileInfo(it.next()).completeBaseName();
    // Sorting gives a fixed rendering order whatever order the resource iterator returns.
    scenes.sort();

    int failures = 0;
    for (const QString& scene : std::as_const(scenes)) {
        // The filter is a case-insensitive substring match on the scene name.
        if (parser.isSet(u"only"_s) && !scene.contains(parser.value(u"only"_s), Qt::CaseInsensitive))
            continue;
        for (const bool dark : {false, true}) {
            theme->setMode(dark ? norv::AppTheme::Mode::Dark : norv::AppTheme::Mode::Light);
            for (const QString& language : {u"en"_s, u"ru"_s}) {
                norv::L10n::instance().setLanguage(language);
                const QString path = out.filePath(
                    u"%1-%2-%3.png"_s.arg(fileStem(scene), dark ? u"dark"_s : u"light"_s, language));
                if (render(engine, scene, path)) {
                    std::printf("%s\n", qPrintable(path));
                } else {
                    std::fprintf(stderr, "failed: %s\n", qPrintable(path));
                    ++failures;
                }
            }
        }
    }
    // Any failed image makes the exit status 1, while the remaining images are still rendered.
    return failures == 0 ? 0 : 1;
}
