#pragma once

#include <QtGlobal>

namespace norv::tunnel {

// Whether a process runs: it exists and is not a zombie left for a parent
// that never reaps it.
bool isProcessRunning(qint64 pid);

} // namespace norv::tunnel
