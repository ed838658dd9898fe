// Figures of the whole client as a user feels them, measured from outside the
// process: start-up, memory, idle cost, and a large subscription arriving.
// Each figure that has one is set against the floor: a minimal Qt Quick
// Controls window built and started the same way, measured in the same run.
// Everything runs on the offscreen platform with Qt Quick's software renderer;
// where Xvfb is installed, the start-up figures are taken on an X display too.
//
// Prints one line per figure, tab-separated: figure, value, target, floor, result.
// --quick shortens the idle runs and repeats fewer starts (for trying things
// out; the real table uses the full durations). Naming groups runs only
// those: start (with memory), x11, idle, connected, subscription, norvctl.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <vector>

#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

#include "features/profiles/profile_factory.h"
#include "features/profiles/profile_repository.h"
#include "features/subscriptions/subscription_repository.h"
#include "journey_environment.h"
#include "storage/kv_store.h"
#include "virtual_display.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using testsupport::AppDriver;
using testsupport::JourneyEnvironment;
using testsupport::TestServer;
using testsupport::VirtualDisplay;

namespace {

struct Settings {
    // One start differs from the next by several milliseconds: nine pairs of
    // alternating starts keep the medians of the app and the floor steady.
    int starts = 9;
    std::chrono::seconds idle{60};
};

long long nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Serves events for `duration`, sleeping in between: the driver shares the
// machine with the process it measures.
void spin(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QByteArray procFile(qint64 pid, const QString& name)
{
    QFile file(u"/proc/%1/%2"_s.arg(pid).arg(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A "Name:   value kB" line of a /proc status file.
long long statusValue(const QByteArray& status, const QByteArray& name)
{
    for (const QByteArray& line : status.split('\n'))
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').first().toLongLong();
    return -1;
}

double peakRssMiB(qint64 pid)
{
    return double(statusValue(procFile(pid, u"status"_s), "VmHWM")) / 1024.0;
}

// CPU time used so far and how often its threads went to sleep and woke up.
struct Usage {
    double cpuSeconds = 0;
    QMap<QString, long long> wakesByThread; // "name (id)"
};

Usage usageOf(qint64 pid)
{
    Usage usage;
    const QByteArray stat = procFile(pid, u"stat"_s);
    // The fields after the command, which is in parentheses and may hold blanks.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 12)
        usage.cpuSeconds = double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
    const QStringList threads = QDir(u"/proc/%1/task"_s.arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& thread : threads) {
        const long long wakes = statusValue(procFile(pid, u"task/%1/status"_s.arg(thread)), "voluntary_ctxt_switches");
        const QString name = QString::fromUtf8(procFile(pid, u"task/%1/comm"_s.arg(thread)).trimmed());
        usage.wakesByThread.insert(u"%1 (%2)"_s.arg(name, thread), wakes);
    }
    return usage;
}

// A program started with the first-frame report on, left running.
class Launched {
public:
    // On the offscreen platform unless `env` names an X display.
    Launched(const QString& program, QProcessEnvironment env, const QString& firstFrameItem)
    {
        if (!env.contains(u"DISPLAY"_s))
            env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.insert(u"NORV_FIRST_FRAME_ITEM"_s, firstFrameItem);
        m_process.setProcessEnvironment(env);
        m_process.setStandardInputFile(QProcess::nullDevice());
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setReadChannel(QProcess::StandardError);
        const long long started = nowNs();
        m_process.start(program, {});
        QDeadlineTimer deadline(30s);
        static const QRegularExpression line(u"^norv-first-frame (\\d+)"_s);
        while (!deadline.hasExpired() && m_process.state() != QProcess::NotRunning) {
            m_process.waitForReadyRead(100);
            while (m_process.canReadLine()) {
                const QString text = QString::fromUtf8(m_process.readLine());
                if (const auto match = line.match(text); match.hasMatch()) {
                    m_startSeconds = double(match.captured(1).toLongLong() - started) / 1e9;
                    return;
                }
            }
        }
        throw std::runtime_error(QFileInfo(program).fileName().toStdString() + " never showed "
                                 + firstFrameItem.toStdString() + ": " + m_process.readAll().toStdString());
    }
    ~Launched()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    double startSeconds() const { return m_startSeconds; }
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
    double m_startSeconds = 0;
};

QString floorProgram()
{
    return QCoreApplication::applicationDirPath() + u"/floor_window"_s;
}

// `count` servers, each with an address of its own (nothing listens there),
// so that ids differ as in real lists.
std::vector<TestServer> unreachableServers(int count)
{
    std::vector<TestServer> servers;
    servers.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        servers.push_back({u"Server %1"_s.arg(i), u"127.%1.%2.%3"_s.arg(1 + i / 65536).arg(i / 256 % 256).arg(i % 256),
                           quint16(20000 + i % 40000)});
    return servers;
}

// `count` servers of one subscription, saved as the app saves them.
void seedStore(const JourneyEnvironment& world, int count)
{
    QDir().mkpath(QFileInfo(world.storeFile()).absolutePath());
    QStringList links;
    for (const TestServer& server : unreachableServers(count))
        links << server.link();
    norv::Subscription subscription;
    subscription.id = u"bench"_s;
    subscription.url = u"http://127.0.0.1:9/sub/bench"_s;
    subscription.meta.title = u"Bench Pool"_s;
    subscription.addedAt = QDateTime::currentDateTime();
    const QList<norv::Profile> profiles = norv::ProfileFactory::fromAllKeys(
        links.join(u'\n'), {std::nullopt, subscription.id, subscription.url});
    std::unique_ptr<norv::KvStore> store = norv::KvStore::open(world.storeFile(), {});
    norv::SubscriptionRepository(*store).upsert(subscription);
    norv::ProfileRepository repository(*store);
    repository.replaceForSubscription(subscription.id, profiles);
    repository.setActiveId(profiles.first().id);
}

class Table {
public:
    void row(const QString& figure, const QString& value, const QString& target = {}, const QString& floor = {},
             std::optional<bool> pass = std::nullopt)
    {
        std::printf("%s\t%s\t%s\t%s\t%s\n", qPrintable(figure), qPrintable(value), qPrintable(target),
                    qPrintable(floor), pass ? (*pass ? "pass" : "FAIL") : "");
        std::fflush(stdout);
    }
};

QString number(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

void log(const QString& text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

struct Floor {
    double startSeconds = 0;
    double rssMiB = 0;
};

// The first frame is the same whatever the library holds; memory grows with
// it, within these allowances over the floor.
struct Library {
    int servers;
    double extraMiB;
};
constexpr Library kLibraries[] = {{50, 40}, {5000, 40}, {50000, 120}};

QString serversText(int count)
{
    return QLocale(QLocale::English).toString(count) + (count == 1 ? u" server"_s : u" servers"_s);
}

// Start-up and memory with libraries of each size: the floor and the app take
// turns, so that both see the same machine; the median of each counts. On an
// X display (`display`) only the start counts, against `startTarget`.
Floor startAndMemory(const Settings& settings, Table& table, const QString& display, double startTarget)
{
    const QString where = display.isEmpty() ? QString() : u" (X11, Xvfb)"_s;
    std::vector<double> allFloorStarts, allFloorRss;
    for (const Library& library : kLibraries) {
        JourneyEnvironment world;
        world.display = display;
        seedStore(world, library.servers);
        std::vector<double> floorStarts, appStarts, floorRss, appRss;
        for (int run = 0; run < settings.starts + 1; ++run) {
            for (bool app : {false, true}) {
                Launched process(app ? AppDriver::executable() : floorProgram(), world.appEnvironment(),
                                 app ? u"homeTab"_s : u"floorText"_s);
                // Start-up goes on after the first frame (deferred loads): let it settle.
                spin(2s);
                if (run == 0)
                    continue; // warms the file cache; the app's first start also writes its device id
                (app ? appStarts : floorStarts).push_back(process.startSeconds());
                (app ? appRss : floorRss).push_back(peakRssMiB(process.pid()));
            }
        }
        allFloorStarts.insert(allFloorStarts.end(), floorStarts.begin(), floorStarts.end());
        allFloorRss.insert(allFloorRss.end(), floorRss.begin(), floorRss.end());
        const Floor floor{median(floorStarts), median(floorRss)};
        const double start = median(appStarts);
        table.row(u"cold start to the home screen's first frame, %1%2"_s.arg(serversText(library.servers), where),
                  u"%1 s (%2 × floor)"_s.arg(number(start, 3), number(start / floor.startSeconds, 2)),
                  u"≤ %1 × floor"_s.arg(number(startTarget, 2)), number(floor.startSeconds, 3) + u" s"_s,
                  start <= startTarget * floor.startSeconds);
        if (!display.isEmpty())
            continue;
        const double rss = median(appRss);
        table.row(u"peak RSS after start, %1"_s.arg(serversText(library.servers)), number(rss, 1) + u" MiB"_s,
                  u"≤ floor + %1 MiB"_s.arg(library.extraMiB), number(floor.rssMiB, 1) + u" MiB"_s,
                  rss <= floor.rssMiB + library.extraMiB);
    }
    return {median(allFloorStarts), median(allFloorRss)};
}

void idleRows(Table& table, const QString& what, qint64 pid, std::chrono::seconds duration, double maxWakesPerSecond,
              const QString& wakeTarget)
{
    const Usage before = usageOf(pid);
    const long long started = nowNs();
    spin(duration);
    const Usage after = usageOf(pid);
    const double wall = double(nowNs() - started) / 1e9;
    const double cpuPercent = 100.0 * (after.cpuSeconds - before.cpuSeconds) / wall;
    // Per thread: pooled threads come and go meanwhile (those that ended
    // take their last wakes with them).
    long long woken = 0;
    QStringList threads; // which threads woke, for whoever has to find out why
    for (auto it = after.wakesByThread.cbegin(); it != after.wakesByThread.cend(); ++it)
        if (const long long woke = it.value() - before.wakesByThread.value(it.key(), 0); woke > 0) {
            woken += woke;
            threads << u"%1 %2/s"_s.arg(it.key(), number(double(woke) / wall, 2));
        }
    const double wakes = double(woken) / wall;
    const QString seconds = QString::number(duration.count());
    log(u"idle %1: %2"_s.arg(what, threads.join(u", "_s)));
    table.row(u"idle %1 s %2: CPU of wall time"_s.arg(seconds, what), number(cpuPercent, 2) + u" %"_s, u"< 0.5 %"_s, {},
              cpuPercent < 0.5);
    table.row(u"idle %1 s %2: wakes of the process"_s.arg(seconds, what), number(wakes, 2) + u" /s"_s, wakeTarget, {},
              wakes <= maxWakesPerSecond);
}

void idleDisconnected(const Settings& settings, Table& table)
{
    JourneyEnvironment world;
    seedStore(world, 50);
    Launched app(AppDriver::executable(), world.appEnvironment(), u"homeTab"_s);
    spin(3s);
    idleRows(table, u"disconnected"_s, app.pid(), settings.idle, 1.0, u"≤ 1 /s"_s);
}

// Through the interface, as a user pastes a subscription link.
void addSubscription(AppDriver& app, const QString& url)
{
    app.click(u"tab1"_s);
    app.click(u"emptyAddButton"_s);
    app.click(u"manualKeyInput"_s);
    app.type(url);
}

void idleConnected(const Settings& settings, Table& table)
{
    JourneyEnvironment world;
    world.serveSubscription(u"Bench Pool"_s, {world.addServer(u"Alpha"_s, 11), world.addServer(u"Bravo"_s, 12)});
    const std::unique_ptr<AppDriver> app = world.startApp();
    addSubscription(*app, world.subscriptionUrl());
    app->click(u"manualKeyAdd"_s);
    app->waitForGone(u"manualKeyInput"_s, {}, 20s);
    // The tab bar takes clicks again once the sheet has gone.
    app->waitFor(u"the home tab"_s, [&] {
        app->request({{u"do"_s, u"click"_s}, {u"name"_s, u"tab0"_s}});
        return app->isShown(u"powerButton"_s);
    });
    app->click(u"powerButton"_s);
    app->waitForShown(u"heroTitle"_s, u"Protected"_s, 30s);
    spin(3s);
    // A figure taken while the tunnel fell away would say nothing.
    const auto stillConnected = [&] {
        if (!app->isShown(u"heroTitle"_s, u"Protected"_s))
            throw std::runtime_error("the connection dropped during the idle run");
    };
    // The ticker and the traffic sampler each tick once a second; the open
    // window also shows the power button's breathing halo, which steps about
    // fifteen times a second.
    idleRows(table, u"connected, window open"_s, app->pid(), settings.idle, 2.0, u"≤ 2 /s (ticker, sampler)"_s);
    stillConnected();
    // The same open window on another tab: without the halo in sight.
    app->click(u"tab2"_s);
    spin(1s);
    idleRows(table, u"connected, window open on the settings tab"_s, app->pid(), settings.idle, 2.0,
             u"≤ 2 /s (ticker, sampler)"_s);
    app->click(u"tab0"_s);
    app->waitForShown(u"heroTitle"_s, u"Protected"_s, 5s);
    app->request({{u"do"_s, u"minimize"_s}});
    spin(1s);
    idleRows(table, u"connected, window minimised"_s, app->pid(), settings.idle, 2.0, u"≤ 2 /s (ticker, sampler)"_s);
    stillConnected();
    // The environment stops the tunnel left running.
}

// The frame times the app reported so far ("norv-frame <ns>").
std::vector<long long> frameTimes(AppDriver& app)
{
    static const QRegularExpression line(u"^norv-frame (\\d+)$"_s, QRegularExpression::MultilineOption);
    std::vector<long long> times;
    auto matches = line.globalMatch(app.output());
    while (matches.hasNext())
        times.push_back(matches.next().captured(1).toLongLong());
    return times;
}

// Properties of the servers list.
QJsonObject listProperties(AppDriver& app, const QStringList& properties)
{
    const QJsonArray lists = app.items(u"serversList"_s, properties);
    if (lists.isEmpty())
        throw std::runtime_error("the servers list is gone");
    return lists.first().toObject().value(u"properties"_s).toObject();
}

void scrollListTo(AppDriver& app, double contentY)
{
    app.request(
        {{u"do"_s, u"set"_s}, {u"name"_s, u"serversList"_s}, {u"property"_s, u"contentY"_s}, {u"value"_s, contentY}});
}

// The longest time between two frames reported in [from, to].
double longestGapMs(AppDriver& app, long long from, long long to)
{
    long long longest = 0;
    long long previous = 0;
    for (long long frame : frameTimes(app)) {
        if (frame < from || frame > to)
            continue;
        if (previous)
            longest = std::max(longest, frame - previous);
        previous = frame;
    }
    return double(longest) / 1e6;
}

QDateTime modifiedAt(const QString& file)
{
    return QFileInfo(file).fileTime(QFileDevice::FileModificationTime);
}

// One subscription of 50,000 servers, as a user lives with it: pasted and
// drawn, scrolled from end to end while its servers are probed, then
// refreshed with nothing new. The frame meter has the window draw without
// pause, so a blocked interface shows as a gap between frames.
void largeSubscription(Table& table)
{
    constexpr int kServers = 50'000;
    // Servers share the listeners and differ by their user ids, as the
    // servers of a real subscription differ by more than their address.
    constexpr int kListeners = 200;
    const QString what = u"subscription of 50,000 servers: "_s;
    JourneyEnvironment world;
    std::vector<TestServer> listeners;
    for (int i = 0; i < kListeners; ++i)
        listeners.push_back(world.addServer({}, 11 + i));
    std::vector<TestServer> servers;
    servers.reserve(kServers);
    for (int i = 0; i < kServers; ++i) {
        TestServer server = listeners[size_t(i % kListeners)];
        server.name = u"Server %1"_s.arg(i);
        server.userId = u"0f6e54b2-6c1b-4b52-9a3d-%1"_s.arg(i, 12, 10, QChar(u'0'));
        servers.push_back(std::move(server));
    }
    world.serveSubscription(u"Bench Pool"_s, servers);
    QProcessEnvironment meter;
    meter.insert(u"NORV_FRAME_METER"_s, u"1"_s);
    const std::unique_ptr<AppDriver> app = world.startApp(meter);
    addSubscription(*app, world.subscriptionUrl());

    const long long pasted = nowNs();
    app->request({{u"do"_s, u"click"_s}, {u"name"_s, u"manualKeyAdd"_s}});
    while (app->items(u"row_*"_s).isEmpty()) {
        if (nowNs() - pasted > 60'000'000'000LL)
            throw std::runtime_error("the servers never appeared");
        spin(2ms);
    }
    const long long rowsSeen = nowNs();
    // The list is drawn in the first frame after its rows exist.
    long long drawn = 0;
    while (!drawn) {
        spin(5ms);
        for (long long frame : frameTimes(*app))
            if (frame >= rowsSeen) {
                drawn = frame;
                break;
            }
    }
    const double importSeconds = double(drawn - pasted) / 1e9;
    table.row(what + u"import to the list drawn"_s, number(importSeconds, 3) + u" s"_s, u"< 2 s"_s, {},
              importSeconds < 2.0);

    // Importing starts measuring every server; meanwhile the list goes from
    // its top to its end, three screens a frame, so that every frame shows
    // rows never built before.
    app->waitForGone(u"manualKeyInput"_s, {}, 20s);
    const long long scrollStarted = nowNs();
    int steps = 0;
    for (;;) {
        const QJsonObject list = listProperties(*app, {u"contentY"_s, u"atYEnd"_s, u"height"_s});
        if (list.value(u"atYEnd"_s).toBool())
            break;
        if (++steps > kServers)
            throw std::runtime_error("the list never reached its end");
        scrollListTo(*app, list.value(u"contentY"_s).toDouble() + 3 * list.value(u"height"_s).toDouble());
        spin(16ms);
    }
    const long long scrolled = nowNs();
    log(u"scrolling took %1 s in %2 steps"_s.arg(number(double(scrolled - scrollStarted) / 1e9, 2)).arg(steps));
    const double scrollGap = longestGapMs(*app, scrollStarted, scrolled);
    table.row(what + u"longest frame gap scrolling end to end"_s, number(scrollGap, 1) + u" ms"_s, u"≤ 50 ms"_s, {},
              scrollGap <= 50);

    // Back at the top, where the button shows progress until the last answer.
    const QJsonObject list = listProperties(*app, {u"originY"_s, u"topMargin"_s});
    scrollListTo(*app, list.value(u"originY"_s).toDouble() - list.value(u"topMargin"_s).toDouble());
    const auto loading = [&](const QString& name) {
        const QJsonArray buttons = app->items(name, {u"loading"_s});
        return !buttons.isEmpty()
               && buttons.first().toObject().value(u"properties"_s).toObject().value(u"loading"_s).toBool();
    };
    app->waitFor(
        u"the probes to end"_s, [&] { return !loading(u"checkPingButton"_s); }, 300s);
    const long long probed = nowNs();
    log(u"probing took %1 s"_s.arg(number(double(probed - pasted) / 1e9, 2)));
    const double probeGap = longestGapMs(*app, drawn, probed);
    table.row(what + u"longest frame gap from drawn to the last probe"_s, number(probeGap, 1) + u" ms"_s, u"≤ 50 ms"_s,
              {}, probeGap <= 50);

    // The subscription's server answers the same list again.
    const QString store = world.storeFile();
    const QDateTime modified = modifiedAt(store);
    const size_t fetches = world.subscriptions.requests().size();
    app->click(u"moreButton"_s);
    app->click(u"refreshAction"_s);
    app->waitFor(
        u"the refresh to end"_s,
        [&] { return world.subscriptions.requests().size() > fetches && !loading(u"refreshAction"_s); }, 60s);
    spin(500ms);
    const bool untouched = modifiedAt(store) == modified;
    table.row(what + u"a refresh that changes nothing"_s, untouched ? u"no write"_s : u"store rewritten"_s,
              u"no write"_s, {}, untouched);
}

// A finished command: its wall time, its peak memory and its exit code.
struct Run {
    double seconds = 0;
    double peakMiB = 0;
    int exitCode = -1;
};

// Runs `program` with `input` on its standard input under GNU time, which
// tells the peak memory of that program alone (a child of this driver would
// inherit the driver's own), serving events meanwhile: the subscription
// server lives on this loop.
Run runMeasured(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
                const QByteArray& input)
{
    static const QRegularExpression peak(u"norv-peak-kib (\\d+)"_s);
    QProcess process;
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(QProcess::nullDevice());
    const long long started = nowNs();
    process.start(u"/usr/bin/time"_s, QStringList{u"-f"_s, u"norv-peak-kib %M"_s, program} + arguments);
    process.write(input);
    process.closeWriteChannel();
    while (process.state() != QProcess::NotRunning) {
        if (nowNs() - started > 120'000'000'000LL)
            throw std::runtime_error(program.toStdString() + " did not finish");
        spin(2ms);
    }
    const double seconds = double(nowNs() - started) / 1e9;
    const auto match = peak.match(QString::fromUtf8(process.readAllStandardError()));
    return {seconds, match.hasMatch() ? match.captured(1).toDouble() / 1024.0 : 0,
            process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1};
}

QString norvctlProgram()
{
    return QCoreApplication::applicationDirPath() + u"/norvctl"_s;
}

// The command-line companion with a library of 50,000 servers: importing
// their subscription, then listing them, each with the app not running.
void norvctlRows(Table& table)
{
    constexpr int kServers = 50000;
    JourneyEnvironment world;
    world.serveSubscription(u"Bench Pool"_s, unreachableServers(kServers));
    const QProcessEnvironment env = world.appEnvironment();
    const auto rows = [&table](const QString& what, const Run& run) {
        if (run.exitCode != 0)
            throw std::runtime_error(what.toStdString() + " failed with exit code " + std::to_string(run.exitCode));
        table.row(u"%1 of 50,000 servers: time"_s.arg(what), number(run.seconds, 3) + u" s"_s, u"< 1.5 s"_s, {},
                  run.seconds < 1.5);
        table.row(u"%1 of 50,000 servers: peak memory"_s.arg(what), number(run.peakMiB, 1) + u" MiB"_s, u"< 150 MiB"_s,
                  {}, run.peakMiB < 150);
    };
    rows(u"norvctl import"_s,
         runMeasured(norvctlProgram(), {u"import"_s, u"-"_s}, env, world.subscriptionUrl().toUtf8() + '\n'));
    rows(u"norvctl list"_s, runMeasured(norvctlProgram(), {u"list"_s}, env, {}));
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    Settings settings;
    QStringList groups = QCoreApplication::arguments().mid(1);
    if (groups.removeAll(u"--quick"_s)) {
        settings.starts = 3;
        settings.idle = 10s;
    }
    const auto wanted = [&groups](const QString& group) { return groups.isEmpty() || groups.contains(group); };
    Table table;
    try {
        if (wanted(u"start"_s)) {
            const Floor floor = startAndMemory(settings, table, {}, 1.2);
            table.row(u"floor: start to first frame"_s, number(floor.startSeconds, 3) + u" s"_s);
            table.row(u"floor: peak RSS after start"_s, number(floor.rssMiB, 1) + u" MiB"_s);
        }
        if (wanted(u"x11"_s)) {
            if (QStandardPaths::findExecutable(u"Xvfb"_s).isEmpty()) {
                log(u"whole_app_figures: no Xvfb, so no figures on an X display"_s);
            } else {
                const VirtualDisplay display;
                const Floor floor = startAndMemory(settings, table, display.name(), 1.15);
                table.row(u"floor: start to first frame (X11, Xvfb)"_s, number(floor.startSeconds, 3) + u" s"_s);
            }
        }
        if (wanted(u"idle"_s))
            idleDisconnected(settings, table);
        if (wanted(u"connected"_s))
            idleConnected(settings, table);
        if (wanted(u"subscription"_s))
            largeSubscription(table);
        if (wanted(u"norvctl"_s)) {
            if (QFileInfo(u"/usr/bin/time"_s).isExecutable())
                norvctlRows(table);
            else
                log(u"whole_app_figures: no /usr/bin/time (GNU time), so no norvctl figures"_s);
        }
    } catch (const std::exception& failure) {
        log(u"whole_app_figures: "_s + QString::fromUtf8(failure.what()));
        return 1;
    }
    return 0;
}
