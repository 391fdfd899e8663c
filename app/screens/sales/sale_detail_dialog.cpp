/*
 * Shows one sale in a dialog and runs the actions on it: shipping, cancelling, returning and
 * printing. Header and footer are built once; render() then draws everything from m_sale,
 * m_loading, m_loadError and m_running, and is called again after these change. loadDetail()
 * replaces the sale with the one the controller fetches. The three changing actions first ask the
 * user, keep any answer in a member and go through run(), which blocks a second action and reloads
 * the sale. The dialog can be closed or destroyed during any wait, so the coroutines that use it
 * afterwards check for that first. A second, smaller dialog asks for the reason of a cancellation.
 */
#include "sale_detail_dialog.h"

#include "app/screens/list/erp_data_table.h"
#include "app/screens/sales/quarn_print_receipt_dialog.h"
#include "app/screens/sales/sale_return_dialog.h"
#include "app/screens/sales/sale_table.h"
#include "app/state/sales/sales_list_controller.h"
#include "erp_ui/components/erp_busy_ring.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_elided_label.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_status_badge.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/components/erp_tint_box.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/layout/erp_layout_util.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QColor kBrand = QColor::fromRgba(0xFF0E7C6B);
const QColor kRed = QColor::fromRgba(0xFFC62828);
const QColor kAmber = QColor::fromRgba(0xFFB45309);

// The look the three cards share: a bordered panel with a row of a small icon and the title.
ErpTintBox *card(const QString &icon, const QString &title, const QString &name, QWidget *parent, QVBoxLayout **content)
{
    // Returns the box for the caller to place and hands out, through content, the column that the
    // caller fills below the title row. The pointer is written unchecked, so it must not be null.
    const ErpThemeData &theme = ErpTheme::current();
    auto *box = new ErpTintBox(theme.surfaceContainerLowest, ErpMetrics::cardRadius, parent);
    box->setObjectName(name);
    box->setBorder(theme.semantic.borderColor);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(16, 14, 16, 16);
    col->setSpacing(12);
    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(erpIconLabel(icon, theme.semantic.textMuted, 16, box));
    auto *titleLabel = erpLabel(title, ErpText::bodySmall().withWeight(600), theme.semantic.textMuted, box);
    // The title's object name is built from the card's, as in "saleDetailItemsTitle", so names
    // stay distinct between the cards.
    titleLabel->setObjectName(name + QStringLiteral("Title"));
    head->addWidget(titleLabel);
    head->addStretch(1);
    col->addLayout(head);
    *content = col;
    return box;
}

// A value of at most two lines of the given width, cut with an ellipsis.
QString twoLines(const QString &text, const QFont &font, int width)
{
    // Works by total advance, without laying the text out. At a width of 200, text up to 392
    // pixels is kept whole and anything longer is elided to 376. The slack is there because word
    // wrap seldom fills the first line to its end.
    const QFontMetrics fm(font);
    if (fm.horizontalAdvance(text) <= 2 * width - 8)
        return text;
    return fm.elidedText(text, Qt::ElideRight, 2 * width - 24);
}

QPushButton *footButton(const QString &text, const QString &icon, ErpButtonKind kind, const QString &name,
                        QWidget *parent)
{
    QPushButton *b = erpButton(text, icon, kind, parent);
    b->setObjectName(name);
    return b;
}

