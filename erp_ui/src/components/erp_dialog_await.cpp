#include "erp_dialog_await.h"

#include <QApplication>
#include <QCoroSignal>
#include <QDialog>
#include <QPointer>

namespace {
// Says once how a dialog ended: its result code, or Rejected when it was destroyed first (a dialog that goes
// with its opener never finishes, and an await of its own signal would never end).
class DialogEnd : public QObject
{
    Q_OBJECT
public:
    explicit DialogEnd(QDialog *dialog)
    {
        connect(dialog, &QDialog::finished, this, &DialogEnd::end);
        connect(dialog, &QObject::destroyed, this, [this] { end(QDialog::Rejected); });
    }

Q_SIGNALS:
    void ended(int code);

private:
    void end(int code)
    {
        if (m_done)
            return;
        m_done = true;
        Q_EMIT ended(code);
    }
    bool m_done = false;
};
} // namespace

QCoro::Task<int> erpAwaitDialog(QDialog *dialog)
{
    if (!dialog)
        co_return QDialog::Rejected;
    DialogEnd end(dialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    // Over a popup (a dialog that a click outside closes) another dialog is a popup too: the popup under it
    // would take its clicks otherwise, and close.
    if (dialog->windowType() != Qt::Popup && QApplication::activePopupWidget())
        dialog->setWindowFlags((dialog->windowFlags() & ~Qt::WindowType_Mask) | Qt::Popup);
    if (dialog->windowType() == Qt::Popup)
        dialog->show();
    else
        dialog->open();
    const auto result = co_await qCoro(&end, &DialogEnd::ended, std::chrono::milliseconds(-1));
    const int code = result ? *result : int(QDialog::Rejected);
    co_return code;
}

QCoro::Task<int> erpAsk(QDialog *dialog)
{
    QPointer<QDialog> guard(dialog);
    const int code = co_await erpAwaitDialog(dialog);
    if (guard)
        guard->deleteLater();
    co_return code;
}

QCoro::Task<bool> erpAskAccepted(QDialog *dialog)
{
    const int code = co_await erpAsk(dialog);
    co_return code == QDialog::Accepted;
}

#include "erp_dialog_await.moc"
