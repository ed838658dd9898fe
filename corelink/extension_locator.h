#pragma once

#include <optional>

#include <QString>
#include <QStringList>

namespace corelink {

// Finds the tunnel extension executable: beside the host executable first
// (a build tree or a relocated install), then in the install prefix.
class ExtensionLocator {
public:
    ExtensionLocator();
    explicit ExtensionLocator(QStringList directories);

    static QStringList defaultDirectories();

    const QStringList& directories() const { return m_directories; }
    // The first executable file of that name, or nothing.
    std::optional<QString> find() const;

private:
    QStringList m_directories;
};

} // namespace corelink
