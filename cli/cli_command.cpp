#include "cli_command.h"

#include <algorithm>

#include <QFile>

namespace cli {
namespace {
std::vector<CliCommand>& commands()
{
    static std::vector<CliCommand> list;
    return list;
}
} // namespace

QString readStandardInput()
{
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(input.readAll());
}

bool CliRegistry::add(CliCommand command)
{
    commands().push_back(std::move(command));
    std::sort(commands().begin(), commands().end(),
              [](const CliCommand& a, const CliCommand& b) { return a.name < b.name; });
    return true;
}

const std::vector<CliCommand>& CliRegistry::all()
{
    return commands();
}

const CliCommand* CliRegistry::find(const QString& name)
{
    for (const auto& command : commands())
        if (command.name == name)
            return &command;
    return nullptr;
}

} // namespace cli