// The columns of the sold lines.
QList<ErpColumn<SaleItem>> itemColumns()
{
    // The colours are captured when the columns are built; itemsCard() builds them anew at each
    // render, so they follow the theme of that moment.
    const ErpSemanticColors &c = ErpTheme::semantic();
    constexpr Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    QList<ErpColumn<SaleItem>> cols;
    cols.append({QStringLiteral("商品"), 200,
                 [faint = c.textFaint](const SaleItem &i) {
                     // Barcode and spec are both optional and an empty string counts as missing.
                     // Barcode "690" with spec "500ml" gives "690  ·  500ml", one of them alone
                     // stands without the separator, and with neither the cell has just the name.
                     QStringList second;
                     if (i.barcode && !i.barcode->isEmpty())
                         second << *i.barcode;
                     if (i.spec && !i.spec->isEmpty())
                         second << *i.spec;
                     if (second.isEmpty())
                         return ErpCell::plain(i.name, {}, 13, 500);
                     return ErpCell::twoLine(i.name, second.join(QStringLiteral("  ·  ")), {}, faint);
                 },
                 Qt::AlignLeft | Qt::AlignVCenter, true});
    cols.append({QStringLiteral("数量"), 90,
                 [](const SaleItem &i) {
                     QString text = ErpMoney::formatNumber(i.quantity, 2);
                     // The unit is added after a space only when there is one, so no trailing
                     // blank shifts the right-aligned number.
                     if (i.unitName && !i.unitName->isEmpty())
                         text += QLatin1Char(' ') + *i.unitName;
                     return ErpCell::plain(text, {}, 13, 500);
                 },
                 right});
    cols.append(
        {QStringLiteral("单价"), 96,
         [muted = c.textMuted](const SaleItem &i) { return ErpCell::money(i.unitPrice, 12.5, 400, false, muted); },
         right});
    cols.append(
        {QStringLiteral("小计"), 104, [](const SaleItem &i) { return ErpCell::money(i.subtotal, 12.5, 600); }, right});
    cols.append({QStringLiteral("毛利"), 96,
                 [](const SaleItem &i) { return ErpCell::money(i.profit(), 12.5, 500, true); }, right});
    return cols;
}
} // namespace

// The sale handed in may be shown before its details are known: it is drawn at once, and the load
// queued at the end fills in the rest. The dialog works on its own copy, so the caller's sale does
// not change with it.
SaleDetailDialog::SaleDetailDialog(ErpApiClient &api, Sale sale, SaleListController *controller, QWidget *parent)
    : ErpDialogFrame(920, 760, 24, parent)
    , m_api(api)
    , m_sale(std::move(sale))
    , m_controller(controller)
{
    setObjectName(QStringLiteral("saleDetailDialog"));
    QVBoxLayout *root = rootLayout();
    root->addWidget(buildHeader());
    root->addWidget(erpDivider(Qt::Horizontal, this));
    m_progress = erpProgressLine(this);
    m_progress->setObjectName(QStringLiteral("saleDetailBusy"));
    root->addWidget(m_progress);
    QVBoxLayout *body = addBody({20, 16, 20, 20}, true);
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("saleDetailBody"));
    // Kept as a member because render() empties and refills this layout, while the widgets around
    // it stay.
    m_content = new QVBoxLayout(content);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(16);
    body->addWidget(content);
    root->addWidget(erpDivider(Qt::Horizontal, this));
    root->addWidget(buildFooter());
    // Has to come after the header, progress line, content layout and footer are built, since
    // render() writes to their members without checking them. The timer below is bound to this
    // dialog, so it does not fire once the dialog is gone.
    render();
    // After the first frame, as every load.
    QTimer::singleShot(0, this, [this] { loadDetail(); });
}

SaleDetailDialog::~SaleDetailDialog() = default;

QString SaleDetailDialog::cancelWarning(SaleStatus status)
{
    // Only a completed sale has taken goods out of stock, so only its warning speaks of putting
    // them back; every other status gets the shorter text.
    if (status == SaleStatus::completed)
        return QStringLiteral("该单据已出库，作废后会**回补仓库库存**。此操作不可撤销。");
    return QStringLiteral("作废后单据不再计入任何统计。此操作不可撤销。");
}

QString SaleDetailDialog::confirmQuestion()
{
    return QStringLiteral("确认后将扣减仓库库存，单据变为「已完成」并计入毛利。\n库存不足时操作会失败并整单回滚。");
}

