/*
 * Keeps one process-wide list of norvctl commands, filled as each command file registers itself
 * during static initialization and kept sorted by name for help and lookup. Also reads all of
 * standard input under a size cap, for commands that take JSON or keys there.
 */
#include "cli_command.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

#include "features/keys/key_resolver.h"
#include "l10n/l10n.h"
#include "utils/exception.h"

namespace cli {
namespace {
// A function-local static exists before any registration from another file's static initializer
// uses it, whatever order those files are initialized in.
std::vector<CliCommand>& commands()
{
    static std::vector<CliCommand> list;
    return list;
}
} // namespace

QString readStandardInput()
{
    // As much as a subscription may hold: /dev/zero must not fill the memory.
    const qint64 limit = norv::KeyResolver::Limits{}.bodyBytes;
    QByteArray text;
    char buffer[64 * 1024];
    // The loop runs while the text is at most the limit, so it reads at most one buffer past it,
    // and stops at end of input or on an error.
    while (text.size() <= limit) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(buffer, qsizetype(got));
    }
    // One byte over the limit throws. The message gives the limit in MiB, from integer division.
    if (text.size() > limit)
        throw norv::Exception(norv::L10n::instance().s().ctlInputTooLarge(limit / (1024 * 1024)));
    return QString::fromUtf8(text);
}

bool CliRegistry::add(CliCommand command)
{
    commands().push_back(std::move(command));
    // Sorting after every add keeps all() in name order at any time.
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
