#pragma once

#include "app/state/list/paginated_list_controller.h"

#include <optional>

// A paged list of records T narrowed by a search keyword and an on/off status (the staff accounts, the points
// shop): the keyword kept trimmed, another one read after the typing pause, another status read at once.
template <typename T> class KeywordStatusList : public PaginatedListController<T>
{
public:
    using PaginatedListController<T>::PaginatedListController;

    QString keyword() const { return m_keyword; }
    // none: every record; true: the enabled ones; false: the disabled ones.
    std::optional<bool> status() const { return m_status; }
    bool hasFilter() const { return !m_keyword.isEmpty() || m_status.has_value(); }

    // The trimmed text; another one refreshes after the pause.
    void search(const QString &text)
    {
        const QString k = text.trimmed();
        if (k == m_keyword)
            return;
        m_keyword = k;
        this->scheduleRefresh();
    }
    // Another value refreshes at once.
    void setStatus(std::optional<bool> status)
    {
        if (status == m_status)
            return;
        m_status = status;
        this->refresh();
    }
    QCoro::Task<void> clearFilters()
    {
        m_keyword.clear();
        m_status.reset();
        return this->refresh();
    }

protected:
    // How a list asks for every status: by leaving "status" out, or as "all".
    enum class EveryStatus { omitted, all };
    // "page", "per_page", "search" when a keyword is set and "status" "1" / "0".
    ApiQuery filterQuery(int page, int perPage, EveryStatus every) const
    {
        ApiQuery q{{QStringLiteral("page"), QString::number(page)},
                   {QStringLiteral("per_page"), QString::number(perPage)}};
        if (!m_keyword.isEmpty())
            q.insert(QStringLiteral("search"), m_keyword);
        if (m_status)
            q.insert(QStringLiteral("status"), *m_status ? QStringLiteral("1") : QStringLiteral("0"));
        else if (every == EveryStatus::all)
            q.insert(QStringLiteral("status"), QStringLiteral("all"));
        return q;
    }

private:
    QString m_keyword;
    std::optional<bool> m_status;
};