// Creates the labels empty and keeps those that change in members; render() puts in the number,
// status and meta line.
QWidget *SaleDetailDialog::buildHeader()
{
    const ErpThemeData &theme = ErpTheme::current();
    auto *w = new QWidget(this);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(20, 16, 12, 14);
    row->setSpacing(12);

    auto *tile = new ErpTintBox(erpWithOpacity(kBrand, 0.10), ErpMetrics::smallRadius + 4, w);
    tile->setFixedSize(44, 44);
    auto *tileLayout = new QVBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    tileLayout->addWidget(erpIconLabel(QStringLiteral("receipt_long"), kBrand, 22, tile), 0, Qt::AlignCenter);
    row->addWidget(tile, 0, Qt::AlignTop);

    auto *col = new QVBoxLayout;
    col->setSpacing(4);
    auto *first = new QHBoxLayout;
    first->setSpacing(10);
    m_orderNo = erpLabel(QString(), ErpText::mono(16).withWeight(700), theme.text, w);
    m_orderNo->setObjectName(QStringLiteral("saleDetailOrderNo"));
    // Lets the user mark the order number with the mouse and copy it.
    m_orderNo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    first->addWidget(m_orderNo);
    m_badge = new ErpStatusBadge(QString(), ErpStatusKind::custom, w);
    m_badge->setObjectName(QStringLiteral("saleDetailStatus"));
    first->addWidget(m_badge, 0, Qt::AlignVCenter);
    first->addStretch(1);
    col->addLayout(first);
    m_meta = erpLabel(QString(), ErpText::caption(), theme.semantic.textFaint, w);
    m_meta->setObjectName(QStringLiteral("saleDetailMeta"));
    col->addWidget(m_meta);
    // The stretch of 1 gives this column the spare width, which keeps the close button at the
    // right edge.
    row->addLayout(col, 1);

    auto *close = new QToolButton(w);
    close->setObjectName(QStringLiteral("saleDetailClose"));
    close->setIcon(ErpIcons::icon(QStringLiteral("close"), theme.semantic.textMuted, 20));
    close->setAutoRaise(true);
    close->setToolTip(QStringLiteral("关闭"));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    row->addWidget(close, 0, Qt::AlignTop);
    return w;
}

