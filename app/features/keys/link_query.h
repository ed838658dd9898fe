#pragma once

#include <optional>
#include <span>

#include <QString>
#include <QStringView>
#include <QVarLengthArray>

namespace norv {

// The name/value pairs of a share link's query, in the order given. A
// handful per link, so a list beats a hash. Names and values are views: of
// the query they were read from, which must outlive them, or of texts kept
// here, so that a link costs few copies.
class LinkQuery {
public:
    struct Pair {
        QStringView name;
        QStringView value;
        qsizetype position; // in the order given
    };

    LinkQuery() = default;
    // The "&"-separated pairs of `query`, form-decoded ("+" is a blank).
    explicit LinkQuery(QStringView query) { addQuery(query); }

    // Keeps `text` as long as the pairs live; a view of it.
    QStringView keep(QString text)
    {
        m_kept.append(std::move(text));
        return m_kept.back();
    }
    void add(QStringView name, QStringView value) { m_items.append({name, value, m_items.size()}); }
    // `name` must outlive the pairs (a literal).
    void insert(QStringView name, QString value) { add(name, keep(std::move(value))); }
    void addQuery(QStringView query);

    // The last value given for `name`.
    std::optional<QStringView> find(QStringView name) const;
    bool contains(QStringView name) const { return find(name).has_value(); }
    QStringView value(QStringView name, QStringView fallback = {}) const { return find(name).value_or(fallback); }

    // Puts the names in UTF-16 code-unit order, the values of one name in
    // the order given.
    void sortByName();
    std::span<const Pair> pairs() const { return {m_items.constData(), size_t(m_items.size())}; }

private:
    QVarLengthArray<Pair, 16> m_items;
    QVarLengthArray<QString, 4> m_kept;
};

} // namespace norv
