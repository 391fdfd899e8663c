#pragma once

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <utility>

// The query of a request: keys with text values, sent in the order they were first given (servers and their
// logs read them in that order). A key given again replaces its value in place. Two queries are equal when
// they hold the same keys and values, whatever the order; keys() tells the order.
class ApiQuery
{
public:
    using Item = std::pair<QString, QString>;

    class const_iterator
    {
    public:
        explicit const_iterator(QList<Item>::const_iterator it) : m_it(it) {}
        const QString &key() const { return m_it->first; }
        const QString &value() const { return m_it->second; }
        const Item &operator*() const { return *m_it; }
        const Item *operator->() const { return &*m_it; }
        const_iterator &operator++()
        {
            ++m_it;
            return *this;
        }
        bool operator==(const const_iterator &other) const { return m_it == other.m_it; }
        bool operator!=(const const_iterator &other) const { return m_it != other.m_it; }

    private:
        QList<Item>::const_iterator m_it;
    };

    ApiQuery() = default;
    ApiQuery(std::initializer_list<Item> items)
    {
        for (const Item &item : items)
            insert(item.first, item.second);
    }

    void insert(const QString &key, const QString &value)
    {
        for (Item &item : m_items)
            if (item.first == key) {
                item.second = value;
                return;
            }
        m_items.append({key, value});
    }
    QString value(const QString &key, const QString &fallback = QString()) const
    {
        for (const Item &item : m_items)
            if (item.first == key)
                return item.second;
        return fallback;
    }
    bool contains(const QString &key) const
    {
        for (const Item &item : m_items)
            if (item.first == key)
                return true;
        return false;
    }
    qsizetype remove(const QString &key)
    {
        return m_items.removeIf([&key](const Item &item) { return item.first == key; });
    }
    bool isEmpty() const { return m_items.isEmpty(); }
    qsizetype size() const { return m_items.size(); }
    QStringList keys() const
    {
        QStringList out;
        for (const Item &item : m_items)
            out << item.first;
        return out;
    }
    const QList<Item> &items() const { return m_items; }

    const_iterator begin() const { return const_iterator(m_items.cbegin()); }
    const_iterator end() const { return const_iterator(m_items.cend()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    friend bool operator==(const ApiQuery &a, const ApiQuery &b)
    {
        if (a.size() != b.size())
            return false;
        for (const Item &item : a.m_items)
            if (!b.contains(item.first) || b.value(item.first) != item.second)
                return false;
        return true;
    }
    friend bool operator!=(const ApiQuery &a, const ApiQuery &b) { return !(a == b); }
    // Against a decoded query (a server's view of it, in tests): the same keys and values.
    friend bool operator==(const QMap<QString, QString> &map, const ApiQuery &q)
    {
        if (map.size() != q.size())
            return false;
        for (const Item &item : q.m_items)
            if (map.value(item.first, QString()) != item.second || !map.contains(item.first))
                return false;
        return true;
    }
    friend bool operator==(const ApiQuery &q, const QMap<QString, QString> &map) { return map == q; }

private:
    QList<Item> m_items;
};

Q_DECLARE_METATYPE(ApiQuery)
