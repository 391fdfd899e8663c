#pragma once

#include <QCoroTask>

class QDialog;

// Opens a dialog window-modally and answers its result code once it closes. The dialog is not deleted on
// close (QCoro resumes through a queued call that a deleted dialog would drop, and the caller reads the
// dialog's answer afterwards): delete it with deleteLater() after reading.
QCoro::Task<int> erpAwaitDialog(QDialog *dialog);
