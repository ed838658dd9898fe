// norvctl: the command-line companion of Norv VPN.
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTextStream>
#include <QTimer>

#include "app_version.h"
#include "cli_command.h"
#include "control/app_control.h"
#include "control_client.h"
#include "dispatcher.h"
#include "l10n/l10n.h"
#include "utils/exception.h"

namespace {

// The separating space is added only when the usage text is non-empty, e.g. "norvctl headers <
// HEADERS-JSON" but "norvctl NAME" for a bare command.
QString usageOf(const cli::CliCommand& command)
{
    return QStringLiteral("norvctl ") + command.name + (command.usage.isEmpty() ? QString() : QStringLiteral(" "))
           + command.usage;
}

// Used when no arguments are given or the first names no registered command. It lists every
// registered command on standard error and returns UsageError.
int usage(QTextStream& err)
{
    err << "usage: norvctl --help | --version\n";
    for (const auto& command : cli::CliRegistry::all())
        err << "       " << usageOf(command) << '\n';
    return cli::UsageError;
}

// The control commands in the language in force, then the diagnostic ones.
int help(QTextStream& out, QTextStream& err)
{
    // The language is loaded first so that both the store damage lines and the help texts below
    // are in the app's chosen language.
    cli::loadLanguage();
    cli::reportStoreDamage(err);
    out << norv::AppControl::helpText() << '\n' << norv::L10n::instance().s().ctlHelpDiagnostics() << '\n';
    for (const auto& command : cli::CliRegistry::all()) {
        // Commands AppControl knows are already described by helpText(), so only the remaining
        // diagnostic commands are listed here.
        if (!norv::AppControl::find(command.name))
            out << "  " << usageOf(command) << "\n      " << command.summary << '\n';
    }
    out << "\n  norvctl --version\n";
    return cli::Success;
}

bool isHelp(const QString& argument)
{
    return argument == QStringLiteral("--help") || argument == QStringLiteral("-h");
}

// norv::Exception and any other std::exception become a "norvctl:" line on standard error with
// NothingFound. Both streams are then flushed and the loop ends with the code, which main()
// returns from exec().
QCoro::Task<void> runCommand(const cli::CliCommand* command, QStringList args, QTextStream* out, QTextStream* err)
{
    int code = cli::UsageError;
    try {
        code = co_await command->run(std::move(args), cli::CliIo{*out, *err});
    } catch (const norv::Exception& e) {
        *err << "norvctl: " << e.message() << '\n';
        code = cli::NothingFound;
    } catch (const std::exception& e) {
        *err << "norvctl: " << e.what() << '\n';
        code = cli::NothingFound;
    }
    out->flush();
    err->flush();
    QCoreApplication::exit(code);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("norv-vpn"));
    // Standard error carries the commands' messages, not the libraries' chatter.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments().mid(1);
    // --version is honoured only as the sole argument; "--version x" falls through to the command
    // lookup and fails as unknown.
    if (args == QStringList{QStringLiteral("--version")}) {
        out << "norvctl " << norv::kAppVersion << '\n';
        return cli::Success;
    }
    // "--help", "-h" and "help" count as help only when they are the only argument.
    if (args.size() == 1 && (isHelp(args.first()) || args.first() == QStringLiteral("help")))
        return help(out, err);
    const cli::CliCommand* command = args.isEmpty() ? nullptr : cli::CliRegistry::find(args.first());
    if (!command)
        return usage(err);
    // The control commands answer --help themselves, in the language in force.
    if (args.size() == 2 && isHelp(args.last()) && !norv::AppControl::find(command->name)) {
        // Only for "NAME --help" or "NAME -h" with nothing else; control commands receive their
        // --help through run() like any other argument.
        out << "usage: " << usageOf(*command) << '\n' << command->summary << '\n';
        return cli::Success;
    }
    // Started from the loop, so that exit() always finds it running.
    QTimer::singleShot(0, &application, [&]() { toolkit::detach(runCommand(command, args.mid(1), &out, &err)); });
    // The lambda captures out, err, args and command by reference; they stay alive because main's
    // frame lasts until exec() returns the code runCommand passed to exit().
    return QCoreApplication::exec();
}
