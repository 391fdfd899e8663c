/*
 * Lists the stock alert rules and saves or removes single ones. Both writes follow one path: send
 * the request, check that the controller survived the wait, then read the list again so that the
 * rows show the server's state. They differ on failure, since save() also reloads when the outcome
 * is unknown. m_busy holds the ids being removed, and isBusy() reads it.
 */
#include "alert_rule_list_controller.h"

#include "app/state/list/action_outcome.h"

#include <QPointer>

namespace {
const QString kPath = QStringLiteral("/stock-alert-rules");
const QString kReadAgain = QStringLiteral("已刷新预警规则列表");
} // namespace

AlertRuleListController::AlertRuleListController(ErpApiClient &api, QObject *parent)
    : PaginatedListController<StockAlertRule>(api, parent)
{
}

int AlertRuleListController::enabledCount() const
{
    int n = 0;
    for (int i = 0; i < count(); ++i)
        n += at(i).enabled ? 1 : 0;
    return n;
}

int AlertRuleListController::autoReorderCount() const
{
    int n = 0;
    for (int i = 0; i < count(); ++i)
        n += at(i).autoReorder ? 1 : 0;
    return n;
}

// Looks through the loaded pages alone, so false does not prove that the server has no rule for
// the product.
bool AlertRuleListController::hasRuleFor(qint64 productId) const
{
    for (int i = 0; i < count(); ++i)
        if (at(i).productId == productId)
            return true;
    return false;
}

QCoro::Task<ApiResult> AlertRuleListController::fetchPage(int page)
{
    ApiQuery q{{QStringLiteral("page"), QString::number(page)},
               {QStringLiteral("per_page"), QString::number(kPerPage)}};
    return api().get(kPath, q);
}

AlertRuleListController::RecordReader AlertRuleListController::recordReader() const
{
    return erpRecordsOf<StockAlertRule>;
}

QCoro::Task<std::optional<QString>> AlertRuleListController::save(StockAlertRuleDraft draft)
{
    QPointer<AlertRuleListController> self(this);
    ErpApiClient &client = api();
    const QJsonObject body = draft.toJson();
    ApiResult result;
    // The draft's id chooses the request: with id 5 it is a PUT to "/stock-alert-rules/5", without
    // one a POST that creates a rule.
    if (draft.ruleId)
        result = co_await client.put(kPath + QLatin1Char('/') + QString::number(*draft.ruleId), body);
    else
        result = co_await client.post(kPath, body, false);
    // Without a live controller there is no list to reload, but the caller still learns how the
    // save ended.
    if (!self || isDisposed())
        co_return result.ok() ? std::nullopt : std::optional<QString>(result.userMessage());
    // A clear refusal ends here without a reload. An unknown outcome goes on, because the rule may
    // have been saved and the fresh list can show it.
    if (!result.ok() && !result.error->outcomeUnknown())
        co_return result.userMessage();
    co_await refresh();
    // From here on just locals and constants are used, so self needs no second test after the
    // reload.
    if (result.ok())
        co_return std::nullopt;
    co_return outcomeUnknownMessage(*result.error, kReadAgain);
}

QCoro::Task<std::optional<QString>> AlertRuleListController::remove(qint64 id)
{
    QPointer<AlertRuleListController> self(this);
    // A second removal of the same id ends here without a request; other ids may be removed at the
    // same time.
    if (m_busy.contains(id))
        co_return QStringLiteral("这条规则正在删除，请稍候");
    m_busy.insert(id);
    notify();
    ErpApiClient &client = api();
    const ApiResult result = co_await client.del(kPath + QLatin1Char('/') + QString::number(id));
    if (!self || isDisposed())
        co_return result.ok() ? std::nullopt : std::optional<QString>(result.userMessage());
    if (!result.ok()) {
        // Freed before notify(), so that listeners already find the row idle.
        m_busy.remove(id);
        notify();
        co_return result.userMessage();
    }
    co_await refresh();
    // The id stays busy through the reload, while the removed row may still be listed. The
    // controller can go away during that wait as well, hence the new test before m_busy is
    // touched.
    if (self)
        m_busy.remove(id);
    co_return std::nullopt;
}
