#pragma once

#include "app/models/h5_order.h"
#include "app/state/list/paginated_list_controller.h"

// The online-shop orders page's list: server-paged orders narrowed by a status code and a keyword, and the
// pending orders among the rows loaded so far.
class H5OrderListController : public PaginatedListController<H5OrderRow>
{
    Q_OBJECT
public:
    static constexpr int kPerPage = 20;

    explicit H5OrderListController(ErpApiClient &api, QObject *parent = nullptr);

    // "": every state.
    QString status() const { return m_status; }
    QString keyword() const { return m_keyword; }
    bool hasFilter() const { return !m_status.isEmpty() || !m_keyword.trimmed().isEmpty(); }

    // page, per_page, then status and the trimmed keyword when set.
    ApiQuery queryOf(int page) const;

    // Another code reloads at once; the same one does nothing.
    void setStatus(const QString &code);
    // Another text (as typed) reloads after the debounce; the same one does nothing.
    void setKeyword(const QString &text);
    // Only with a filter set: none of them, and a reload.
    void clearFilters();

    // The pending orders of every page loaded so far.
    int pendingOnPage() const;

protected:
    QCoro::Task<ApiResult> fetchPage(int page) override;
    QList<H5OrderRow> parseItem(const QJsonObject &body) const override;
    qint64 idOf(const H5OrderRow &item) const override { return item.id; }

private:
    QString m_status;
    QString m_keyword;
};