// All four buttons and the returned note are created whatever the status is. They stay in place,
// and render() later enables the buttons or shows the note to fit the sale.
QWidget *SaleDetailDialog::buildFooter()
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    auto *w = new QWidget(this);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(20, 12, 16, 12);
    row->setSpacing(8);
    row->addWidget(erpIconLabel(QStringLiteral("shield"), c.textFaint, 16, w));
    auto *note = erpLabel(QStringLiteral("操作权限与状态由服务端二次校验"), ErpText::caption(), c.textFaint, w);
    note->setObjectName(QStringLiteral("saleDetailNote"));
    row->addWidget(note);
    row->addStretch(1);
    m_returnedNote = erpLabel(QStringLiteral("该单已退货"), ErpText::caption(), c.textFaint, w);
    m_returnedNote->setObjectName(QStringLiteral("saleDetailReturnedNote"));
    row->addWidget(m_returnedNote);
    m_print = footButton(QStringLiteral("打印"), QStringLiteral("print"), ErpButtonKind::outlined,
                         QStringLiteral("saleDetailPrint"), w);
    m_cancel = footButton(QStringLiteral("作废"), QStringLiteral("block"), ErpButtonKind::outlined,
                          QStringLiteral("saleDetailCancel"), w);
    m_return = footButton(QStringLiteral("退货"), QStringLiteral("assignment_return"), ErpButtonKind::outlined,
                          QStringLiteral("saleDetailReturn"), w);
    m_confirm = footButton(QStringLiteral("确认发货"), QStringLiteral("local_shipping"), ErpButtonKind::filled,
                           QStringLiteral("saleDetailConfirm"), w);
    for (QPushButton *b : {m_print, m_cancel, m_return, m_confirm})
        row->addWidget(b);
    // The tasks these calls return are dropped: a QCoro task starts at once and runs on without
    // being awaited. The slots therefore return at the first wait, and the coroutines have to
    // guard themselves against a dialog that is gone by the time they resume.
    connect(m_print, &QPushButton::clicked, this, [this] { printReceipt(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { cancelSale(); });
    connect(m_return, &QPushButton::clicked, this, [this] { returnGoods(); });
    connect(m_confirm, &QPushButton::clicked, this, [this] { confirmSale(); });
    return w;
}

// The one place that turns state into widgets. It can be called repeatedly: header and footer are
// updated in place, while the cards are made anew, so no pointer into a card may be kept from one
// call to the next.
void SaleDetailDialog::render()
{
    const Sale &s = m_sale;
    // Header.
    m_orderNo->setText(s.orderNo);
    m_badge->setLabel(s.statusText());
    m_badge->setKind(saleStatusKind(s.status));
    m_meta->setText(s.customerName() + QStringLiteral("  ·  ") + s.warehouseName.value_or(QStringLiteral("未知仓库")) +
                    QStringLiteral("  ·  ") + Sale::fullTime(s.createdAt));
    // Follows running actions only. A load without an action does not show here; itemsCard() shows
    // it with a ring when there are no lines yet.
    m_progress->setVisible(m_running);

    // Body: rebuilt from the sale; the scroll area around it keeps where the reader was.
    erpClearLayout(m_content);
    QVBoxLayout *col = m_content;
    col->addWidget(documentCard());
    col->addWidget(amountCard());
    col->addWidget(itemsCard());
    // Both alerts are independent of each other and come below the cards. A failed load does not
    // hide the sale, so the cards above keep showing the last values held.
    if (s.cancelReason && !s.cancelReason->isEmpty())
        col->addWidget(alertBox(kRed, QStringLiteral("block"), QStringLiteral("作废原因：") + *s.cancelReason,
                                QStringLiteral("saleDetailCancelReason")));
    if (m_loadError)
        col->addWidget(alertBox(kAmber, QStringLiteral("warning"), QStringLiteral("明细加载失败：") + *m_loadError,
                                QStringLiteral("saleDetailLoadError")));
    erpShowAdded(col);
    // Grown to the new content once its layout has settled.
    if (isVisible())
        QTimer::singleShot(0, this, [this] { fitToContent(); });

    // Footer: what the shown status allows; nothing while an action runs. An unknown status allows only
    // printing.
    m_returnedNote->setVisible(s.status == SaleStatus::returned);
    // A draft can be cancelled or confirmed, a completed sale cancelled or returned, and all other
    // statuses leave printing alone. With m_running set, all four are off.
    m_print->setEnabled(!m_running);
    m_cancel->setEnabled(!m_running && (s.status == SaleStatus::draft || s.status == SaleStatus::completed));
    m_return->setEnabled(!m_running && s.status == SaleStatus::completed);
    m_confirm->setEnabled(!m_running && s.status == SaleStatus::draft);
    // Sent last, so a listener finds texts and buttons already updated. It goes out on every
    // render, even when nothing visible has changed.
    Q_EMIT stateChanged();
}

QWidget *SaleDetailDialog::documentCard()
{
    const ErpThemeData &theme = ErpTheme::current();
    const Sale &s = m_sale;
    // card() fills this in; the same pattern is used by the other two cards.
    QVBoxLayout *col = nullptr;
    ErpTintBox *box = card(QStringLiteral("description"), QStringLiteral("单据信息"),
                           QStringLiteral("saleDetailDocument"), this, &col);
    auto *cells = new QWidget(box);
    auto *flow = new ErpFlowLayout(cells, 20, 12);
    flow->setContentsMargins(0, 0, 0, 0);
    // The order here is the order on screen. A sale without a customer and a customer without a
    // phone both pass an empty optional to erpOrDash, so the two cases look the same.
    const QList<QPair<QString, QString>> pairs{
        {QStringLiteral("客户"), s.customerName()},
        {QStringLiteral("联系电话"), erpOrDash(s.customer ? s.customer->phone : std::nullopt)},
        {QStringLiteral("会员号"), erpOrDash(s.customer ? s.customer->memberNo : std::nullopt)},
        {QStringLiteral("仓库"), s.warehouseName.value_or(QStringLiteral("—"))},
        {QStringLiteral("销售类型"), saleLabel(s.saleType)},
        {QStringLiteral("发货时间"), Sale::fullTime(s.shippedAt)},
        {QStringLiteral("作废时间"), Sale::fullTime(s.cancelledAt)},
        {QStringLiteral("备注"), erpOrDash(s.notes)},
    };
    const QFont valueFont = ErpText::bodySmall().font();
    for (const auto &[label, value] : pairs) {
        auto *cell = new QWidget(cells);
        // The fixed width makes the flow layout break into even columns, and the same 200 is given
        // to twoLines() below; the two numbers must change together.
        cell->setFixedWidth(200);
        auto *v = new QVBoxLayout(cell);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(3);
        v->addWidget(erpLabel(label, ErpText::micro().withWeight(400), theme.semantic.textFaint, cell));
        auto *valueLabel = erpLabel(twoLines(value, valueFont, 200), ErpText::bodySmall(), theme.text, cell);
        // The label is part of the object name, so each value can be found on its own.
        valueLabel->setObjectName(QStringLiteral("saleDetailValue:") + label);
        valueLabel->setWordWrap(true);
        // Holds the whole value, which the label itself may show shortened.
        valueLabel->setToolTip(value);
        valueLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        v->addWidget(valueLabel);
        flow->addWidget(cell);
    }
    col->addWidget(cells);
    return box;
}

QWidget *SaleDetailDialog::amountCard()
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    const Sale &s = m_sale;
    QVBoxLayout *col = nullptr;
    ErpTintBox *box =
        card(QStringLiteral("payments"), QStringLiteral("金额"), QStringLiteral("saleDetailAmounts"), this, &col);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(4);
    // Places one figure: its label in row 0 and its amount in row 1 of the given column. Equal
    // stretch shares the width evenly, and aligning to the bottom puts the larger first amount on
    // the same lower edge as the others.
    auto figure = [&](int column, const QString &label, ErpMoney *money, const QString &name) {
        grid->addWidget(erpLabel(label, ErpText::micro().withWeight(400), c.textFaint, box), 0, column);
        money->setObjectName(name);
        grid->addWidget(money, 1, column, Qt::AlignLeft | Qt::AlignBottom);
        grid->setColumnStretch(column, 1);
    };
    figure(0, QStringLiteral("应收"), new ErpMoney(s.totalAmount, 22, 700, box), QStringLiteral("saleDetailTotal"));
    figure(1, QStringLiteral("实收"), new ErpMoney(s.receivedAmount, 16, 600, box),
           QStringLiteral("saleDetailReceived"));
    // One test sets both weight and colour, so they cannot disagree: 700 and amber when something
    // is owed, 600 and muted otherwise.
    const bool owed = saleAboveHalfCent(s.debtAmount);
    auto *debt = new ErpMoney(s.debtAmount, 16, owed ? 700 : 600, box);
    debt->setColor(owed ? kAmber : c.textMuted);
    figure(2, QStringLiteral("欠款"), debt, QStringLiteral("saleDetailDebt"));
    auto *profit = new ErpMoney(s.profit, 16, 600, box);
    profit->setColorize(true);
    figure(3, QStringLiteral("毛利"), profit, QStringLiteral("saleDetailProfit"));
    // Without a margin text the label is left out; otherwise it goes to row 2 of column 3, right
    // under the profit.
    if (const std::optional<QString> rate = SaleTable::marginText(s)) {
        auto *rateLabel =
            erpLabel(QStringLiteral("毛利率 ") + *rate, ErpText::micro().withWeight(400), c.textFaint, box);
        rateLabel->setObjectName(QStringLiteral("saleDetailMargin"));
        grid->addWidget(rateLabel, 2, 3);
    }
    col->addLayout(grid);

    if (s.hasDiscount()) {
        col->addWidget(erpDivider(Qt::Horizontal, box));
        auto *chips = new QWidget(box);
        chips->setObjectName(QStringLiteral("saleDetailDiscounts"));
        auto *flow = new ErpFlowLayout(chips, 16, 8);
        flow->setContentsMargins(0, 0, 0, 0);
        // Makes one label and amount pair, always red, and adds it to the flow, which wraps when
        // the card is too narrow.
        auto chip = [&](const QString &label, double amount, bool bold, const QString &name) {
            auto *w = new QWidget(chips);
            w->setObjectName(name);
            auto *h = new QHBoxLayout(w);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(6);
            auto *l = erpLabel(label, ErpText::caption(), c.textMuted, w);
            l->setObjectName(name + QStringLiteral("Label"));
            h->addWidget(l);
            auto *m = new ErpMoney(amount, 13, bold ? 700 : 500, w);
            m->setColor(kRed);
            h->addWidget(m);
            flow->addWidget(w);
        };
        // Each kind of discount gets a chip only above zero, while the total always closes the
        // row. A manual discount of 5 with a coupon of 3 gives three chips: the two parts and the
        // total in bold.
        if (s.discount > 0)
            chip(QStringLiteral("人工折扣"), s.discount, false, QStringLiteral("saleDetailManualDiscount"));
        if (s.couponDiscount > 0) {
            // A missing code and an empty one both give the plain coupon label, so no empty
            // brackets appear.
            const QString code = s.couponCode.value_or(QString());
            chip(code.isEmpty() ? QStringLiteral("优惠券") : QStringLiteral("优惠券（") + code + QStringLiteral("）"),
                 s.couponDiscount, false, QStringLiteral("saleDetailCoupon"));
        }
        if (s.memberDiscount > 0)
            chip(QStringLiteral("会员折扣"), s.memberDiscount, false, QStringLiteral("saleDetailMemberDiscount"));
        chip(QStringLiteral("折扣合计"), s.discountTotal(), true, QStringLiteral("saleDetailDiscountTotal"));
        col->addWidget(chips);
    }
    return box;
}

