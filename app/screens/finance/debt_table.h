#pragma once

#include "app/models/debt.h"
#include "app/screens/list/erp_data_table.h"

#include <functional>

class QPainter;

// The settled share of a debt as a short bar and its whole percentage. progress may come as a percentage
// (0 to 100) or as a fraction (above 0 and below 1): 50 and 0.5 are both one half, while exactly 1 is 1 %.
class DebtProgressBar
{
public:
    static constexpr int kWidth = 76;

    DebtProgressBar(double progress, bool overdue, int width = kWidth);

    // Within 0..1.
    double ratio() const;
    // "50%"
    QString label() const;
    // Red when overdue, else green once whole, else the brand teal.
    QColor fillColor() const;
    void paint(QPainter &painter, const QRect &cell) const;

private:
    double m_progress;
    bool m_overdue;
    int m_width;
};

// The table of receivables or payables: party, document, four amounts, the settled share, the status and the
// row's settlement ("收款" / "付款", only on a row that can be settled).
class DebtTable : public ErpDataTable<DebtRow>
{
public:
    DebtTable(bool isReceivable, std::function<void(const DebtRow &)> settle, QWidget *parent = nullptr);

    // The badge: "已结清" for a paid debt, else "已逾期" / "逾期 N 天" for an overdue one, else the status label.
    static QString statusText(const DebtRow &row);
    static QColor statusColor(const DebtRow &row);

private:
    static QList<ErpColumn<DebtRow>> columns(bool isReceivable, std::function<void(const DebtRow &)> settle);
};
