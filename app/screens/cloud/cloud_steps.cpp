#include "cloud_steps.h"

#include "app/state/row_action_guard.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_ui/components/erp_toast.h"

#include <QPointer>
#include <QWidget>

namespace cloud_steps {

QCoro::Task<FormOutcome> send(RowActionGuard &guard, ErpApiClient &api, QWidget *page, qint64 id, QString path,
                              QJsonObject body, QString done, QString busy, QString readAgain)
{
    QPointer<QWidget> self(page);
    ApiResult answer;
    const auto request = [&api, path, body, &answer]() -> QCoro::Task<ApiResult> {
        answer = co_await api.post(path, body);
        co_return answer;
    };
    const std::optional<QString> refused = co_await guard.run(id, request, busy, readAgain);
    if (!self)
        co_return FormOutcome::stay();
    if (!refused) {
        ErpToast::snack(page, done);
        co_return FormOutcome::saved();
    }
    if (answer.error && answer.error->outcomeUnknown()) {
        ErpToast::snack(page, *refused);
        co_return FormOutcome::saved();
    }
    co_return FormSubmitError{*refused};
}

QCoro::Task<void> sendAndSay(RowActionGuard &guard, ErpApiClient &api, QWidget *page, qint64 id, QString path,
                             QJsonObject body, QString done, QString busy, QString readAgain)
{
    QPointer<QWidget> self(page);
    const FormOutcome outcome = co_await send(guard, api, page, id, path, body, done, busy, readAgain);
    if (self && outcome.kind() != FormOutcome::Kind::saved && outcome.kind() != FormOutcome::Kind::stay)
        ErpToast::snack(page, outcome.message());
}

} // namespace cloud_steps
