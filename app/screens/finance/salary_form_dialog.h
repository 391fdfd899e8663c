#pragma once

#include "app/models/salary.h"
#include "erp_ui/components/erp_dialog_frame.h"

#include <QDate>
#include <QJsonObject>
#include <QPointer>

#include <optional>

class ErpApiClient;
class ErpField;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SalaryListController;
class StoreOptionController;

// "新增工资条": the store (its list read when the form opens; a failure is said with "重试"), the employee, the
// month, the basic pay, subsidy and deduction with the payable total following the typing, and the payment
// method. It checks every field, sends the record through the list's controller and closes once the server has
// taken it; a refusal stays inside with everything typed. The total is shown, never sent.
class SalaryFormDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    SalaryFormDialog(ErpApiClient &api, SalaryListController *controller, QWidget *parent = nullptr,
                     QDate today = QDate::currentDate());

    QComboBox *storeBox() const { return m_store; }
    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *departmentEdit() const { return m_department; }
    QLineEdit *periodEdit() const { return m_period; }
    QLineEdit *basicEdit() const { return m_basic; }
    QLineEdit *subsidyEdit() const { return m_subsidy; }
    QLineEdit *deductionEdit() const { return m_deduction; }
    QComboBox *methodBox() const { return m_method; }
    QLabel *totalLabel() const { return m_total; }
    QLabel *warningLabel() const { return m_warning; }
    QLabel *storeErrorLabel() const { return m_storeError; }
    QPushButton *storeRetryButton() const { return m_storeRetry; }
    ErpField *field(const QString &label) const;

    bool storesLoading() const;
    std::optional<qint64> chosenStore() const;
    QString period() const { return m_periodText; }
    void setPeriod(const QString &period);
    // The month opened and the eleven before it, newest first.
    QStringList periodChoices() const { return salary::periodsBack(m_today); }
    // The fields' text read as a number; 0 when empty or unreadable.
    static double numberOf(const QString &text);
    // "补贴" and "扣款": none when accepted, else the refusal.
    static std::optional<QString> amountCheck(const QString &text);
    double amount() const;
    // Runs every check, shows each refusal under its field, and answers the body when all pass.
    std::optional<QJsonObject> body();

    QCoro::Task<void> loadStores();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void syncTotal();
    void syncStores();
    void pickPeriod();
    QCoro::Task<void> submit();
    QCoro::Task<FormOutcome> send(QJsonObject body);

    StoreOptionController *m_stores;
    QPointer<SalaryListController> m_controller;
    QDate m_today;
    QString m_periodText;
    QList<ErpField *> m_fields;
    QComboBox *m_store = nullptr;
    QLabel *m_storeError = nullptr;
    QPushButton *m_storeRetry = nullptr;
    QWidget *m_storeFailure = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_department = nullptr;
    QLineEdit *m_period = nullptr;
    QLineEdit *m_basic = nullptr;
    QLineEdit *m_subsidy = nullptr;
    QLineEdit *m_deduction = nullptr;
    QComboBox *m_method = nullptr;
    QLabel *m_total = nullptr;
    QLabel *m_warning = nullptr;
};
