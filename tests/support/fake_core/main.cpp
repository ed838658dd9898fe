// fake_core: a stand-in for the Xray core in tests. Same command line
// (`run -c <file>`, and `run -test -c <file>`, which only checks the file),
// same configuration file, refused by the same rules as the real core. It serves the metrics listener
// and the HTTP proxy inbounds, and is steered by environment variables:
//   NORV_FAKE_CORE_DEAD           servers that are down, "address" or "address:port" (comma-separated)
//   NORV_FAKE_CORE_DEAD_FILE      a file of such addresses, one a line, read per request
//   NORV_FAKE_CORE_RATE           "uplink,downlink" bytes per second of the counters
//   NORV_FAKE_CORE_FAIL_AFTER_MS  exit with an error after that many milliseconds
//   NORV_FAKE_CORE_LOG_LINES      extra log lines to write at start
//   NORV_FAKE_CORE_REFUSE         refuse configurations whose text contains this
// Never installed or used by the app.
#include <csignal>
#include <cstdio>
#include <memory>

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include "fake_core_config.h"
#include "fake_core_log.h"
#include "metrics_endpoint.h"
#include "probe_proxy.h"

namespace {

constexpr int kStartFailure = 23;

// Like the real core, every run starts with the version line.
void printBanner()
{
    std::printf("Xray 26.6.27 (fake core for tests) go1.24 linux/amd64\nA unified platform for anti-censorship.\n");
}

int fail(const QString& message)
{
    std::printf("Failed to start: main: %s\n", qPrintable(message));
    std::fflush(stdout);
    return kStartFailure;
}

std::pair<qint64, qint64> counterRates()
{
    const QStringList rates
        = qEnvironmentVariable("NORV_FAKE_CORE_RATE", QStringLiteral("10000,20000")).split(QLatin1Char(','));
    return {rates.value(0).toLongLong(), rates.value(1).toLongLong()};
}

} // namespace

int main(int argc, char* argv[])
{
    ::signal(SIGPIPE, SIG_IGN);
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.value(0) == QLatin1String("version")) {
        printBanner();
        return 0;
    }
    if (arguments.value(0) != QLatin1String("run"))
        return fail(QStringLiteral("usage: fake_core run -c <config file>"));
    printBanner();
    const bool testOnly = arguments.removeAll(QStringLiteral("-test")) > 0;
    const qsizetype flag = std::max(arguments.indexOf(QStringLiteral("-c")),
                                    arguments.indexOf(QStringLiteral("-config")));
    const QString path = flag > 0 ? arguments.value(flag + 1) : QString();
    if (path.isEmpty())
        return fail(QStringLiteral("no configuration file given"));

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("failed to load config files: [%1] > %2").arg(path, file.errorString()));
    const QByteArray text = file.readAll();
    if (const QByteArray refused = qgetenv("NORV_FAKE_CORE_REFUSE"); !refused.isEmpty() && text.contains(refused))
        return fail(QStringLiteral("failed to load config files: [%1] > refused for the test").arg(path));
    FakeCoreConfig config;
    try {
        config = FakeCoreConfig::parse(text);
    } catch (const std::exception& error) {
        return fail(
            QStringLiteral("failed to load config files: [%1] > %2").arg(path, QString::fromUtf8(error.what())));
    }
    if (testOnly) {
        std::printf("Configuration OK.\n");
        return 0;
    }

    FakeCoreLog log(config.errorLog, config.logLevel);
    const auto [uplink, downlink] = counterRates();
    MetricsEndpoint metrics(uplink, downlink);
    std::vector<std::unique_ptr<ProbeProxy>> proxies;
    try {
        if (config.metricsListen)
            metrics.listen(*config.metricsListen);
        for (const auto& inbound : config.inbounds) {
            if (inbound.protocol != QLatin1String("http"))
                continue;
            proxies.push_back(std::make_unique<ProbeProxy>(inbound, config, log));
            proxies.back()->listen();
        }
    } catch (const std::exception& error) {
        return fail(QStringLiteral("failed to start the instance > %1").arg(QString::fromUtf8(error.what())));
    }

    log.always(FakeCoreLog::Level::warning, QStringLiteral("core: Xray 0.0.0-fake started"));
    const int extraLines = qEnvironmentVariableIntValue("NORV_FAKE_CORE_LOG_LINES");
    for (int i = 1; i <= extraLines; ++i)
        log.always(FakeCoreLog::Level::info, QStringLiteral("fake core: line %1").arg(i));

    bool failAfterSet = false;
    const int failAfter = qEnvironmentVariableIntValue("NORV_FAKE_CORE_FAIL_AFTER_MS", &failAfterSet);
    if (failAfterSet)
        QTimer::singleShot(failAfter, &application, [&log] {
            log.always(FakeCoreLog::Level::error, QStringLiteral("fake core: simulated failure"));
            QCoreApplication::exit(1);
        });
    return QCoreApplication::exec();
}