QWidget *SaleDetailDialog::itemsCard()
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    const Sale &s = m_sale;
    // The count is left out at zero, because an empty list may only mean that the lines have not
    // arrived yet.
    const QString title =
        s.items.isEmpty() ? QStringLiteral("商品明细") : QStringLiteral("商品明细（%1 项）").arg(s.items.size());
    QVBoxLayout *col = nullptr;
    ErpTintBox *box = card(QStringLiteral("list_alt"), title, QStringLiteral("saleDetailItems"), this, &col);
    // Without lines, m_loading decides between the ring and the "no lines" text. Lines that are
    // already there stay visible during a reload, since this branch is then skipped.
    if (s.items.isEmpty()) {
        if (m_loading) {
            auto *ring = new ErpBusyRing(18, 2, c.textFaint, box);
            ring->setObjectName(QStringLiteral("saleDetailItemsLoading"));
            col->addWidget(ring, 0, Qt::AlignHCenter);
        } else {
            auto *none = erpLabel(QStringLiteral("暂无明细数据"), ErpText::bodySmall(), c.textFaint, box);
            none->setObjectName(QStringLiteral("saleDetailNoItems"));
            col->addWidget(none, 0, Qt::AlignHCenter);
        }
        return box;
    }
    auto *table = new ErpDataTable<SaleItem>(itemColumns(), box);
    table->setObjectName(QStringLiteral("saleDetailItemTable"));
    // The table must have its rows before it is of use, but its height below is worked out from
    // the sale: three lines give the header, three row heights and 3 pixels more. A change to the
    // row or header constants carries over by itself.
    table->setRows(s.items);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Every line shows: the body scrolls, not the table.
    table->setFixedHeight(ErpDataTableView::kHeaderHeight + 1 + int(s.items.size()) * ErpDataTableView::kRowHeight + 2);
    col->addWidget(table);
    return box;
}

