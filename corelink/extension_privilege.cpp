/*
 * Decides whether the extension may create network interfaces: an effective uid of 0 is enough,
 * and otherwise the file's security.capability extended attribute must mark CAP_NET_ADMIN as
 * permitted. Both checks are function members that the constructor points at geteuid and at the
 * attribute reader.
 */
#include "extension_privilege.h"

#include <linux/capability.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QFile>
#include <QtEndian>

namespace corelink {

ExtensionPrivilege::ExtensionPrivilege()
    : effectiveUid([] { return ::geteuid(); }), hasNetAdminCapability(fileHasNetAdminCapability)
{
}

bool ExtensionPrivilege::isGranted(const QString& executable) const
{
    return effectiveUid() == 0 || hasNetAdminCapability(executable);
}

bool fileHasNetAdminCapability(const QString& path)
{
    // 64 bytes exceeds the size of every capability revision; a failed read, including a missing
    // attribute, gives false.
    QByteArray attribute(64, Qt::Uninitialized);
    const ssize_t length = ::getxattr(QFile::encodeName(path).constData(), "security.capability", attribute.data(),
                                      static_cast<size_t>(attribute.size()));
    if (length <= 0)
        return false;
    attribute.truncate(length);
    return capabilityIsPermitted(attribute, CAP_NET_ADMIN);
}

bool capabilityIsPermitted(const QByteArray& attribute, int capability)
{
    // Layout: little-endian magic_etc, then per 32-bit word of capabilities a
    // (permitted, inheritable) pair; revision 3 adds a root uid at the end.
    if (attribute.size() < 4 || capability < 0)
        return false;
    // Only the revision bits of the magic choose the layout; flag bits such as the effective flag
    // are masked off.
    const quint32 magic = qFromLittleEndian<quint32>(attribute.constData()) & VFS_CAP_REVISION_MASK;
    int words = 0;
    qsizetype expected = 0;
    if (magic == VFS_CAP_REVISION_1) {
        words = VFS_CAP_U32_1;
        expected = XATTR_CAPS_SZ_1;
    } else if (magic == VFS_CAP_REVISION_2) {
        words = VFS_CAP_U32_2;
        expected = XATTR_CAPS_SZ_2;
    } else if (magic == VFS_CAP_REVISION_3) {
        words = VFS_CAP_U32_3;
        expected = XATTR_CAPS_SZ_3;
    } else {
        return false;
    }
    // CAP_NET_ADMIN is 12, which means word 0, bit 12; permitted words sit at offsets 4, 12 and
    // 20, because each pair takes 8 bytes.
    const int word = capability / 32;
    // An attribute shorter than its revision's size, or a capability beyond its words, counts as
    // not permitted.
    if (attribute.size() < expected || word >= words)
        return false;
    const quint32 permitted = qFromLittleEndian<quint32>(attribute.constData() + 4 + word * 8);
    return (permitted >> (capability % 32)) & 1U;
}

} // namespace corelink
