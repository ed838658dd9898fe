#pragma once

#include <functional>
#include <vector>

#include <QCoro/QCoroTask>
#include <QStringList>

namespace toolkit {

struct LicenseEntry {
    QStringList packages;
    QString text;
};

// Collectors run only when somebody asks for the licences.
using LicenseCollector = std::function<QCoro::Task<std::vector<LicenseEntry>>()>;

class LicenseRegistry {
public:
    static LicenseRegistry& instance();

    void addLicense(LicenseCollector collector);
    // Runs every collector in registration order and gathers their entries.
    QCoro::Task<std::vector<LicenseEntry>> collect() const;

private:
    std::vector<LicenseCollector> m_collectors;
};

} // namespace toolkit
