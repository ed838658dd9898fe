#include "privileged_mode.h"

#include <cstdlib>
#include <map>
#include <string>

#include <sys/auxv.h>

namespace norv::tunnel {

bool runsPrivileged()
{
    return ::getauxval(AT_SECURE) != 0;
}

void keepOnlyTrustedEnvironment()
{
    // Only where the user's own files live and what the output looks like:
    // these change nothing that runs.
    std::map<std::string, std::string> kept;
    for (const char* name : {"XDG_RUNTIME_DIR", "NORV_TUNNEL_IDENTIFIER", "HOME", "USER", "LANG", "LC_ALL"})
        if (const char* value = std::getenv(name))
            kept[name] = value;
    ::clearenv();
    for (const auto& [name, value] : kept)
        ::setenv(name.c_str(), value.c_str(), 1);
    ::setenv("PATH", "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin", 1);
}

} // namespace norv::tunnel
