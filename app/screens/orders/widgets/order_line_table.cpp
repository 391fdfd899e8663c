/*
 * Shows an order's lines as rows that can be edited and removed, or an empty state when there are
 * none. Lines come in through setLines, which matches them by key to the rows already there, fills
 * those again, builds rows for new keys and drops the rest. Edits go the other way: a row passes
 * on what its fields and button report, and the table emits it again with the line's key. A row
 * does not store an edit itself, so its stored line and subtotal change when the owner calls
 * setLines with the new values.
 */
#include "order_line_table.h"

#include "app/screens/shared/order_number_field.h"

#include "erp_ui/components/erp_elided_label.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/layout/erp_layout_util.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

OrderLineRow::OrderLineRow(const OrderLine &line, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("orderLineRow"));
    const ErpThemeData &theme = ErpTheme::current();
    const ErpSemanticColors &c = theme.semantic;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 4, 8);
    row->setSpacing(8);

    auto *info = new QVBoxLayout;
    info->setSpacing(2);
    m_name = new ErpElidedLabel;
    m_name->setObjectName(QStringLiteral("orderLineName"));
    m_name->setTextStyle(ErpText::bodySmall().withWeight(500));
    info->addWidget(m_name);
    auto *second = new QHBoxLayout;
    second->setSpacing(4);
    m_unit = erpLabel(QString(), ErpText::caption(), c.textFaint);
    m_unit->setObjectName(QStringLiteral("orderLineUnit"));
    second->addWidget(m_unit);
    m_warningIcon = new QLabel;
    m_warningIcon->setPixmap(ErpIcons::pixmap(ErpIconName::warning, ErpTheme::pending(), 14, devicePixelRatioF()));
    second->addWidget(m_warningIcon);
    m_warning = erpLabel(QString(), ErpText::caption(), ErpTheme::pending());
    m_warning->setObjectName(QStringLiteral("orderLineStock"));
    second->addWidget(m_warning);
    second->addStretch(1);
    info->addLayout(second);
    // The names take the spare width. Quantity, price and subtotal have fixed widths, which keeps
    // their columns aligned from row to row.
    row->addLayout(info, 1);

    m_quantity = new OrderNumberField(OrderNumberField::Kind::quantity);
    m_quantity->setObjectName(QStringLiteral("orderLineQuantity"));
    m_quantity->setAccessibleName(QStringLiteral("数量"));
    m_quantity->setToolTip(QStringLiteral("数量"));
    m_quantity->setFixedWidth(76);
    connect(m_quantity, &OrderNumberField::committed, this, &OrderLineRow::quantityCommitted);
    row->addWidget(m_quantity);

    m_price = new OrderNumberField(OrderNumberField::Kind::amount, QStringLiteral("¥"));
    m_price->setObjectName(QStringLiteral("orderLinePrice"));
    m_price->setAccessibleName(QStringLiteral("单价"));
    m_price->setToolTip(QStringLiteral("单价"));
    m_price->setFixedWidth(90);
    connect(m_price, &OrderNumberField::committed, this, &OrderLineRow::priceCommitted);
    row->addWidget(m_price);

    m_subtotal = erpLabel(QString(), ErpText::money(theme.text, 14, 700), theme.text);
    m_subtotal->setObjectName(QStringLiteral("orderLineSubtotal"));
    m_subtotal->setFixedWidth(84);
    m_subtotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_subtotal);

    m_remove = new QToolButton;
    m_remove->setObjectName(QStringLiteral("orderLineRemove"));
    m_remove->setAutoRaise(true);
    m_remove->setIcon(ErpIcons::icon(ErpIconName::close, c.textMuted));
    m_remove->setToolTip(QStringLiteral("移除"));
    connect(m_remove, &QToolButton::clicked, this, &OrderLineRow::removeRequested);
    row->addWidget(m_remove);

    // Comes last because setLine writes to the widgets built above. By now they are children of
    // the row too, so setVisible(true) on the warning cannot open them as windows of their own.
    setLine(line);
}

void OrderLineRow::setLine(const OrderLine &line)
{
    m_line = line;
    m_name->setText(line.name);
    m_unit->setText(line.unit);
    const bool warn = line.exceedsStock();
    m_warningIcon->setVisible(warn);
    m_warning->setVisible(warn);
    // The stock is read only when the line exceeds it, so exceedsStock() must answer false for a
    // line without a stock figure.
    m_warning->setText(warn ? QStringLiteral("库存 ") + ErpMoney::formatNumber(*line.stock, 0) : QString());
    m_quantity->setValue(line.quantity);
    m_price->setValue(line.unitPrice);
    m_subtotal->setText(QStringLiteral("¥") + ErpMoney::formatNumber(line.subtotal()));
}

