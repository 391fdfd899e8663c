#pragma once

#include "app/state/list/paginated_list_controller.h"

#include <QJsonObject>

#include <optional>

// The shop's devices as the server sends them, page by page, narrowed by a search text. The records are kept as
// sent (the page and its editor read their fields); an answer's list is read at its top ("items") or in any
// envelope the client reads lists from, and its figures leniently: no "total" counts the records held, no
// "last_page" is one page.
class EquipmentListController : public PaginatedListController<QJsonObject>
{
    Q_OBJECT
public:
    static constexpr int kPerPage = 20;

    explicit EquipmentListController(ErpApiClient &api, QObject *parent = nullptr);

    // Sent trimmed with the next refresh, and only when something is left.
    QString search() const { return m_search; }
    void setSearch(const QString &text) { m_search = text; }

    // The writes of the page and its editor, each sent once; the page reads the list again itself, with the search
    // its field holds then. id is data: it goes into the path escaped. A new device has no id.
    QCoro::Task<ApiResult> save(std::optional<QString> id, QJsonObject body);
    QCoro::Task<ApiResult> remove(QString id);

protected:
    QCoro::Task<ApiResult> fetchPage(int page) override;
    QList<QJsonObject> parseItem(const QJsonObject &body) const override;
    // The record's whole text: the same device sent twice across pages is held once.
    qint64 idOf(const QJsonObject &item) const override;
    ApiPagination parsePagination(const QJsonObject &body) const override;

private:
    QString m_search;
};
