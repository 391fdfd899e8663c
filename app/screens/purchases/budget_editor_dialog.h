#pragma once

#include "app/models/purchase_budget.h"
#include "erp_ui/components/erp_dialog_frame.h"

#include <QCoroTask>
#include <QPointer>

#include <optional>

class ErpField;
class PurchaseBudgetListController;
class QComboBox;
class QLabel;
class QLineEdit;

// Sets a month's purchase budget ("设置采购预算") or changes one ("修改采购预算", its month fixed). The
// amount must read as a number of at least 0. It closes accepted only once the server took the amount and
// the list and the current month have been read again, so the page behind it already shows the new figures.
class BudgetEditorDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    BudgetEditorDialog(PurchaseBudgetListController *controller, std::optional<PurchaseBudget> existing, int year,
                       int month, QWidget *parent = nullptr);

    // Opens the editor over parent on today's month (or the budget's own); true once saved.
    static QCoro::Task<bool> ask(QWidget *parent, PurchaseBudgetListController *controller,
                                 std::optional<PurchaseBudget> existing);

    bool lockPeriod() const { return m_existing.has_value(); }
    int year() const { return m_year; }
    int month() const { return m_month; }
    // The amount field's check: "请输入有效的预算金额" or nothing.
    std::optional<QString> amountError() const;

    // The amount as typed: a decimal of at least 0, or none.
    static std::optional<double> readAmount(const QString &text);

private:
    QCoro::Task<void> save();
    QCoro::Task<FormOutcome> send(int year, int month, double amount);

    QPointer<PurchaseBudgetListController> m_controller;
    std::optional<PurchaseBudget> m_existing;
    int m_year;
    int m_month;
    QComboBox *m_yearBox = nullptr;
    QComboBox *m_monthBox = nullptr;
    QLineEdit *m_amount = nullptr;
    ErpField *m_amountField = nullptr;
};

// The years a budget is chosen from: this year and the five before it, newest first.
QList<int> budgetYearChoices(QDate today = QDate::currentDate());