// The one colour is used at full strength for icon and text, at 8 percent for the fill and at 24
// percent for the border.
QWidget *SaleDetailDialog::alertBox(const QColor &color, const QString &icon, const QString &text, const QString &name)
{
    auto *box = new ErpTintBox(erpWithOpacity(color, 0.08), ErpMetrics::smallRadius + 2, this);
    box->setObjectName(name);
    box->setBorder(erpWithOpacity(color, 0.24));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    row->addWidget(erpIconLabel(icon, color, 18, box), 0, Qt::AlignTop);
    auto *label = erpLabel(text, ErpText::bodySmall(), color, box);
    label->setObjectName(name + QStringLiteral("Text"));
    label->setWordWrap(true);
    // A QLabel guesses the format by default; forcing plain text shows a reason or message that
    // contains tags as it was written.
    label->setTextFormat(Qt::PlainText);
    row->addWidget(label, 1);
    return box;
}

QCoro::Task<void> SaleDetailDialog::loadDetail()
{
    // Without a controller there is nothing to ask, so the dialog goes on showing the sale it was
    // given.
    if (!m_controller)
        co_return;
    QPointer<SaleDetailDialog> self(this);
    // Loads may overlap (the first one and the one after an action): only the newest is shown.
    const quint64 seq = ++m_loadSeq;
    const SaleDetailResult result = co_await m_controller->fetchDetail(m_sale.id);
    // The pointer has to be tested first, as the other two tests read the dialog. If the opening
    // load has number 1 and the one after an action number 2, a late answer to the first finds 1
    // against 2 and is dropped without drawing.
    if (!self || isClosed() || seq != m_loadSeq)
        co_return;
    // Cleared on failure too, or the items card would keep its ring beside the error.
    m_loading = false;
    if (result.ok()) {
        // The sale is replaced only on success. A failure leaves the old one in place and adds a
        // message, which the next successful load removes.
        m_sale = *result.sale;
        m_loadError.reset();
    } else {
        m_loadError = result.userMessage();
    }
    render();
}

