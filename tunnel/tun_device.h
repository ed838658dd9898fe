#pragma once

#include <QString>

namespace norv::tunnel {

// A TUN device of ours (IFF_TUN | IFF_NO_PI), alive while the descriptor is
// open: across core restarts, since the extension keeps it.
class TunDevice {
public:
    TunDevice() = default;
    ~TunDevice();
    TunDevice(const TunDevice&) = delete;
    TunDevice& operator=(const TunDevice&) = delete;

    // Creates the device under the first free name of the pattern. Throws
    // std::runtime_error with the reason.
    void open(const char* namePattern, const QString& device = QStringLiteral("/dev/net/tun"));
    void close();

    bool isOpen() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }
    const QString& name() const { return m_name; }
    int index() const { return m_index; }

private:
    int m_fd = -1;
    QString m_name;
    int m_index = 0;
};

} // namespace norv::tunnel
