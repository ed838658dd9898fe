/*
 * Keeps a process-wide list of licence collectors. On request it awaits each one in turn and
 * appends its entries to a single result.
 */
#include "license_registry.h"

namespace toolkit {

LicenseRegistry& LicenseRegistry::instance()
{
    static LicenseRegistry registry;
    return registry;
}

void LicenseRegistry::addLicense(LicenseCollector collector)
{
    m_collectors.push_back(std::move(collector));
}

QCoro::Task<std::vector<LicenseEntry>> LicenseRegistry::collect() const
{
    std::vector<LicenseEntry> all;
    // A copy, so collectors added while one is being awaited do not disturb this loop.
    const auto collectors = m_collectors;
    for (const auto& collector : collectors) {
        auto entries = co_await collector();
        all.insert(all.end(), entries.begin(), entries.end());
    }
    co_return all;
}

} // namespace toolkit
