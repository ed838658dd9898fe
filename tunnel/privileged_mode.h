#pragma once

namespace norv::tunnel {

// Whether this process runs with privileges its caller lacks: the kernel
// marks such a start (file capabilities, set-user-id) as a secure execution.
// Then nothing the caller controls may choose what runs with them.
bool runsPrivileged();

// Drops every environment variable but the few the extension needs, so that
// none of the caller's (Qt's plug-in paths, PATH, …) steers the libraries
// loaded into a privileged process. Call before anything reads them.
void keepOnlyTrustedEnvironment();

} // namespace norv::tunnel
