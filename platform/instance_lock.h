#pragma once

#include <QString>

namespace norv::tunnel {

// One process of a kind (an extension per identifier, the app and its
// command-line tool): an exclusive lock on a file in the runtime directory,
// held for the life of the object and freed by the kernel whatever way the
// process ends. The file is not inherited by child processes.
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
