/*
 * Turns purchases into numbered rows and describes how each column draws them. The last column
 * holds the row's buttons, which emit signals carrying a copy of the purchase, or a turning ring
 * while its id is in the busy set. One endless animation serves all rings: it only triggers
 * repaints, the ring reads its angle while painting, and setBusy() runs it just as long as some id
 * is busy.
 */
#include "purchase_table.h"

#include "erp_ui/components/erp_busy_ring.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_status_badge.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QPainter>
#include <QVariantAnimation>

namespace {
const Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;
const Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;

QString dashIfEmpty(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("—") : text;
}

// The placeholder for a missing value, fainter than real text.
ErpCell dash()
{
    return ErpCell::plain(QStringLiteral("—"), ErpTheme::semantic().textFaint);
}

// The position is worked out before the row is appended, so the list's size is the row's offset:
// with firstPosition 51 the rows get 51, 52, 53.
QList<PurchaseTableRow> rowsFrom(const QList<Purchase> &purchases, int firstPosition)
{
    QList<PurchaseTableRow> rows;
    rows.reserve(purchases.size());
    for (const Purchase &p : purchases)
        rows.append({firstPosition + int(rows.size()), p});
    return rows;
}
} // namespace

// The three closed states share one colour, and an unknown status falls to the custom one. With no
// default case, the compiler can point out a status added later.
QColor purchaseStatusColor(PurchaseStatus status)
{
    switch (status) {
    case PurchaseStatus::draft: return erpStatusColor(ErpStatusKind::draft);
    case PurchaseStatus::pending: return erpStatusColor(ErpStatusKind::pending);
    case PurchaseStatus::completed: return erpStatusColor(ErpStatusKind::done);
    case PurchaseStatus::cancelled:
    case PurchaseStatus::refunded:
    case PurchaseStatus::returned: return erpStatusColor(ErpStatusKind::voided);
    case PurchaseStatus::unknown: break;
    }
    return erpStatusColor(ErpStatusKind::custom);
}

// The base starts with no columns because columns() needs this object and captures it; they are
// set once the members exist.
PurchaseTable::PurchaseTable(QWidget *parent)
    : ErpDataTable<PurchaseTableRow>({}, parent)
    , m_turn(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("purchaseTable"));
    setColumns(columns());
    setRowOpacity([](const PurchaseTableRow &r) { return purchase_status::isClosed(r.purchase.status) ? 0.55 : 1.0; });
    // One turn takes 900 ms, so the value is 180 after 450 ms. A loop count of -1 repeats it until
    // stop().
    m_turn->setStartValue(0);
    m_turn->setEndValue(360);
    m_turn->setDuration(900);
    m_turn->setLoopCount(-1);
    // qOverload<>() picks the update() without arguments; the animated value itself is dropped
    // here.
    connect(m_turn, &QVariantAnimation::valueChanged, viewport(), qOverload<>(&QWidget::update));
}

QList<ErpColumn<PurchaseTableRow>> PurchaseTable::columns()
{
    // Capturing c by value copies the colours into the lambdas, so they don't rely on this
    // reference after the function returns.
    const ErpSemanticColors &c = ErpTheme::semantic();
    QList<ErpColumn<PurchaseTableRow>> cols;
    cols.append(
        {QStringLiteral("#"), 44,
         [c](const PurchaseTableRow &r) { return ErpCell::plain(QString::number(r.position), c.textFaint, 12); },
         Qt::AlignCenter});
    // Freight gets a second line only when it is above zero; otherwise that line is passed as an
    // empty string.
    cols.append({QStringLiteral("采购单号"), 176, [c](const PurchaseTableRow &r) {
                     const Purchase &p = r.purchase;
                     const QString freight =
                         p.freight > 0 ? QStringLiteral("含运费 ") + ErpMoney::formatNumber(p.freight) : QString();
                     ErpCell cell = ErpCell::twoLine(dashIfEmpty(p.orderNo), freight, {}, c.textFaint);
                     cell.monospace = true;
                     cell.size = 11.5;
                     cell.weight = 600;
                     return cell;
                 }});
    cols.append({QStringLiteral("供应商"), kSupplierWidth,
                 [](const PurchaseTableRow &r) {
                     return r.purchase.supplierName.isEmpty() ? dash()
                                                              : ErpCell::plain(r.purchase.supplierName, {}, 13, 500);
                 },
                 kLeft, true});
    cols.append({QStringLiteral("入库仓库"), 118, [c](const PurchaseTableRow &r) {
                     return r.purchase.warehouseName.isEmpty() ? dash()
                                                               : ErpCell::plain(r.purchase.warehouseName, c.textMuted);
                 }});
    cols.append({QStringLiteral("项数"), 64,
                 [c](const PurchaseTableRow &r) {
                     return ErpCell::mono(QString::number(r.purchase.itemCount), c.textMuted, 11.5);
                 },
                 kRight});
    cols.append({QStringLiteral("采购额"), 118,
                 [](const PurchaseTableRow &r) { return ErpCell::money(r.purchase.totalAmount, 12, 600); }, kRight});
    cols.append({QStringLiteral("已付"), 112,
                 [c](const PurchaseTableRow &r) {
                     return r.purchase.paidAmount > 0
                                ? ErpCell::money(r.purchase.paidAmount, 12, 600, false, c.textMuted)
                                : dash();
                 },
                 kRight});
    // A settled order shows a dash, so the warning colour appears only where something is still
    // owed.
    cols.append({QStringLiteral("应付"), 112,
                 [c](const PurchaseTableRow &r) {
                     return r.purchase.debtAmount > 0
                                ? ErpCell::money(r.purchase.debtAmount, 12, 600, false, c.warningColor)
                                : dash();
                 },
                 kRight});
    cols.append({QStringLiteral("状态"), 92,
                 [](const PurchaseTableRow &r) {
                     return ErpCell::badge(r.purchase.statusLabel(), purchaseStatusColor(r.purchase.status));
                 },
                 Qt::AlignCenter});
    cols.append({QStringLiteral("日期"), 104, [c](const PurchaseTableRow &r) {
                     const QString date = r.purchase.dateOnly();
                     return date.isEmpty() ? dash() : ErpCell::mono(date, c.textMuted, 11);
                 }});
    cols.append(
        {QStringLiteral("操作"), 96, [this](const PurchaseTableRow &r) { return actionsCell(r.purchase); }, kRight});
    cols.last().kind = ErpColumnKind::actions;
    return cols;
}

