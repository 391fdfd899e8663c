#include "erp_dialog_await.h"

#include <QCoroSignal>
#include <QDialog>
#include <QPointer>

QCoro::Task<int> erpAwaitDialog(QDialog *dialog)
{
    if (!dialog)
        co_return QDialog::Rejected;
    QPointer<QDialog> guard(dialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->open();
    const auto result = co_await qCoro(dialog, &QDialog::finished, std::chrono::milliseconds(-1));
    if (!guard || !result)
        co_return QDialog::Rejected;
    const int code = *result;
    co_return code;
}
