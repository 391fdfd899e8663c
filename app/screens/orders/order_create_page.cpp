/*
 * Builds the page on which a sales or purchase order is put together, paid and saved. The draft
 * controller holds the choices, lines and amounts; the widgets write to it, and its changed signal
 * leads to a redraw of the lines, amounts and payment controls. The page itself keeps whether a
 * save or a collection runs, whether a WeChat charge is unsettled and whether the last save's
 * result is unknown. These flags decide which buttons work, whether leaving is blocked and which
 * questions come first. A WeChat sale with a received amount must be collected before submit()
 * saves it.
 */
#include "order_create_page.h"

#include "app/screens/orders/quarn_wechat_pay_dialog.h"
#include "app/screens/orders/widgets/order_line_table.h"
#include "app/screens/orders/widgets/order_product_finder.h"
#include "app/screens/shared/order_number_field.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_core/api/wechat_pay_api.h"
#include "erp_core/scan/erp_global_scanner.h"
#include "erp_core/scan/erp_scan_timing.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_busy_ring.h"
#include "erp_ui/components/erp_card.h"
#include "erp_ui/components/erp_chip.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_elided_label.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/components/erp_tint_box.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/layout/erp_layout_util.h"
#include "erp_ui/layout/erp_page.h"
#include "erp_ui/layout/erp_page_route.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <QVariantAnimation>

#include <cmath>

namespace {
// Compared with the draft's payment method, so it has to equal the code of the WeChat entry in
// orderPayMethods().
const QString kWechat = QStringLiteral("wechat");

QString subtitleOf(OrderKind kind)
{
    return kind == OrderKind::sale ? QStringLiteral("销售管理") : QStringLiteral("采购管理");
}

// A row of a label at the left and a value at the right.
QHBoxLayout *labelledRow(QWidget *label, QWidget *value)
{
    // Created without a parent: the column it is added to takes over the row and, with it, the two
    // widgets.
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(label);
    row->addStretch(1);
    row->addWidget(value);
    return row;
}

// The first message of the first field, when the refusal names fields; else the user message.
QString saveFailureText(const ApiException &error)
{
    // Three things have to hold before a field message is used: the map is there, it has an entry,
    // and that entry's first text is not empty. Otherwise the function falls through to the
    // general message, so the banner does not get an empty field text.
    if (error.fieldErrors && !error.fieldErrors->isEmpty()) {
        const QStringList first = error.fieldErrors->constBegin().value();
        if (!first.isEmpty() && !first.first().isEmpty())
            return first.first();
    }
    return error.userMessage();
}

// The two choices of the header card, side by side from a width on, else one above the other.
class OrderChoicesRow : public QWidget
{
public:
    explicit OrderChoicesRow(QWidget *parent = nullptr)
        : QWidget(parent)
        , m_box(new QBoxLayout(QBoxLayout::LeftToRight, this))
    {
        m_box->setContentsMargins(0, 0, 0, 0);
        m_box->setSpacing(12);
    }
    QBoxLayout *box() const { return m_box; }

protected:
    void resizeEvent(QResizeEvent *e) override
    {
        QWidget::resizeEvent(e);
        // A width of exactly kChoicesSideBySideFrom still counts as side by side. The direction is
        // set only when it differs, because setting it makes the layout run again, and this code
        // runs on each resize.
        const auto direction =
            width() >= OrderCreatePage::kChoicesSideBySideFrom ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        if (m_box->direction() != direction)
            m_box->setDirection(direction);
    }

private:
    QBoxLayout *m_box;
};

QComboBox *choiceBox(const QString &name)
{
    auto *box = new QComboBox;
    box->setObjectName(name);
    box->setFixedHeight(42);
    // The box asks for room for 8 characters and an icon instead of its longest entry, so a long
    // warehouse or partner name does not widen the card.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(8);
    return box;
}
} // namespace

