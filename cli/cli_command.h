#pragma once

#include <functional>
#include <vector>

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QTextStream>

namespace cli {

// Exit codes shared by every command.
enum ExitCode { Success = 0, NothingFound = 1, UsageError = 2 };

struct CliIo {
    QTextStream& out;
    QTextStream& err;
};

// One `norvctl` command. Each lives in its own file under cli/commands/ and
// registers itself with NORV_CLI_COMMAND.
struct CliCommand {
    QString name;
    QString usage; // the arguments, for the help text
    std::function<QCoro::Task<int>(QStringList args, CliIo io)> run;
    QString summary; // one line for the help text
};

// Everything on standard input, read as UTF-8. More than a subscription may
// hold throws an Exception that says so.
QString readStandardInput();

class CliRegistry {
public:
    static bool add(CliCommand command);
    static const std::vector<CliCommand>& all();
    static const CliCommand* find(const QString& name);
};

} // namespace cli

#define NORV_CLI_CONCAT_INNER(a, b) a##b
#define NORV_CLI_CONCAT(a, b) NORV_CLI_CONCAT_INNER(a, b)
#define NORV_CLI_COMMAND(...)                                                                                          \
    static const bool NORV_CLI_CONCAT(norvCliRegistered, __LINE__) = ::cli::CliRegistry::add(                          \
        ::cli::CliCommand __VA_ARGS__)