QString OrderLineRow::subtotalText() const
{
    return m_subtotal->text();
}

QString OrderLineRow::stockWarning() const
{
    // isHidden() rather than !isVisible(): the warning set by setLine is answered even while the
    // table or its window is not on screen.
    return m_warning->isHidden() ? QString() : m_warning->text();
}

void OrderLineRow::paintEvent(QPaintEvent *)
{
    // The thin line between rows.
    QPainter p(this);
    p.fillRect(QRect(0, height() - 1, width(), 1), ErpTheme::semantic().borderColor);
}

OrderLineTable::OrderLineTable(QWidget *parent)
    : QWidget(parent)
{
    // showsEmptyState and setLines cast layout() to QStackedLayout, so this must stay the table's
    // own layout. The first widget added becomes the current one, hence a new table starts on the
    // empty state.
    auto *stack = new QStackedLayout(this);
    m_empty = new ErpEmptyState(QStringLiteral("还没有商品"), QStringLiteral("扫描条码或搜索商品后点选加入明细"),
                                ErpIcons::icon(QStringLiteral("shopping_cart"), ErpTheme::semantic().textFaint, 24));
    m_empty->setObjectName(QStringLiteral("orderLinesEmpty"));
    m_empty->setCompact(true);
    stack->addWidget(m_empty);

    m_scroll = erpVerticalScroller();
    m_scroll->setObjectName(QStringLiteral("orderLines"));
    auto *host = new QWidget;
    m_column = new QVBoxLayout(host);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // Keeps a short list at the top. Rows are inserted ahead of this stretch.
    m_column->addStretch(1);
    m_scroll->setWidget(host);
    // Must follow setWidget, which turns the background fill on.
    host->setAutoFillBackground(false); // the card's surface shows through
    stack->addWidget(m_scroll);
}

OrderLineRow *OrderLineTable::rowOf(const OrderLineKey &key) const
{
    for (OrderLineRow *r : m_rows)
        if (r->line().key() == key)
            return r;
    return nullptr;
}

bool OrderLineTable::showsEmptyState() const
{
    return static_cast<QStackedLayout *>(layout())->currentWidget() == m_empty;
}

// A line whose key is already shown keeps its row widget, so focus in its fields can survive an
// update. Keys should be distinct within one list, as rowOf answers a single row per key.
void OrderLineTable::setLines(const QList<OrderLine> &lines)
{
    QList<OrderLineRow *> kept;
    bool added = false;
    for (const OrderLine &line : lines) {
        OrderLineRow *row = rowOf(line.key());
        if (row) {
            row->setLine(line);
        } else {
            row = new OrderLineRow(line);
            // Captured by value, since line refers into the caller's list and the connections
            // outlive this call. It stays right for the row's lifetime because a row is only
            // refilled with a line of the same key.
            const OrderLineKey key = line.key();
            connect(row, &OrderLineRow::quantityCommitted, this,
                    [this, key](double q) { Q_EMIT quantityCommitted(key, q); });
            connect(row, &OrderLineRow::priceCommitted, this, [this, key](double p) { Q_EMIT priceCommitted(key, p); });
            connect(row, &OrderLineRow::removeRequested, this, [this, key] { Q_EMIT removeRequested(key); });
            added = true;
        }
        kept.append(row);
    }
    for (OrderLineRow *row : std::as_const(m_rows)) {
        if (!kept.contains(row)) {
            // Deletion waits for the event loop, so the row is hidden at once and still holds its
            // place in the column during the loop below.
            row->hide();
            // Later: the row may hold the button whose click removed it.
            row->deleteLater();
        }
    }
    // In the order of the lines, before the closing stretch.
    for (int i = 0; i < kept.size(); ++i) {
        // With rows A, B, C and new lines A, C, A is at 0 and stays; C is at 2, not 1, and is
        // moved, leaving the hidden B behind it. A new row has index -1, so it is always inserted,
        // which also gives it its parent.
        if (m_column->indexOf(kept.at(i)) == i)
            continue;
        m_column->removeWidget(kept.at(i));
        m_column->insertWidget(i, kept.at(i));
    }
    // Replaced only now: rowOf and the removal loop above need the previous rows.
    m_rows = kept;
    if (added)
        erpShowAdded(m_column);
    static_cast<QStackedLayout *>(layout())->setCurrentWidget(m_rows.isEmpty() ? static_cast<QWidget *>(m_empty)
                                                                               : m_scroll);
}