// All three cards and both arrangements are built first, because placePanes() moves the panes
// between them and onDraftChanged() writes to widgets of the lines and amounts cards.
OrderCreatePage::OrderCreatePage(ErpApiClient &api, ErpSession &session, OrderKind kind, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_session(session)
    , m_kind(kind)
    , m_draft(new OrderDraftController(api, this))
{
    setObjectName(QStringLiteral("orderCreatePage"));
    connect(m_draft, &OrderDraftController::changed, this, &OrderCreatePage::onDraftChanged);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    const QString subtitle = subtitleOf(kind);
    m_frame = new ErpPage(orderKindTitle(kind), subtitle, this);
    m_frame->setBreadcrumbs({QStringLiteral("首页"), subtitle, orderKindTitle(kind)});

    // Drives the ring on the save buttons: 0 to 360 in 900 ms, so 180 after 450 ms, and a loop
    // count of -1 repeats it until it is stopped. redrawPayment() starts and stops it.
    m_spin = new QVariantAnimation(this);
    m_spin->setStartValue(0);
    m_spin->setEndValue(360);
    m_spin->setDuration(900);
    m_spin->setLoopCount(-1);

    m_cancel = erpButton(QStringLiteral("取消"), QStringLiteral("close"), ErpButtonKind::outlined);
    m_cancel->setObjectName(QStringLiteral("orderCancel"));
    // The returned task is not kept. A QCoro task starts at once and runs on without its handle,
    // which is why the coroutines of this page watch for its destruction themselves.
    connect(m_cancel, &QPushButton::clicked, this, [this] { leave(); });
    m_saveAction = erpButton(QStringLiteral("保存单据"), QStringLiteral("save"), ErpButtonKind::filled);
    m_saveAction->setObjectName(QStringLiteral("orderSaveAction"));
    connect(m_saveAction, &QPushButton::clicked, this, [this] { submit(); });
    // The spinner icon is drawn from the animation's value, so the button has to be repainted at
    // each step or the ring would stand still. qOverload picks the update() without arguments.
    connect(m_spin, &QVariantAnimation::valueChanged, m_saveAction, qOverload<>(&QWidget::update));
    m_frame->setActions({m_cancel, m_saveAction});

    auto *body = new QWidget;
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(8);
    m_error = new ErpBanner;
    m_error->setObjectName(QStringLiteral("orderError"));
    m_error->setClosable(true);
    bodyColumn->addSpacing(4);
    bodyColumn->addWidget(m_error);

    m_left = new QWidget;
    auto *leftColumn = new QVBoxLayout(m_left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(12);
    leftColumn->addWidget(buildHeaderCard());
    leftColumn->addWidget(buildLinesCard(), 1);
    m_leftScroll = erpVerticalScroller();
    m_leftScroll->setObjectName(QStringLiteral("orderLeftPane"));
    m_leftScroll->setWidget(m_left);
    // QScrollArea::setWidget switches the widget's background filling on, so it is switched off
    // after that call. The amounts card and the stacked column do the same.
    m_left->setAutoFillBackground(false);
    // Lets eventFilter() see when the content of the left pane asks for a new layout and may need
    // another height.
    m_left->installEventFilter(this);

    m_right = new QWidget;
    m_right->setObjectName(QStringLiteral("orderRightPane"));
    auto *rightColumn = new QVBoxLayout(m_right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    m_rightScroll = erpVerticalScroller();
    m_amountsCard = buildAmountsCard();
    m_rightScroll->setWidget(m_amountsCard);
    m_amountsCard->setAutoFillBackground(false);
    rightColumn->addWidget(m_rightScroll);

    // Two arrangements of the same panes; placePanes moves them between the two.
    m_panes = new QStackedWidget;
    m_panes->setObjectName(QStringLiteral("orderPanes"));
    auto *side = new QWidget;
    m_sideRow = new QHBoxLayout(side);
    m_sideRow->setContentsMargins(0, 0, 0, 0);
    m_sideRow->setSpacing(16);
    m_stackScroll = erpVerticalScroller();
    m_stackScroll->setObjectName(QStringLiteral("orderStackedPanes"));
    m_stackHost = new QWidget;
    m_stackColumn = new QVBoxLayout(m_stackHost);
    m_stackColumn->setContentsMargins(0, 0, 0, 0);
    m_stackColumn->setSpacing(16);
    m_stackScroll->setWidget(m_stackHost);
    m_stackScroll->viewport()->installEventFilter(this);
    m_stackHost->setAutoFillBackground(false);
    // The order gives the page numbers that placePanes() uses: 0 is side by side, 1 is the
    // scrolling column.
    m_panes->addWidget(side);
    m_panes->addWidget(m_stackScroll);
    bodyColumn->addWidget(m_panes, 1);
    m_frame->setBody(body);
    column->addWidget(m_frame);

    m_scanner = new ErpGlobalScanner(
        this, [this](const QString &code) { scanAdd(code); }, erpScanMinLength);

    // error() reads the banner's text, so dismissing the banner has to empty it as well; otherwise
    // a closed message could still count as the current error.
    connect(m_error, &ErpBanner::dismissed, this, [this] { setError(std::nullopt); });
    // The panes belong to neither arrangement until this first call.
    placePanes();
    onDraftChanged();
    // Runs once control is back in the event loop, so the options are requested after the
    // constructor has finished.
    QTimer::singleShot(0, this, [this] { loadOptions(); });
}

OrderCreatePage::~OrderCreatePage()
{
    // The draft is a child and is deleted by the base class destructor, after this class's own
    // part is gone. Without the disconnect, a signal sent that late could reach a page that is
    // already half destroyed.
    disconnect(m_draft, nullptr, this, nullptr);
}

QWidget *OrderCreatePage::buildHeaderCard()
{
    auto *card = new ErpCard(QStringLiteral("单据信息"));
    card->setObjectName(QStringLiteral("orderHeaderCard"));
    auto *row = new OrderChoicesRow;
    const ErpSemanticColors &c = ErpTheme::semantic();
    const ErpFieldOptions body{.label = ErpFieldLabel::body};
    m_warehouse = choiceBox(QStringLiteral("orderWarehouse"));
    // Kept on the box itself so that fillChoices() can give each entry the icon without knowing
    // which box it is filling.
    m_warehouse->setProperty("orderIcon", QStringLiteral("warehouse"));
    row->box()->addWidget(new ErpField(QStringLiteral("仓库"), m_warehouse, body), 1);
    m_partner = choiceBox(QStringLiteral("orderPartner"));
    m_partner->setProperty("orderIcon",
                           m_kind == OrderKind::sale ? QStringLiteral("person") : QStringLiteral("local_shipping"));
    row->box()->addWidget(new ErpField(orderKindPartnerLabel(m_kind), m_partner, body), 1);
    Q_UNUSED(c);
    // activated is sent for a choice made by the user, not for changes made in code. That matters
    // because fillChoices() clears and refills the boxes, which must not overwrite the ids in the
    // draft. The item data holds the id.
    connect(m_warehouse, &QComboBox::activated, this,
            [this](int index) { m_draft->warehouseId = m_warehouse->itemData(index).toLongLong(); });
    connect(m_partner, &QComboBox::activated, this,
            [this](int index) { m_draft->partnerId = m_partner->itemData(index).toLongLong(); });
    card->setBody(row);
    return card;
}

QWidget *OrderCreatePage::buildLinesCard()
{
    m_linesCard = new ErpCard(QStringLiteral("商品明细"));
    m_linesCard->setObjectName(QStringLiteral("orderLinesCard"));
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    m_finder = new OrderProductFinder(m_api, *m_draft, m_kind == OrderKind::purchase);
    col->addWidget(m_finder);
    m_lines = new OrderLineTable;
    m_lines->setObjectName(QStringLiteral("orderLineTable"));
    // placeLeftHeight() restores the same 120 when it releases the fixed height, so the two values
    // belong together.
    m_lines->setMinimumHeight(120);
    col->addWidget(m_lines, 1);
    // Edits name their line by key instead of row number, so they reach the right line even if the
    // rows have moved. They go to the draft, and the table is filled from there in
    // onDraftChanged().
    connect(m_lines, &OrderLineTable::quantityCommitted, this,
            [this](const OrderLineKey &key, double q) { m_draft->setQuantity(key, q); });
    connect(m_lines, &OrderLineTable::priceCommitted, this,
            [this](const OrderLineKey &key, double p) { m_draft->setPrice(key, p); });
    connect(m_lines, &OrderLineTable::removeRequested, this, [this](const OrderLineKey &key) { m_draft->remove(key); });
    m_linesCard->setBody(content);
    return m_linesCard;
}

// For a sale the card also gets the payment chips and the WeChat box. A purchase does not create
// these widgets, so code that touches them has to check m_kind first, as redrawPayment() does.
ErpCard *OrderCreatePage::buildAmountsCard()
{
    const ErpThemeData &theme = ErpTheme::current();
    const ErpSemanticColors &c = theme.semantic;
    const bool sale = m_kind == OrderKind::sale;
    auto *card = new ErpCard(QStringLiteral("金额与收款"));
    card->setObjectName(QStringLiteral("orderAmountsCard"));
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

    m_subtotal = erpLabel(QString(), ErpText::money(theme.text, 15, 600), theme.text);
    m_subtotal->setObjectName(QStringLiteral("orderSubtotal"));
    col->addLayout(labelledRow(erpLabel(QStringLiteral("商品金额"), ErpText::bodySmall(), c.textMuted), m_subtotal));

    // Both amounts the same way: "¥ " inside the field, the digits from the left.
    m_discount = new OrderNumberField(OrderNumberField::Kind::amount, QStringLiteral("¥ "));
    m_discount->setObjectName(QStringLiteral("orderDiscount"));
    m_discount->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_discount->setMinimumHeight(ErpMetrics::fieldHeight + 4);
    connect(m_discount, &OrderNumberField::committed, this, [this](double v) { m_draft->setDiscount(v); });
    col->addWidget(new ErpField(QStringLiteral("优惠金额"), m_discount));

    col->addWidget(erpDivider());
    m_total = new ErpMoney(0, 22, 700);
    m_total->setObjectName(QStringLiteral("orderTotal"));
    m_total->setColor(theme.primary);
    col->addLayout(labelledRow(erpLabel(sale ? QStringLiteral("应收金额") : QStringLiteral("采购金额"),
                                        ErpText::body().withWeight(500), theme.text),
                               m_total));

    m_received = new OrderNumberField(OrderNumberField::Kind::amount, QStringLiteral("¥ "));
    m_received->setObjectName(QStringLiteral("orderReceived"));
    m_received->setLive(true);
    m_received->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_received->setMinimumHeight(ErpMetrics::fieldHeight + 4);
    m_received->setPlaceholderText(QStringLiteral("0.00"));
    connect(m_received, &OrderNumberField::committed, this, [this](double v) { m_draft->setReceived(v); });
    col->addWidget(new ErpField(sale ? QStringLiteral("实收金额") : QStringLiteral("已付金额"), m_received));

    m_quickRow = new QWidget;
    m_quickRow->setObjectName(QStringLiteral("orderQuickAmounts"));
    // The layout installs itself on the row through its parent argument. It needs no member, as
    // redrawAmounts() reaches it through m_quickRow->layout().
    new ErpFlowLayout(m_quickRow, 8, 8);
    m_quickRow->layout()->setContentsMargins(0, 0, 0, 0);
    col->addWidget(m_quickRow);

    m_balanceRow = new QWidget;
    auto *balance = new QHBoxLayout(m_balanceRow);
    balance->setContentsMargins(0, 0, 0, 0);
    m_balanceLabel = erpLabel(QString(), ErpText::bodySmall(), c.textMuted);
    m_balanceLabel->setObjectName(QStringLiteral("orderBalanceLabel"));
    m_balance = erpLabel(QString(), ErpText::money(std::nullopt, 15, 600), theme.text);
    m_balance->setObjectName(QStringLiteral("orderBalance"));
    balance->addWidget(m_balanceLabel);
    balance->addStretch(1);
    balance->addWidget(m_balance);
    m_balanceRow->setVisible(false);
    col->addWidget(m_balanceRow);

    if (sale) {
        col->addWidget(erpLabel(QStringLiteral("收款方式"), ErpText::bodySmall().withWeight(500), c.textMuted));
        m_methods = new ErpChipGroup;
        m_methods->setObjectName(QStringLiteral("orderPayMethods"));
        for (const OrderPayMethod &m : orderPayMethods())
            m_methods->addChip(m.label, m.code)->setObjectName(QStringLiteral("orderPay_") + m.code);
        // Set before chosen is connected, so that the starting value cannot come back through
        // setPayMethod().
        m_methods->setValue(m_draft->payMethod());
        connect(m_methods, &ErpChipGroup::chosen, this, [this](const QVariant &v) { setPayMethod(v.toString()); });
        col->addWidget(m_methods);

        m_wechat = new QStackedWidget;
        m_wechat->setObjectName(QStringLiteral("orderWechat"));
        m_collect = erpButton(QStringLiteral("去收款"), QStringLiteral("qr_code_scanner"), ErpButtonKind::filled);
        m_collect->setObjectName(QStringLiteral("orderCollect"));
        m_collect->setFixedHeight(40);
        connect(m_collect, &QPushButton::clicked, this, [this] { startWechatPay(); });
        // Page 0 is the button that starts a collection; the tinted box added below becomes page
        // 1. redrawPayment() chooses between them by these numbers.
        m_wechat->addWidget(m_collect);
        auto *box = new ErpTintBox(c.successBg, 8);
        box->setObjectName(QStringLiteral("orderCollectedBox"));
        auto *boxRow = new QHBoxLayout(box);
        boxRow->setContentsMargins(12, 6, 6, 6);
        boxRow->setSpacing(8);
        auto *check = new QLabel;
        check->setPixmap(ErpIcons::pixmap(ErpIconName::checkCircle, c.successColor, 18, devicePixelRatioF()));
        boxRow->addWidget(check);
        m_collected = erpLabel(QString(), ErpText::bodySmall().withWeight(500), c.successColor);
        m_collected->setObjectName(QStringLiteral("orderCollected"));
        m_collected->setMinimumWidth(40);
        // With the Ignored policy the length of the trade number does not count towards the card's
        // width. The minimum of 40 keeps part of it visible, and the tooltip set in
        // redrawPayment() holds the whole number.
        m_collected->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        boxRow->addWidget(m_collected, 1);
        m_redo = erpButton(QStringLiteral("重来"), QString(), ErpButtonKind::text);
        m_redo->setObjectName(QStringLiteral("orderRedo"));
        connect(m_redo, &QPushButton::clicked, this, &OrderCreatePage::redo);
        boxRow->addWidget(m_redo);
        m_wechat->addWidget(box);
        col->addWidget(m_wechat);
    }

    m_notes = new QPlainTextEdit;
    m_notes->setObjectName(QStringLiteral("orderNotes"));
    // Tab moves on to the next field instead of putting a tab character into the notes.
    m_notes->setTabChangesFocus(true);
    // Room for two lines of text plus 18 pixels: a line spacing of 17 gives 2 * 17 + 18 = 52.
    m_notes->setFixedHeight(2 * m_notes->fontMetrics().lineSpacing() + 18);
    col->addWidget(new ErpField(QStringLiteral("备注（选填）"), m_notes));

    m_saveButton = erpButton(QStringLiteral("保存单据"), QStringLiteral("check"), ErpButtonKind::filled);
    m_saveButton->setObjectName(QStringLiteral("orderSave"));
    m_saveButton->setFixedHeight(44);
    // A second way into submit() beside the button in the page header. redrawPayment() treats the
    // two as a pair, so they are enabled and show the spinner together.
    connect(m_saveButton, &QPushButton::clicked, this, [this] { submit(); });
    connect(m_spin, &QVariantAnimation::valueChanged, m_saveButton, qOverload<>(&QWidget::update));
    col->addWidget(m_saveButton);
    col->addStretch(1);
    card->setBody(content);
    card->setMinimumWidth(280);
    return card;
}

std::optional<QString> OrderCreatePage::error() const
{
    // The banner's text is the one place where the message is kept. Empty text means no error,
    // which matches setError() turning nullopt into an empty string.
    const QString text = m_error->text();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

void OrderCreatePage::setError(const std::optional<QString> &message)
{
    m_error->showMessage(message.value_or(QString()));
}

void OrderCreatePage::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // The arrangement comes first, because placeLeftHeight() reads m_sideBySide, which
    // placePanes() may just have changed.
    placePanes();
    placeLeftHeight();
}

void OrderCreatePage::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Checked again on showing, since the window's width may have changed without a resize of this
    // page while it was hidden.
    placePanes();
    placeLeftHeight();
}

void OrderCreatePage::placePanes()
{
    const bool side = m_frame->windowWidth() >= kSideBySideFrom;
    // m_placed marks the first call. Without it, a starting value of m_sideBySide that happens to
    // match would end the method with the panes in neither layout.
    if (m_placed && side == m_sideBySide)
        return;
    m_placed = true;
    m_sideBySide = side;
    if (side) {
        // The panes leave the old layout before they enter the new one. On the first call they are
        // in neither, and removing them then does nothing.
        m_stackColumn->removeWidget(m_leftScroll);
        m_stackColumn->removeWidget(m_right);
        // The stacked arrangement fixes the height, which sets both the minimum and the maximum,
        // so both are released here. The other branch does the same for the fixed width of the
        // right pane.
        m_leftScroll->setMinimumHeight(0);
        m_leftScroll->setMaximumHeight(QWIDGETSIZE_MAX);
        m_right->setFixedWidth(kRightPaneWidth);
        m_right->setMinimumHeight(0);
        m_rightScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_sideRow->addWidget(m_leftScroll, 1);
        m_sideRow->addWidget(m_right);
        m_panes->setCurrentIndex(0);
    } else {
        m_sideRow->removeWidget(m_leftScroll);
        m_sideRow->removeWidget(m_right);
        m_leftScroll->setFixedHeight(stackedLeftHeight());
        m_right->setMinimumWidth(0);
        m_right->setMaximumWidth(QWIDGETSIZE_MAX);
        // In the scrolling column the amounts take the room they need and do not scroll on their own.
        m_rightScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // With its scroll bar off, the pane must be as tall as the card or the lower part would be
        // cut: a card that asks for 600 pixels gives a minimum of 602.
        m_right->setMinimumHeight(m_amountsCard->sizeHint().height() + 2);
        m_stackColumn->addWidget(m_leftScroll);
        m_stackColumn->addWidget(m_right);
        m_panes->setCurrentIndex(1);
    }
    // A widget that moves to another parent is hidden by Qt, so both panes are shown explicitly.
    m_leftScroll->show();
    m_right->show();
}

// The largest of three heights wins. With a view of 700 pixels and content that needs 850, the
// result is 850, as long as kStackedLeftHeight is not greater still.
int OrderCreatePage::stackedLeftHeight() const
{
    // The column scrolls as a whole: the left pane is not made to scroll inside it as well, and it is as tall as
    // the column's view, so that the lines take the page's height rather than a box of their own.
    return std::max({kStackedLeftHeight, m_stackScroll->viewport()->height(), m_left->minimumSizeHint().height()});
}

bool OrderCreatePage::eventFilter(QObject *watched, QEvent *event)
{
    const bool relevant = (watched == m_left && event->type() == QEvent::LayoutRequest) ||
                          (watched == m_stackScroll->viewport() && event->type() == QEvent::Resize);
    // Two events can change the stacked height: a layout request from the left content and a
    // resize of the column's view. Side by side the height has to stay free, so nothing is fixed
    // then. The event is passed on in both cases.
    if (relevant && m_placed && !m_sideBySide)
        m_leftScroll->setFixedHeight(stackedLeftHeight());
    return QWidget::eventFilter(watched, event);
}

void OrderCreatePage::placeLeftHeight()
{
    // The stacked arrangement does not count as short, so a change to it also releases heights
    // that were fixed while the panes stood side by side.
    const bool shortLeft = m_leftScroll->viewport()->height() < kShortLeftBelow && m_sideBySide;
    if (shortLeft == m_shortLeft)
        return;
    m_shortLeft = shortLeft;
    if (shortLeft) {
        // In a low window the card and its table keep a usable height, and the left pane scrolls,
        // instead of the table being squeezed down to a few rows.
        m_linesCard->setFixedHeight(420);
        m_lines->setFixedHeight(220);
    } else {
        // setFixedHeight set both limits, so both have to be lifted for the card and the table to
        // grow with the page again.
        m_linesCard->setMinimumHeight(0);
        m_linesCard->setMaximumHeight(QWIDGETSIZE_MAX);
        m_lines->setMinimumHeight(120);
        m_lines->setMaximumHeight(QWIDGETSIZE_MAX);
    }
}

QCoro::Task<void> OrderCreatePage::loadOptions()
{
    // The page can be closed while the lists are loading; the pointer is then null and the
    // coroutine ends without touching it.
    QPointer<OrderCreatePage> self(this);
    co_await m_draft->loadOptions(orderKindPartnerPath(m_kind));
    if (!self)
        co_return;
    // The boxes are filled before a failure is reported, so a list that did arrive can be used
    // even if the other one failed.
    fillChoices();
    // A failed list is said, not shown as an empty choice alone.
    if (const auto failed = m_draft->optionsError())
        setError(*failed);
}

void OrderCreatePage::fillChoices()
{
    auto fill = [](QComboBox *box, const QList<OrderOption> &options, std::optional<qint64> chosen) {
        const QIcon icon = ErpIcons::icon(box->property("orderIcon").toString(), ErpTheme::semantic().textMuted);
        box->clear();
        int index = -1;
        for (const OrderOption &o : options) {
            box->addItem(icon, o.name, o.id);
            // The entry was just added, so its row is the count minus one: for the ids 3, 7 and 9
            // with 7 chosen, the index becomes 1. Should an id occur twice, the first entry is
            // kept.
            if (chosen && o.id == *chosen && index < 0)
                index = box->count() - 1;
        }
        // Needed also when nothing matched: a combo box selects its first entry by itself once it
        // is filled, and -1 takes that back. Otherwise the box would show a warehouse or partner
        // that the draft does not have.
        box->setCurrentIndex(index);
    };
    fill(m_warehouse, m_draft->warehouses(), m_draft->warehouseId);
    fill(m_partner, m_draft->partners(), m_draft->partnerId);
}

void OrderCreatePage::onDraftChanged()
{
    // Counts the lines, not the pieces: two lines with a quantity of 5 each are shown as "共 2 行".
    m_linesCard->setSubtitle(QStringLiteral("共 %1 行").arg(m_draft->lines().size()));
    m_lines->setLines(m_draft->lines());
    redrawAmounts();
    redrawPayment();
}

void OrderCreatePage::redrawAmounts()
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    m_subtotal->setText(QStringLiteral("¥") + ErpMoney::formatNumber(m_draft->subtotal()));
    m_discount->setValue(m_draft->discount());
    m_total->setAmount(m_draft->total());

    // One chip for the total and one for it rounded up to the yuan, when that differs.
    const double total = m_draft->total();
    QList<double> values{total};
    const double up = std::ceil(total);
    // The printed texts are compared, so two chips that would read the same cannot appear. A total
    // of 12.3 gives chips for 12.3 and 13, while a total of 12 rounds up to itself and gives one.
    if (ErpMoney::formatNumber(up) != ErpMoney::formatNumber(total))
        values.append(up);
    // The chips are rebuilt only when their amounts differ from the last ones. Otherwise each
    // redraw would delete and recreate them, even one caused by a click on a chip.
    if (values != m_quickValues) {
        m_quickValues = values;
        erpClearLayout(m_quickRow->layout());
        for (double v : values) {
            auto *chip = new ErpChip(QStringLiteral("¥") + ErpMoney::formatNumber(v), ErpChip::Mode::action);
            chip->setObjectName(QStringLiteral("orderQuickAmount"));
            connect(chip, &ErpChip::clicked, this, [this, v] { quickAmount(v); });
            m_quickRow->layout()->addWidget(chip);
        }
        erpShowAdded(m_quickRow->layout());
    }

    const bool sale = m_kind == OrderKind::sale;
    // The balance is shown for sales, and only once something has been received; a purchase keeps
    // the row hidden.
    m_balanceRow->setVisible(sale && m_draft->receivedAmount() > 0);
    // A shortfall above 0 is shown as "还差" in the warning colour. At exactly 0 the other branch
    // runs, so an amount paid in full appears as change.
    if (m_draft->shortfall() > 0) {
        m_balanceLabel->setText(QStringLiteral("还差"));
        m_balance->setText(QStringLiteral("¥") + ErpMoney::formatNumber(m_draft->shortfall()));
        m_balance->setStyleSheet(QString());
        QPalette pal = m_balance->palette();
        pal.setColor(QPalette::WindowText, ErpTheme::bad());
        m_balance->setPalette(pal);
    } else {
        m_balanceLabel->setText(QStringLiteral("应找零"));
        m_balance->setText(QStringLiteral("¥") + ErpMoney::formatNumber(m_draft->change()));
        QPalette pal = m_balance->palette();
        pal.setColor(QPalette::WindowText, c.successColor);
        m_balance->setPalette(pal);
    }
}

// Brings the payment controls and both save buttons in line with the flags and the draft. Code
// that changes m_saving, m_collecting or m_unsettled has to call it afterwards, since the flags
// send no signal of their own.
void OrderCreatePage::redrawPayment()
{
    const std::optional<OrderCollectedPayment> paid = m_draft->collectedPayment();
    // The amount taken is the amount received: it is not typed over while the payment stands.
    m_received->setReadOnly(paid.has_value());
    m_quickRow->setEnabled(!paid && !m_saving);
    // Saving and collecting both lock the save buttons and "去收款", whereas "取消" and "重来" are locked
    // by a running save alone.
    const bool busy = m_saving || m_collecting;
    m_cancel->setEnabled(!m_saving);
    for (QPushButton *save : {m_saveAction, m_saveButton}) {
        save->setEnabled(!busy);
        if (m_saving) {
            save->setIcon(ErpBusyRing::spinnerIcon(16, 2, Qt::white, m_spin));
            save->setText(QStringLiteral("保存中…"));
        } else {
            save->setIcon(
                ErpIcons::icon(save == m_saveAction ? QStringLiteral("save") : QStringLiteral("check"), Qt::white));
            save->setText(QStringLiteral("保存单据"));
        }
    }
    // Starting an animation that runs, or stopping one that stands, has no effect, so this can be
    // repeated at each redraw without making the ring jump.
    if (m_saving)
        m_spin->start();
    else
        m_spin->stop();
    updateLeaving();
    // The leave block above concerns both kinds of order. The widgets from here on exist for a
    // sale only, so a purchase must return at this point.
    if (m_kind != OrderKind::sale)
        return;
    m_methods->setValue(m_draft->payMethod());
    m_wechat->setVisible(m_draft->payMethod() == kWechat);
    m_wechat->setCurrentIndex(paid ? 1 : 0);
    m_collect->setEnabled(!busy);
    m_redo->setEnabled(!m_saving);
    m_collected->setText(paid ? QStringLiteral("微信已收款：") + paid->outTradeNo : QString());
    m_collected->setToolTip(paid ? paid->outTradeNo : QString());
}

// A running collection and an unsettled charge block leaving too, not just the cases named below.
// As redrawPayment() calls this, a flag has to be changed before the redraw, or the block would
// follow its old value.
void OrderCreatePage::updateLeaving()
{
    // Leaving is blocked while the save runs, and while a collected payment stands ("取消" asks first).
    ErpPageRoute::setLeaveBlocked(this, m_saving || m_collecting || m_draft->collectedPayment().has_value() ||
                                            m_unsettled.has_value());
    // Signing out would leave these behind: the shell's question names them.
    QStringList held;
    if (const auto paid = m_draft->collectedPayment())
        held << paid->outTradeNo;
    if (m_unsettled)
        held << m_unsettled->outTradeNo;
    // Also called with an empty list, so that the page reports no number once neither a collected
    // nor an unsettled charge is left.
    WechatPendingCharges::set(this, held);
}

void OrderCreatePage::setSaving(bool saving)
{
    // The flag is set first because redrawPayment() reads it to lock the buttons and start the
    // spinner.
    m_saving = saving;
    redrawPayment();
}

void OrderCreatePage::scanAdd(const QString &code)
{
    m_finder->scanAdd(code);
}

void OrderCreatePage::setPayMethod(const QString &code)
{
    // A returned message means the draft has refused and kept its old method. The chips may
    // already show the one that was clicked, so they are set back to the draft's.
    if (const auto refused = m_draft->setPayMethod(code)) {
        setError(*refused);
        m_methods->setValue(m_draft->payMethod());
    }
    redrawPayment();
}

void OrderCreatePage::redo()
{
    // The payment must not be taken out of the draft while the order that contains it is being
    // saved. The button is disabled then as well; this test covers calls that come another way.
    if (m_saving)
        return;
    if (const auto refused = m_draft->forgetPayment())
        setError(*refused);
    redrawPayment();
}

void OrderCreatePage::quickAmount(double value)
{
    // A collected payment fixes the received amount, so a chip must not replace it.
    if (m_draft->collectedPayment())
        return;
    // The field and the draft are set separately: for 13 the field reads "13.00" while the draft
    // receives the number itself.
    m_received->setText(QString::number(value, 'f', 2));
    m_draft->setReceived(value);
}

QCoro::Task<void> OrderCreatePage::startWechatPay()
{
    if (m_saving || m_collecting || m_draft->collectedPayment())
        co_return;
    // The amount typed as received is collected, or the whole total if none was entered. With a
    // total of 80, a received amount of 50 charges 50 and a received amount of 0 charges 80.
    const double amount = m_draft->receivedAmount() > 0 ? m_draft->receivedAmount() : m_draft->total();
    // Written as a negation so that a value that is not a number is refused along with zero and
    // negative amounts.
    if (!(amount > 0)) {
        setError(QStringLiteral("收款金额必须大于 0"));
        co_return;
    }
    QPointer<OrderCreatePage> self(this);
    // Set before the coroutine is suspended, so a second click meets the test at the top and no
    // second dialog opens. The redraw then locks the buttons.
    m_collecting = true;
    redrawPayment();
    // Copied because m_unsettled is replaced once the dialog answers, and the earlier charge is
    // still needed to find the amount. If 80 was left unsettled and the draft now asks for 100, an
    // outcome with the earlier trade number is recorded as 80.
    const std::optional<QuarnWechatPayUnsettled> carried = m_unsettled;
    const QuarnWechatPayCollection got =
        co_await QuarnWechatPayDialog::collect(this, m_api, QStringLiteral("商品消费"), amount, carried);
    if (!self)
        co_return;
    m_collecting = false;
    // Takes over the dialog's view in both directions: a charge that is still open stays for the
    // next attempt, and one that has been settled is cleared.
    m_unsettled = got.unsettled;
    if (!got.outcome) {
        setError(m_unsettled ? QStringLiteral("微信扣款结果未知（单号 %1），顾客可能已经付款。再次点「去收款」"
                                              "会先核实这笔扣款")
                                   .arg(m_unsettled->outTradeNo)
                             : QStringLiteral("微信收款未完成"));
        // Needed on this path as well: it unlocks the buttons, and it keeps leaving blocked if a
        // charge is still unsettled.
        redrawPayment();
        co_return;
    }
    // A charge carried over from an earlier dialog was made for its own amount.
    const double paidAmount = carried && got.outcome->outTradeNo == carried->outTradeNo ? carried->amount : amount;
    setError(std::nullopt);
    m_received->setText(QString::number(paidAmount, 'f', 2));
    // Once the draft has this payment, the redraw makes the received field read-only and turns the
    // WeChat box to its collected page, and submit() lets the sale through.
    m_draft->setCollectedPayment({got.outcome->outTradeNo, got.outcome->transactionId, paidAmount});
    redrawPayment();
}

// The tests come in order: a save or collection already running, the draft's own validation, a
// WeChat amount not yet collected, and the question after an uncertain save. Only then is the
// order sent.
QCoro::Task<void> OrderCreatePage::submit()
{
    if (m_saving || m_collecting)
        co_return;
    if (const auto invalid = m_draft->validate()) {
        setError(*invalid);
        co_return;
    }
    // A WeChat sale with nothing received passes this test, since there is no amount to collect.
    if (m_kind == OrderKind::sale && m_draft->payMethod() == kWechat && !m_draft->collectedPayment() &&
        m_draft->receivedAmount() > 0) {
        setError(QStringLiteral("请先完成微信收款，再提交单据"));
        co_return;
    }
    QPointer<OrderCreatePage> self(this);
    if (m_saveUncertain) {
        // The last save may have reached the server: a second one could make the order twice.
        auto *ask =
            new ErpConfirmDialog(QStringLiteral("上次保存结果未知"),
                                 QStringLiteral("上次保存时没有收到服务器的答复，单据可能已经保存。请先到单据列表核对；"
                                                "确定要再保存一次吗？"),
                                 QStringLiteral("再保存一次"), this);
        ask->setObjectName(QStringLiteral("orderSaveAgain"));
        const bool again = co_await erpAskAccepted(ask);
        // m_saving is tested again because the question leaves time for another submit() to start
        // saving.
        if (!self || !again || m_saving)
            co_return;
    }
    setError(std::nullopt);
    // Comes before the wait, so that a second click during the save is turned away by the first
    // test of this method.
    setSaving(true);
    // The notes are not copied to the draft while they are typed; they are read here, at the
    // moment of saving.
    const ApiResult r = co_await m_draft->save(m_kind, m_notes->toPlainText());
    if (!self)
        co_return;
    // Done before the result is examined, so the buttons work again after a success and after a
    // failure.
    setSaving(false);
    if (r.ok()) {
        m_saveUncertain = false;
        ErpToast::success(this,
                          m_kind == OrderKind::sale ? QStringLiteral("销售单已保存") : QStringLiteral("采购单已保存"));
        // A collected payment still in the draft keeps the block in place after setSaving(false).
        // It is saved with the order now, so the block is lifted before the page closes. The true
        // given to pop tells the opener that an order was saved, where leave() gives false.
        ErpPageRoute::setLeaveBlocked(this, false);
        ErpPageRoute::pop(this, true);
        co_return;
    }
    // Remembers whether the order may have been stored despite the error. If so, the next submit()
    // asks before sending it again; a clear refusal resets the flag, and the next try goes
    // straight through.
    m_saveUncertain = WechatPayApi::outcomeUncertain(*r.error);
    if (m_saveUncertain)
        setError(QStringLiteral("保存结果未知：") + r.userMessage() +
                 QStringLiteral("。单据可能已经保存，请先到单据列表核对，避免重复开单"));
    else
        setError(saveFailureText(*r.error));
}

QCoro::Task<void> OrderCreatePage::leave()
{
    if (m_saving)
        co_return;
    // A collected payment is asked about first, and the unsettled charge only if there is none, so
    // one question appears at most. With neither, the page closes without asking.
    if (const auto paid = m_draft->collectedPayment()) {
        QPointer<OrderCreatePage> self(this);
        auto *ask = new ErpConfirmDialog(
            QStringLiteral("放弃已收的微信款？"),
            QStringLiteral(
                "这张单据已收微信款 ¥%1（%2）。离开后单据不会保存，这笔收款需要到微信商户平台退款。确定离开吗？")
                .arg(ErpMoney::formatNumber(paid->amount), paid->outTradeNo),
            QStringLiteral("仍要离开"), this);
        ask->setObjectName(QStringLiteral("orderLeavePaid"));
        const bool go = co_await erpAskAccepted(ask);
        if (!self || !go)
            co_return;
    } else if (m_unsettled) {
        QPointer<OrderCreatePage> self(this);
        auto *ask = new ErpConfirmDialog(
            QStringLiteral("微信扣款结果未知"),
            QStringLiteral(
                "这张单据有一笔微信扣款（%1）结果未知，顾客可能已经付款。离开后单据不会保存，请到微信商户平台核对。"
                "确定离开吗？")
                .arg(m_unsettled->outTradeNo),
            QStringLiteral("仍要离开"), this);
        ask->setObjectName(QStringLiteral("orderLeaveUnsettled"));
        const bool go = co_await erpAskAccepted(ask);
        if (!self || !go)
            co_return;
    }
    // A payment or charge that the user has agreed to leave behind still keeps the block set, so
    // it has to be lifted before the page is closed.
    ErpPageRoute::setLeaveBlocked(this, false);
    ErpPageRoute::pop(this, false);
}
