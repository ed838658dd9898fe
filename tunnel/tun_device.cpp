/*
 * Opens the TUN clone device and asks the kernel to create a TUN interface without packet
 * information under a name pattern. It keeps the descriptor, the name the kernel chose and the
 * interface index; close resets all three, and a failed open throws with the system's reason.
 */
#include "tun_device.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QFile>

namespace norv::tunnel {

TunDevice::~TunDevice()
{
    close();
}

void TunDevice::open(const char* namePattern, const QString& device)
{
    // Opening again first closes any device already held.
    close();
    // O_CLOEXEC keeps the descriptor out of programs this process executes unless it is passed on
    // explicitly.
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error(QStringLiteral("The TUN device %1 cannot be opened: %2")
                                     .arg(device, QString::fromLocal8Bit(std::strerror(errno)))
                                     .toStdString());
    ifreq request{};
    request.ifr_flags = IFF_TUN | IFF_NO_PI;
    // The request is zeroed and at most IFNAMSIZ - 1 bytes are copied, so the name stays
    // terminated; the kernel writes the chosen name back.
    std::strncpy(request.ifr_name, namePattern, IFNAMSIZ - 1);
    if (::ioctl(fd, TUNSETIFF, &request) != 0) {
        // errno is saved before close() can change it.
        const int error = errno;
        ::close(fd);
        throw std::runtime_error(QStringLiteral("The tunnel's network device cannot be created: %1")
                                     .arg(QString::fromLocal8Bit(std::strerror(error)))
                                     .toStdString());
    }
    m_fd = fd;
    m_name = QString::fromLatin1(request.ifr_name);
    // if_nametoindex returns 0 when the name is unknown, which leaves the index at 0.
    m_index = static_cast<int>(::if_nametoindex(request.ifr_name));
}

void TunDevice::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_name.clear();
    m_index = 0;
}

} // namespace norv::tunnel
