#pragma once

#include <QString>

namespace norv::tunnel {

// One nftables table of ours (family inet), replaced or removed whole, in
// one transaction, through libnftables. The text we hand it is built from
// numbers only.
class NftablesTable {
public:
    explicit NftablesTable(QString name) : m_name(std::move(name)) {}

    // Puts the table with this body (its chains) in place of the old one.
    // Throws std::runtime_error with nftables' message.
    void replace(const QString& body) const;
    // Removes the table if it is there.
    void remove() const;
    // Whether the table is there; false also when nftables cannot be asked.
    bool exists() const;

private:
    QString m_name;
};

} // namespace norv::tunnel