// Shared path of the three changing actions. The caller must have stored m_reason or m_returnLines
// beforehand, because only the kind of action is passed in.
QCoro::Task<void> SaleDetailDialog::run(Action action)
{
    // The callers tested this before their question, but another action may have started while it
    // was open, so it is tested again here.
    if (m_running || !m_controller)
        co_return;
    QPointer<SaleDetailDialog> self(this);
    QPointer<SaleListController> controller = m_controller;
    // Taken once before any wait, so the request concerns the sale as it was when the action
    // began.
    const qint64 id = m_sale.id;
    // Set before the first wait: from here on a second click finds the buttons disabled and the
    // guard above closed.
    m_running = true;
    render();
    SaleActionOutcome outcome;
    switch (action) {
    case Action::confirm: outcome = co_await controller->confirm(id); break;
    case Action::cancel: outcome = co_await controller->cancel(id, m_reason); break;
    case Action::giveBack: outcome = co_await controller->returnSale(id, m_returnLines); break;
    }
    if (!self || isClosed())
        co_return;
    // A plain refusal skips the reload and goes straight to its message. An unknown outcome is
    // reloaded like a success but still ends in the error branch below.
    if (outcome.ok() || outcome.unknown) {
        // Read the sale again before anything is offered once more: after an answer that never came, what the
        // server holds decides which actions are left.
        co_await loadDetail();
        if (!self || isClosed())
            co_return;
    }
    // Released only after the reload, so the buttons never come back on for the old status in
    // between. The render inside loadDetail() still ran with the flag set, which is why another
    // one is needed here.
    m_running = false;
    render();
    if (outcome.ok()) {
        ErpSnackOptions options;
        options.width = 200;
        ErpToast::snack(this, QStringLiteral("操作成功"), options);
    } else {
        ErpSnackOptions options;
        options.width = 360;
        options.color = kRed;
        // The error is read unchecked, so every outcome that is not ok must carry one, the unknown
        // outcome included.
        ErpToast::snack(this, *outcome.error, options);
    }
}

QCoro::Task<void> SaleDetailDialog::confirmSale()
{
    // Stops a second question from opening while an action is under way.
    if (m_running)
        co_return;
    QPointer<SaleDetailDialog> self(this);
    auto *question =
        new ErpConfirmDialog(QStringLiteral("确认发货"), confirmQuestion(), QStringLiteral("确认发货"), this);
    question->setObjectName(QStringLiteral("saleConfirmQuestion"));
    const bool yes = co_await erpAskAccepted(question);
    // The answer counts only if the dialog is still there and open; otherwise nothing is sent.
    if (!self || isClosed() || !yes)
        co_return;
    co_await run(Action::confirm);
}

QCoro::Task<void> SaleDetailDialog::cancelSale()
{
    if (m_running)
        co_return;
    QPointer<SaleDetailDialog> self(this);
    // The warning is chosen from the status at the moment of the click. An empty optional means
    // the question was dismissed; an empty string means it was confirmed without a reason and
    // still goes ahead.
    const std::optional<QString> reason = co_await SaleCancelDialog::ask(this, cancelWarning(m_sale.status));
    if (!self || isClosed() || !reason)
        co_return;
    m_reason = *reason;
    co_await run(Action::cancel);
}

QCoro::Task<void> SaleDetailDialog::returnGoods()
{
    if (m_running)
        co_return;
    QPointer<SaleDetailDialog> self(this);
    // The dialog gets the sale as last loaded, so the lines on offer are those the items card
    // shows.
    const std::optional<QList<SaleReturnLine>> lines = co_await SaleReturnDialog::ask(this, m_sale);
    // Nothing chosen is no request and no message.
    if (!self || isClosed() || !lines || lines->isEmpty())
        co_return;
    // Stored where run() reads it; the assignment must come before the call.
    m_returnLines = *lines;
    co_await run(Action::giveBack);
}

// Does not go through run(): m_running stays off and the sale is not reloaded. It uses no member
// after the wait, so it needs no guard.
QCoro::Task<void> SaleDetailDialog::printReceipt()
{
    if (m_running)
        co_return;
    co_await QuarnPrintReceiptDialog::ask(this, m_api, m_sale.id);
}

