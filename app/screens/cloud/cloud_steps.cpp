/*
 * Runs one card action through cloudCardStep and turns the answer into a toast and a form outcome.
 * An answer without a message is a success; an unknown outcome shows its message but also counts
 * as saved; any other message goes back to the caller as an error. sendAndSay wraps send and shows
 * that error itself.
 */
#include "cloud_steps.h"

#include "app/state/cloud/cloud_page_controllers.h"
#include "erp_ui/components/erp_toast.h"

#include <QPointer>
#include <QWidget>

namespace cloud_steps {

QCoro::Task<FormOutcome> send(RowActionGuard &guard, ErpApiClient &api, QWidget *page, qint64 id, QString path,
                              QJsonObject body, QString done, QString busy, QString readAgain)
{
    // The page may be gone when the answer arrives; then nothing is shown.
    QPointer<QWidget> self(page);
    const RowActionGuard::Answer answer =
        co_await cloudCardStep(guard, api, id, std::move(path), std::move(body), std::move(busy), std::move(readAgain));
    if (!self)
        co_return FormOutcome::stay();
    if (!answer.message) {
        ErpToast::snack(page, done);
        co_return FormOutcome::saved();
    }
    if (answer.outcomeUnknown) {
        ErpToast::snack(page, *answer.message);
        co_return FormOutcome::saved();
    }
    co_return FormSubmitError{*answer.message};
}

QCoro::Task<void> sendAndSay(RowActionGuard &guard, ErpApiClient &api, QWidget *page, qint64 id, QString path,
                             QJsonObject body, QString done, QString busy, QString readAgain)
{
    QPointer<QWidget> self(page);
    const FormOutcome outcome = co_await send(guard, api, page, id, path, body, done, busy, readAgain);
    // For saved, send has already shown its toast, and stay means the page was gone, so only a
    // refusal is left to say.
    if (self && outcome.kind() != FormOutcome::Kind::saved && outcome.kind() != FormOutcome::Kind::stay)
        ErpToast::snack(page, outcome.message());
}

} // namespace cloud_steps
