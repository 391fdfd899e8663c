#pragma once

#include <QDate>
#include <QJsonObject>
#include <QString>

#include <optional>

// How a month's purchase budget stands; worked out here, never sent or received.
enum class BudgetLevel { healthy, warning, overspent, unset };

namespace budget_level {
QString label(BudgetLevel level); // "正常", "接近超支", "已超支", "未设预算"
// Whether a exceeds b by more than the tolerance of half a cent (0.005), compared in thousandths of a yuan
// so that 1000.005 against 1000 is not taken as over by binary rounding.
bool exceeds(double a, double b);
} // namespace budget_level

// One month's budget as the server lists it.
struct PurchaseBudget {
    qint64 id = 0;
    int year = 0;
    int month = 0; // 1 to 12
    double budgetAmount = 0;
    double usedAmount = 0; // by the month's purchases
    QString creatorName;

    // "2026 年 3 月"
    QString periodLabel() const;
    bool isCurrentMonth(QDate today = QDate::currentDate()) const;
    bool isOverspent() const { return budget_level::exceeds(usedAmount, budgetAmount); }
    // Used over budget, within 0 to 1; none without a budget above 0.
    std::optional<double> usageRatio() const;
    BudgetLevel level() const;

    static PurchaseBudget fromJson(const QJsonObject &json);
};

// The current month as the server sums it up.
struct BudgetStatus {
    bool hasBudget = false;
    double budgetAmount = 0;
    double usedAmount = 0;
    double remaining = 0; // negative when overspent
    double usageRate = 0; // per cent: 85.5 is 85.5 %

    // On the server's remaining amount and percentage, unlike a row's level.
    BudgetLevel level() const;
    // What was spent beyond the budget: minus the remaining amount when that is negative, else 0.
    double overrun() const { return remaining < 0 ? -remaining : 0.0; }

    static BudgetStatus fromJson(const QJsonObject &json);
};
