#pragma once

#include <QCoroTask>

class QDialog;

// The one way to show a dialog and wait for its answer.
//
// erpAsk opens the dialog window-modally (a dialog with the Qt::Popup flag is shown as a popup instead, so that
// a click outside closes it; so is any dialog opened while a popup is up), waits until it closes, schedules its
// deletion and answers its result code: the dialog's own done() code, or QDialog::Rejected when the dialog went before
// it closed (with its opener). Dialogs that answer more than accepted or rejected do so with their done() code
// (ProductDetailDialog).
//
//   QCoro::connect(erpAskAccepted(new StockAdjustDialog(...)), this, [this](bool adjusted) { ... });
//
// Delete-on-close must stay off (the helpers turn it off): QCoro resumes through a queued call that a dialog
// deleted on close would drop, and the await would never end.
QCoro::Task<int> erpAsk(QDialog *dialog);
QCoro::Task<bool> erpAskAccepted(QDialog *dialog);

// The same without the deletion, for a caller that reads the dialog afterwards: delete it with
// deleteLater() once read.
QCoro::Task<int> erpAwaitDialog(QDialog *dialog);
