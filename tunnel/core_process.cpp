/*
 * Runs the proxy core as a child in its own process group and feeds its merged output, and what it
 * appends to an optional error log file, through two LineSplitters into the shared CoreLog.
 * start() resets the per-run state and takes the log's mark, so failureText() weighs only this
 * run's lines. onFinished kills what remains of the group, drains and flushes both sources and
 * records the exit, reporting it as unexpected unless stop() or the destructor came first.
 */
#include "core_process.h"

#include <csignal>
#include <stdexcept>

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QFile>

#include <QCoro/QCoroProcess>

#include "capability_inheritance.h"
#include "tunnel_failure.h"

namespace norv::tunnel {

using namespace std::chrono_literals;

CoreProcess::CoreProcess(CoreLog& log, QObject* parent) : QObject(parent), m_log(log)
{
    // The error log is a plain file with no notice of appends, so it is polled; the timer runs
    // only between a successful start with a log file and onFinished.
    m_errorLogPoll.setInterval(250ms);
    connect(&m_errorLogPoll, &QTimer::timeout, this, &CoreProcess::readErrorLog);
}

CoreProcess::~CoreProcess()
{
    // Marking the stop first keeps the finished signal, which waitForFinished may deliver here,
    // from being reported as an unexpected exit.
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_stopping = true;
        signalGroup(SIGKILL);
        m_process->waitForFinished(2000);
    }
    // Reaches the group again when the wait gave up before onFinished cleared m_group; once it is
    // cleared, m_group is 0 and this sends nothing.
    signalGroup(SIGKILL);
}

bool CoreProcess::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

qint64 CoreProcess::processGroup() const
{
    return isRunning() ? m_group : 0;
}

void CoreProcess::signalGroup(int signal) const
{
    // A negative pid signals every process in the group; 0 is skipped because kill with pid 0
    // would hit this program's own group.
    if (m_group > 0)
        ::kill(static_cast<pid_t>(-m_group), signal);
}

QCoro::Task<void> CoreProcess::start(QString program, QString configFile, std::optional<QString> errorLogFile,
                                     QProcessEnvironment environment, int sharedDescriptor)
{
    // The previous run's process is finished; it was kept until now because
    // deleting it from its own signal would strand whoever awaits it.
    if (m_process)
        m_process->deleteLater();
    auto* process = new QProcess(this);
    m_process = process;
    m_stopping = false;
    m_exitCode.reset();
    m_crashed = false;
    m_runMark = m_log.mark();
    m_output = {};
    m_errorLog = {};
    m_errorLogFile = std::move(errorLogFile);
    // Starting at the file's current size lets only what this run appends reach the log.
    m_errorLogOffset = m_errorLogFile ? QFile(*m_errorLogFile).size() : 0;

    process->setProgram(program);
    process->setArguments({QStringLiteral("run"), QStringLiteral("-c"), configFile});
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessEnvironment(environment);
    // Runs in the child between fork and exec: setpgid(0, 0) starts a group whose id is the
    // child's pid, which start() stores as m_group; clearing FD_CLOEXEC keeps the shared
    // descriptor open across exec.
    process->setChildProcessModifier([sharedDescriptor] {
        // The core must not outlive the extension, whatever ends the extension.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::setpgid(0, 0);
        if (sharedDescriptor >= 0)
            ::fcntl(sharedDescriptor, F_SETFD, 0);
        passNetAdminAcrossExec();
    });
    connect(process, &QProcess::readyReadStandardOutput, this, &CoreProcess::readOutput);
    // Ignores a finished signal from an earlier run's QProcess that start() has already replaced.
    connect(process, &QProcess::finished, this, [this, process](int code, QProcess::ExitStatus status) {
        if (process == m_process)
            onFinished(code, status);
    });

    const bool started = co_await qCoro(process).start(QIODevice::ReadOnly, 10s);
    if (!started) {
        const QString reason = process->errorString();
        throw std::runtime_error(
            failureMessage(QStringLiteral("CORE_CANNOT_START"), {program, reason},
                           QStringLiteral("The proxy core %1 cannot be started: %2").arg(program, reason))
                .toStdString());
    }
    m_group = process->processId();
    if (m_errorLogFile)
        m_errorLogPoll.start();
}

QCoro::Task<void> CoreProcess::stop(std::chrono::milliseconds grace)
{
    // QPointer because the process may be deleted while this coroutine is suspended.
    QPointer<QProcess> process = m_process;
    if (!process || process->state() == QProcess::NotRunning)
        co_return;
    m_stopping = true;
    signalGroup(SIGTERM);
    const bool ended = co_await qCoro(process.data()).waitForFinished(grace);
    // With the default 5 s grace the core gets 5 s after SIGTERM, then at most 5 s more after
    // SIGKILL.
    if (!ended && process) {
        signalGroup(SIGKILL);
        if (process)
            co_await qCoro(process.data()).waitForFinished(grace);
    }
}

QString CoreProcess::failureText() const
{
    // The core's own words come first, then a crash, then the exit code, then a bare stop;
    // m_crashed makes coreFailureText keep only error lines.
    if (const auto text = coreFailureText(m_log.linesSince(m_runMark), m_crashed))
        return failureMessage(QStringLiteral("CORE_FAILED"), {*text}, *text);
    if (m_crashed)
        return failureMessage(QStringLiteral("CORE_CRASHED"), {}, QStringLiteral("The proxy core crashed"));
    if (m_exitCode)
        return failureMessage(QStringLiteral("CORE_EXITED"), {QString::number(*m_exitCode)},
                              QStringLiteral("The proxy core stopped with exit code %1").arg(*m_exitCode));
    return failureMessage(QStringLiteral("CORE_STOPPED"), {}, QStringLiteral("The proxy core stopped"));
}

void CoreProcess::readOutput()
{
    if (m_process)
        appendLines(m_output.feed(m_process->readAllStandardOutput()));
}

void CoreProcess::readErrorLog()
{
    if (!m_errorLogFile)
        return;
    QFile file(*m_errorLogFile);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // A core that truncates its log on start begins again from the top.
    if (file.size() < m_errorLogOffset)
        m_errorLogOffset = 0;
    if (!file.seek(m_errorLogOffset))
        return;
    // At most 1 MiB per poll; a larger backlog is taken over later ticks, and a trailing partial
    // line waits in m_errorLog.
    const QByteArray added = file.read(1024 * 1024);
    m_errorLogOffset += added.size();
    appendLines(m_errorLog.feed(added));
}

void CoreProcess::appendLines(const QStringList& lines)
{
    for (const QString& line : lines)
        m_log.append(line);
}

void CoreProcess::onFinished(int exitCode, QProcess::ExitStatus status)
{
    // Whatever the core left running in its group goes with it.
    signalGroup(SIGKILL);
    m_group = 0;
    m_errorLogPoll.stop();
    readOutput();
    readErrorLog();
    for (LineSplitter* splitter : {&m_output, &m_errorLog})
        if (const auto rest = splitter->flush())
            m_log.append(*rest);
    m_crashed = status == QProcess::CrashExit;
    if (!m_crashed)
        m_exitCode = exitCode;
    if (!m_stopping)
        Q_EMIT exitedUnexpectedly();
}

} // namespace norv::tunnel
