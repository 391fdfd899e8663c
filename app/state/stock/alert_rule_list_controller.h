#pragma once

#include "app/models/stock_alert.h"
#include "app/state/list/paginated_list_controller.h"

#include <QSet>

// The alert rules, server-paged, without filters. Saving and removing a rule answer nothing on success, once the
// list has been read again, else the message to show. A rule whose removal runs is busy until it ends.
class AlertRuleListController : public PaginatedListController<StockAlertRule>
{
    Q_OBJECT
public:
    static constexpr int kPerPage = 20;

    explicit AlertRuleListController(ErpApiClient &api, QObject *parent = nullptr);

    // Over every loaded rule.
    int enabledCount() const;
    int autoReorderCount() const;
    // Whether a loaded rule is about this product.
    bool hasRuleFor(qint64 productId) const;

    // POST "/stock-alert-rules" (a new rule, sent once) or PUT "/stock-alert-rules/<id>". An answer that never came
    // reads the list again and says that the outcome is unknown.
    QCoro::Task<std::optional<QString>> save(StockAlertRuleDraft draft);
    // DELETE "/stock-alert-rules/<id>". A refusal leaves the list as it is.
    QCoro::Task<std::optional<QString>> remove(qint64 id);
    bool isBusy(qint64 id) const { return m_busy.contains(id); }

protected:
    QCoro::Task<ApiResult> fetchPage(int page) override;
    RecordReader recordReader() const override;
    qint64 idOf(const StockAlertRule &item) const override { return item.id; }

private:
    QSet<qint64> m_busy;
};