// Finishes when the dialog does and returns no result. The sale comes by value and is moved on,
// which keeps it independent of the list it was taken from.
QCoro::Task<void> SaleDetailDialog::ask(QWidget *parent, ErpApiClient &api, Sale sale, SaleListController *controller)
{
    co_await erpAsk(new SaleDetailDialog(api, std::move(sale), controller, parent));
}

// ---- the cancel question ----------------------------------------------------------------------------

SaleCancelDialog::SaleCancelDialog(const QString &warning, QWidget *parent)
    : ErpDialogFrame(400 + 48, 420, 24, parent)
{
    setObjectName(QStringLiteral("saleCancelDialog"));
    const ErpThemeData &theme = ErpTheme::current();
    QVBoxLayout *v = rootLayout();
    // The side margins of 24 and the text width of 400 add up to the frame's 448; change one and
    // the others have to follow.
    v->setContentsMargins(24, 20, 24, 16);
    v->setSpacing(14);
    v->addWidget(erpLabel(QStringLiteral("作废单据"), ErpText::titleMedium(), theme.text, this));
    auto *text = erpLabel(warning, ErpText::body(), theme.semantic.textMuted, this);
    text->setObjectName(QStringLiteral("saleCancelWarning"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setFixedWidth(400);
    v->addWidget(text);

    m_reason = new QLineEdit(this);
    m_reason->setObjectName(QStringLiteral("saleCancelReason"));
    m_reason->setPlaceholderText(QStringLiteral("作废原因（可选）"));
    m_reason->setFixedHeight(ErpMetrics::fieldHeight);
    // The same limit feeds the field and the counter, so the count shown cannot pass the number
    // after the slash by typing.
    erpLimitLength(m_reason, kReasonLimit);
    v->addWidget(m_reason);
    // Starts at zero by hand, because textChanged does not fire until the text first changes.
    m_count = erpLabel(QStringLiteral("0/%1").arg(kReasonLimit), ErpText::micro().withWeight(400),
                       theme.semantic.textFaint, this);
    m_count->setObjectName(QStringLiteral("saleCancelCount"));
    m_count->setAlignment(Qt::AlignRight);
    v->addWidget(m_count);
    // size() counts UTF-16 units, so a character outside the basic plane, such as most emoji, adds
    // two.
    connect(m_reason, &QLineEdit::textChanged, this,
            [this](const QString &t) { m_count->setText(QStringLiteral("%1/%2").arg(t.size()).arg(kReasonLimit)); });

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    const ErpDialogButtons buttons = erpAddDialogButtons(row, this, QStringLiteral("确认作废"));
    buttons.cancel->setObjectName(QStringLiteral("saleCancelDismiss"));
    buttons.submit->setObjectName(QStringLiteral("saleCancelConfirm"));
    erpSetButtonFill(buttons.submit, kRed);
    v->addLayout(row);
    // The two buttons only set the dialog's result code; ask() turns it into an empty optional or
    // the text.
    connect(buttons.cancel, &QPushButton::clicked, this, &ErpDialogFrame::reject);
    connect(buttons.submit, &QPushButton::clicked, this, &ErpDialogFrame::accept);
    adoptButtons(buttons);
    // Puts the cursor in the reason field, so typing can begin at once.
    m_reason->setFocus();
}

QString SaleCancelDialog::reason() const
{
    // Returned as typed, without trimming: a reason made of blanks is not empty.
    return m_reason->text();
}

QCoro::Task<std::optional<QString>> SaleCancelDialog::ask(QWidget *parent, QString warning)
{
    auto *dialog = new SaleCancelDialog(warning, parent);
    // Destroying the parent also deletes the dialog while the wait is on; the guard then turns
    // null, and the result is the same as a dismissal.
    QPointer<SaleCancelDialog> guard(dialog);
    const int code = co_await erpAwaitDialog(dialog);
    std::optional<QString> out;
    if (guard) {
        if (code == QDialog::Accepted)
            out = guard->reason();
        // Scheduled only after the reason has been read, and on both answers, so a dismissed
        // dialog does not linger under its parent.
        guard->deleteLater();
    }
    co_return out;
}
