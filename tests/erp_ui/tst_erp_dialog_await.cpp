/*
 * Closes one dialog under erpAwaitDialog for three data rows and checks that the awaited number
 * matches accept or reject and that the dialog object still exists afterwards.
 */
#include "erp_ui/components/erp_dialog_await.h"

#include "erp_test_await.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QtTest>

class TestErpDialogAwait : public QObject
{
    Q_OBJECT
private slots:
    void answersTheResultAndKeepsTheDialog_data();
    void answersTheResultAndKeepsTheDialog();
};

void TestErpDialogAwait::answersTheResultAndKeepsTheDialog_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("deleteOnClose");
    QTest::newRow("accepted") << true << false;
    QTest::newRow("rejected") << false << false;
    // A caller that asked for delete-on-close would never be resumed; the helper keeps the dialog.
    QTest::newRow("delete on close asked") << true << true;
}

void TestErpDialogAwait::answersTheResultAndKeepsTheDialog()
{
    QFETCH(bool, accept);
    QFETCH(bool, deleteOnClose);
    auto *dialog = new QDialog;
    // The third row sets the attribute to true here, so the guard check below fails if closing
    // still deletes the dialog.
    dialog->setAttribute(Qt::WA_DeleteOnClose, deleteOnClose);
    QPointer<QDialog> guard(dialog);
    // The close is queued before the wait, since nothing after ERP_AWAIT runs until the dialog has
    // answered.
    QTimer::singleShot(50, dialog, [dialog, accept] { accept ? dialog->accept() : dialog->reject(); });
    const int result = ERP_AWAIT(erpAwaitDialog(dialog));
    QCOMPARE(result, accept ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QVERIFY(guard); // still there to be read
    delete dialog;
}

QTEST_MAIN(TestErpDialogAwait)
#include "tst_erp_dialog_await.moc"
