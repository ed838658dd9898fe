#pragma once

#include <QString>

namespace norv::tunnel {

// One extension per identifier: an exclusive lock on a file in the runtime
// directory, held for the life of the process and freed by the kernel
// whatever way the process ends.
class InstanceLock {
public:
    explicit InstanceLock(QString path) : m_path(std::move(path)) {}
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // False while another process holds it.
    bool tryLock();

private:
    QString m_path;
    int m_fd = -1;
};

} // namespace norv::tunnel
