/*
 * Each call makes its own libnftables context, captures its output and errors in buffers and runs
 * the command text as one batch, so a table is replaced or removed in a single transaction.
 */
#include "nftables_table.h"

#include <stdexcept>

#include <nftables/libnftables.h>

namespace norv::tunnel {
namespace {

// Runs commands; the error text, or empty on success.
QString run(const QString& commands)
{
    nft_ctx* context = nft_ctx_new(NFT_CTX_DEFAULT);
    if (!context)
        return QStringLiteral("nftables is not available");
    nft_ctx_buffer_output(context);
    nft_ctx_buffer_error(context);
    const int result = nft_run_cmd_from_buffer(context, commands.toUtf8().constData());
    const QString error = result == 0 ? QString() : QString::fromUtf8(nft_ctx_get_error_buffer(context)).trimmed();
    nft_ctx_free(context);
    // A failure with an empty error buffer still yields non-empty text, because callers treat
    // empty as success.
    return result == 0 ? QString() : (error.isEmpty() ? QStringLiteral("nftables refused the rules") : error);
}

} // namespace

void NftablesTable::replace(const QString& body) const
{
    // Creating it first makes the delete valid when it did not exist yet.
    const QString commands
        = QStringLiteral("add table inet %1\ndelete table inet %1\ntable inet %1 {\n%2\n}\n").arg(m_name, body);
    if (const QString error = run(commands); !error.isEmpty())
        throw std::runtime_error(
            QStringLiteral("Cannot set the firewall table %1: %2").arg(m_name, error).toStdString());
}

void NftablesTable::remove() const
{
    run(QStringLiteral("add table inet %1\ndelete table inet %1\n").arg(m_name));
}

bool NftablesTable::exists() const
{
    // Listing succeeds only when the table exists; any error, such as a missing context, counts as
    // absent.
    return run(QStringLiteral("list table inet %1\n").arg(m_name)).isEmpty();
}

} // namespace norv::tunnel
