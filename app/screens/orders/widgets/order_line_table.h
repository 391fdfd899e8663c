#pragma once

#include "app/models/order_draft.h"

#include <QList>
#include <QWidget>

class ErpElidedLabel;
class ErpEmptyState;
class OrderNumberField;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// One line of the order as the table shows it: name over unit (and a stock warning), quantity, price,
// subtotal and the remove button. Its fields keep what the user types until they commit it.
class OrderLineRow : public QWidget
{
    Q_OBJECT
public:
    explicit OrderLineRow(const OrderLine &line, QWidget *parent = nullptr);

    void setLine(const OrderLine &line);
    OrderLine line() const { return m_line; }
    OrderNumberField *quantityField() const { return m_quantity; }
    OrderNumberField *priceField() const { return m_price; }
    QToolButton *removeButton() const { return m_remove; }
    QString subtotalText() const;
    // The stock warning, empty when none shows.
    QString stockWarning() const;

Q_SIGNALS:
    void quantityCommitted(double quantity);
    void priceCommitted(double price);
    void removeRequested();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    OrderLine m_line;
    ErpElidedLabel *m_name;
    QLabel *m_unit;
    QLabel *m_warningIcon;
    QLabel *m_warning;
    OrderNumberField *m_quantity;
    OrderNumberField *m_price;
    QLabel *m_subtotal;
    QToolButton *m_remove;
};

// The lines of the order, in the order they were added, or the empty state. Rows are kept per line (product
// and unit) across changes, so that a field being edited is never replaced under the user's hands.
class OrderLineTable : public QWidget
{
    Q_OBJECT
public:
    explicit OrderLineTable(QWidget *parent = nullptr);

    void setLines(const QList<OrderLine> &lines);
    QList<OrderLineRow *> rows() const { return m_rows; }
    OrderLineRow *rowOf(const OrderLineKey &key) const;
    bool showsEmptyState() const;

Q_SIGNALS:
    void quantityCommitted(const OrderLineKey &key, double quantity);
    void priceCommitted(const OrderLineKey &key, double price);
    void removeRequested(const OrderLineKey &key);

private:
    ErpEmptyState *m_empty;
    QScrollArea *m_scroll;
    QVBoxLayout *m_column;
    QList<OrderLineRow *> m_rows;
};