// A busy row gets the ring instead of its buttons, so neither action can be started again from it.
ErpCell PurchaseTable::actionsCell(const Purchase &p)
{
    if (m_busy.contains(p.id)) {
        const QVariantAnimation *turn = m_turn;
        ErpCell ring = ErpCell::custom(
            [turn](QPainter &painter, const QRect &box) {
                // QRect::right() is one pixel short of the real edge, hence the +1. In a box 96
                // wide and 46 high at 0,0 the ring starts at x = 95 + 1 - 16 - 6 = 74 and y = 22 +
                // 1 - 8 = 15, which leaves 6 pixels on the right.
                const QRectF r(box.right() + 1 - 16 - 6, box.center().y() + 1 - 8, 16, 16);
                ErpBusyRing::paintRing(painter, r, 2, ErpTheme::current().primary, turn->currentValue().toInt());
            },
            QStringLiteral("busy"));
        return ring;
    }
    const ErpSemanticColors &c = ErpTheme::semantic();
    // Each button keeps its own copy of the purchase, so a click still carries the right order
    // after the rows were replaced. A status that allows neither action gives a cell without
    // buttons.
    QList<ErpCellAction> actions;
    PurchaseTable *self = this;
    if (purchase_status::canConfirm(p.status))
        actions.append({QStringLiteral("confirm"), QStringLiteral("确认入库"), QStringLiteral("inventory"),
                        c.successColor, [self, p] { Q_EMIT self->confirmRequested(p); }});
    if (purchase_status::canCancel(p.status))
        actions.append({QStringLiteral("cancel"), QStringLiteral("取消采购单"), QStringLiteral("cancel"), c.dangerColor,
                        [self, p] { Q_EMIT self->cancelRequested(p); }});
    return ErpCell::buttons(actions);
}

void PurchaseTable::setPurchases(const QList<Purchase> &purchases)
{
    setRows(rowsFrom(purchases, 1));
}

// The row count is read before the new rows go in, so after 50 rows numbering goes on at 51.
void PurchaseTable::appendPurchases(const QList<Purchase> &purchases)
{
    appendRows(rowsFrom(purchases, rowCount() + 1));
}

void PurchaseTable::setBusy(const QSet<qint64> &ids)
{
    m_busy = ids;
    if (m_busy.isEmpty())
        m_turn->stop();
    else if (m_turn->state() != QAbstractAnimation::Running)
        m_turn->start();
    // Needed even when the animation has just stopped: no further tick will come, and the freed
    // row has to swap its ring for buttons.
    viewport()->update();
}

// Names what a row offers: "confirm" before "cancel" where both apply, or the ring's text "busy"
// in their place.
QStringList PurchaseTable::actionsOf(int row) const
{
    const ErpCell cell = cellAt(row, Actions);
    if (cell.kind == ErpCell::Kind::Custom)
        return {cell.text};
    QStringList names;
    for (const ErpCellAction &a : cell.actions)
        names << a.name;
    return names;
}
