// norvctl import, list, refresh, ping, select, connect, disconnect, status:
// control of the client, carried out by the running app or on its store.
#include "cli_command.h"
#include "control/app_control.h"
#include "control_client.h"

namespace {

const bool registered = [] {
    for (const norv::ControlCommand& command : norv::AppControl::commands()) {
        const QString name = command.name;
        cli::CliRegistry::add({name,
                               command.arguments + QStringLiteral(" [--json]"),
                               [name](QStringList args, cli::CliIo io) {
                                   args.prepend(name);
                                   return cli::runControlCommand(std::move(args), io);
                               },
                               {}});
    }
    return true;
}();

} // namespace
