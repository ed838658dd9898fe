#pragma once

#include <chrono>
#include <optional>

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include "core_log.h"

namespace norv::tunnel {

// Runs the proxy core as a child: `<program> run -c <config file>`, in a
// process group of its own, so that stopping it ends whatever it started
// (a wrapper script and the real core). Its output, and what it appends to
// its own error log file, go to the log.
class CoreProcess : public QObject {
    Q_OBJECT
public:
    explicit CoreProcess(CoreLog& log, QObject* parent = nullptr);
    ~CoreProcess() override;

    // Throws std::runtime_error when the program cannot be started. A
    // running core is not stopped first: call stop(). `sharedDescriptor`,
    // when not -1, stays open in the core (the TUN device).
    QCoro::Task<void> start(QString program, QString configFile, std::optional<QString> errorLogFile,
                            QProcessEnvironment environment, int sharedDescriptor = -1);
    // SIGTERM, then SIGKILL after the grace period; answers once it is gone.
    QCoro::Task<void> stop(std::chrono::milliseconds grace = std::chrono::seconds(5));

    bool isRunning() const;
    // The core's process group while it runs, else 0.
    qint64 processGroup() const;
    // The failure text of the current or last run (coreFailureText of what
    // it wrote), or a note of its exit code.
    QString failureText() const;

Q_SIGNALS:
    // The core ended without being asked to.
    void exitedUnexpectedly();

private:
    void readOutput();
    void readErrorLog();
    void onFinished(int exitCode, QProcess::ExitStatus status);
    void appendLines(const QStringList& lines);
    void signalGroup(int signal) const;

    CoreLog& m_log;
    QPointer<QProcess> m_process;
    bool m_stopping = false;
    bool m_crashed = false;
    qint64 m_group = 0;
    quint64 m_runMark = 0;
    std::optional<int> m_exitCode; // once it exited normally
    LineSplitter m_output;
    LineSplitter m_errorLog;
    std::optional<QString> m_errorLogFile;
    qint64 m_errorLogOffset = 0;
    QTimer m_errorLogPoll;
};

} // namespace norv::tunnel
