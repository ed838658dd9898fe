// norvctl: the command-line companion of Norv VPN.
#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

#include "cli_command.h"
#include "dispatcher.h"
#include "main.h"

namespace {

int usage(QTextStream& err)
{
    err << "usage: norvctl --version\n";
    for (const auto& command : cli::CliRegistry::all())
        err << "       norvctl " << command.name << (command.usage.isEmpty() ? "" : " ") << command.usage << '\n';
    return cli::UsageError;
}

QCoro::Task<void> runCommand(const cli::CliCommand* command, QStringList args, QTextStream* out, QTextStream* err)
{
    int code = cli::UsageError;
    try {
        code = co_await command->run(std::move(args), cli::CliIo{*out, *err});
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
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args == QStringList{QStringLiteral("--version")}) {
        out << "norvctl " << norv::kAppVersion << '\n';
        return cli::Success;
    }
    const cli::CliCommand* command = args.isEmpty() ? nullptr : cli::CliRegistry::find(args.first());
    if (!command)
        return usage(err);
    // Started from the loop, so that exit() always finds it running.
    QTimer::singleShot(0, &application, [&]() { toolkit::detach(runCommand(command, args.mid(1), &out, &err)); });
    return QCoreApplication::exec();
}
