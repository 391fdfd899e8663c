/*
 * Builds a return against one purchase: the user picks it, its returnable lines are fetched,
 * quantities are typed in, and the result is sent after a confirmation. The page's state is the
 * fetched eligibility, the lines made from it and the loading, submitting and error members;
 * redraw() derives the visible state from these and from the text in the fields. Changes to the
 * eligibility have to be followed by rebuildLines() and then redraw(), as load() does. Picking,
 * loading and submitting are coroutines, so each checks after a wait that the page still exists
 * and that its answer still counts.
 */
#include "purchase_return_create_page.h"

#include "app/screens/purchases/purchase_picker_dialog.h"
#include "app/state/list/action_outcome.h"
#include "app/state/purchases/purchase_list_controller.h"
#include "app/state/purchases/purchase_return_controller.h"
#include "erp_core/util/json_readers.h"
#include "erp_ui/layout/erp_side_panel.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_busy_ring.h"
#include "erp_ui/components/erp_card.h"
#include "erp_ui/components/erp_money_edit.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_elided_label.h"
#include "erp_ui/components/erp_error_card.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/layout/erp_layout_util.h"
#include "erp_ui/layout/erp_page.h"
#include "erp_ui/layout/erp_page_route.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace {
// The summary beside the lines from this body width; narrower, under them.
constexpr int kSummaryBesideFrom = 980;
// Fills the error card once, at construction. When a load fails the same text goes into
// m_loadError, of which redraw() uses just the presence, to show or hide the card.
const QString kLoadFailed = QStringLiteral("无法读取该采购单的可退明细，请重试");

// The line's colour is read from the theme when it is made, and it is not updated afterwards.
QFrame *divider(QWidget *parent = nullptr)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(ErpTheme::semantic().borderColor.name()));
    return line;
}

// A label and its value, one over the other.
QWidget *pair(const QString &label, QLabel **value, bool mono)
{
    auto *box = new QWidget;
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 24, 0);
    col->setSpacing(2);
    col->addWidget(erpLabel(label, ErpText::micro(), ErpTheme::semantic().textFaint));
    *value = erpLabel(QString(), mono ? ErpText::mono(13).withWeight(600) : ErpText::bodySmall().withWeight(600),
                      ErpTheme::current().text);
    // The value label starts empty and is handed back through the pointer, so that redraw() can
    // fill it once a purchase is held.
    col->addWidget(*value);
    return box;
}

// A row of the summary: the label at the left, the value at the right.
QWidget *summaryRow(const QString &label, QLabel **value, const QString &name)
{
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(erpLabel(label, ErpText::bodySmall(), ErpTheme::semantic().textMuted));
    h->addStretch();
    *value = erpLabel(QString(), ErpText::mono(13).withWeight(600), ErpTheme::current().text);
    (*value)->setObjectName(name);
    h->addWidget(*value);
    return row;
}

// A card's content column (10 px apart) and its heading row (8 px apart) on top.
QHBoxLayout *cardHead(ErpCard *card, QVBoxLayout **column)
{
    auto *content = new QWidget;
    *column = new QVBoxLayout(content);
    (*column)->setContentsMargins(0, 0, 0, 0);
    (*column)->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    (*column)->addLayout(head);
    // The column goes back to the caller through the out parameter and the heading row as the
    // return value: the caller adds to both after the card has taken the content widget.
    card->setBody(content);
    return head;
}

ErpBanner *notice(const QString &name)
{
    auto *b = new ErpBanner;
    b->setObjectName(name);
    return b;
}

// Joins the product names for a notice. Two lines of the same product give its name twice, since
// duplicates are kept.
QString namesOf(const QList<ReturnableItem> &items)
{
    QStringList names;
    for (const ReturnableItem &i : items)
        names << i.productName;
    return names.join(QStringLiteral("、"));
}

// The quantity field's look: the danger colour over its limit.
void markOverLimit(QLineEdit *edit, bool over)
{
    // redraw() comes here for every line at each keystroke, and setting a style sheet makes Qt
    // restyle the widget, so nothing is done when both the stored flag and the sheet already
    // match. A new field has neither and counts as not over.
    if (edit->property("overLimit").toBool() == over && !edit->styleSheet().isEmpty() == over)
        return;
    edit->setProperty("overLimit", over);
    const QColor danger = ErpTheme::semantic().dangerColor;
    edit->setStyleSheet(over ? QStringLiteral("QLineEdit { color: %1; border: 1px solid %1; border-radius: 6px;"
                                              " background: %2; }")
                                   .arg(danger.name(), erpWithOpacity(danger, 0.06).name(QColor::HexArgb))
                             : QString());
}
} // namespace

// The three build functions create the labels, fields and buttons that redraw() dereferences, so
// they have to run before the first redraw() near the end.
PurchaseReturnCreatePage::PurchaseReturnCreatePage(ErpApiClient &api, QWidget *parent)
    : QWidget(parent)
    , m_returnCtrl(new PurchaseReturnListController(api, this))
    , m_purchaseCtrl(new PurchaseListController(api, this))
{
    setObjectName(QStringLiteral("purchaseReturnCreatePage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_frame = new ErpPage(QStringLiteral("新建采购退货"), QStringLiteral("采购管理"), this);
    m_frame->setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("采购管理"), QStringLiteral("采购退货"),
                             QStringLiteral("新建采购退货")});

    m_cancel = erpButton(QStringLiteral("取消"), QString(), ErpButtonKind::text);
    m_cancel->setObjectName(QStringLiteral("purchaseReturnCancel"));
    // Leaving is refused while a return is being sent. The button is disabled then as well, but
    // the test keeps the rule in the handler itself.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (!m_submitting)
            ErpPageRoute::pop(this);
    });
    m_submitTop = erpButton(QStringLiteral("提交退货"), QStringLiteral("check"), ErpButtonKind::filled);
    m_submitTop->setObjectName(QStringLiteral("purchaseReturnSubmitTop"));
    // A loop count of -1 runs the animation until stop() is called. Its value serves the ring icon
    // set in setSubmitting(), and each step has to repaint the button, which would otherwise keep
    // showing one frame.
    m_spin = new QVariantAnimation(this);
    m_spin->setStartValue(0);
    m_spin->setEndValue(360);
    m_spin->setDuration(900);
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, m_submitTop, qOverload<>(&QWidget::update));
    // The returned task is dropped on purpose: a QCoro task starts running at once and goes on
    // without its handle.
    connect(m_submitTop, &QPushButton::clicked, this, [this] { submit(); });
    m_frame->setActions({m_cancel, m_submitTop});

    auto *body = new QWidget;
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 8, 0, 0);
    row->setSpacing(16);

    auto *left = new QWidget;
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(12);
    leftColumn->addWidget(buildSourceCard());

    m_loadingCard = new ErpCard;
    m_loadingCard->setObjectName(QStringLiteral("purchaseReturnLoading"));
    auto *ringHost = new QWidget;
    auto *ringRow = new QHBoxLayout(ringHost);
    ringRow->setContentsMargins(0, 24, 0, 24);
    ringRow->addWidget(new ErpBusyRing(28, 3, ErpTheme::brand()), 0, Qt::AlignCenter);
    m_loadingCard->setBody(ringHost);
    leftColumn->addWidget(m_loadingCard);

    m_errorCard = new ErpErrorCard(kLoadFailed);
    m_errorCard->setObjectName(QStringLiteral("purchaseReturnLoadError"));
    m_errorCard->retryButton()->setObjectName(QStringLiteral("purchaseReturnLoadRetry"));
    // load() records the id before it sends the request, so a failed purchase can be asked for
    // again although no eligibility is held at that point.
    connect(m_errorCard, &ErpErrorCard::retry, this, [this] {
        if (m_lastPurchaseId && !m_loading && !m_submitting)
            loadEligibility(*m_lastPurchaseId);
    });
    leftColumn->addWidget(m_errorCard);

    m_banner = new ErpBanner;
    m_banner->setObjectName(QStringLiteral("purchaseReturnBanner"));
    m_banner->setBorderOpacity(0.3);
    leftColumn->addWidget(m_banner);
    leftColumn->addWidget(buildItemsCard());
    leftColumn->addStretch(1);
    // This is the index of the stretch just added. Five widgets stand before it (source, loading,
    // error, banner, lines), so count() is 6 and the index 5; a widget inserted there lands below
    // the lines and above the stretch. It has to be taken after the last add to this column.
    const int belowIndex = leftColumn->count() - 1;
    // The cards are as tall as what they hold; the column's end takes the rest.
    for (QWidget *w : {static_cast<QWidget *>(m_loadingCard), static_cast<QWidget *>(m_errorCard), m_itemsCard})
        w->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // The source card is not kept in a member, so it is found by its object name. The name has to
    // equal the one set in buildSourceCard(), because the result is used without a null test.
    left->findChild<ErpCard *>(QStringLiteral("purchaseReturnSource"))
        ->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    // Sideways too: the lines keep their columns in a narrow window.
    auto *leftScroll = new QScrollArea;
    leftScroll->setFrameShape(QFrame::NoFrame);
    leftScroll->setWidgetResizable(true);
    leftScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    leftScroll->viewport()->setAutoFillBackground(false);
    leftScroll->setObjectName(QStringLiteral("purchaseReturnLeft"));
    leftScroll->setWidget(left);
    // QScrollArea::setWidget() switches the widget's background filling on, so it is switched off
    // after that call; done earlier it would have no effect.
    left->setAutoFillBackground(false);
    row->addWidget(leftScroll, 1);
    // Narrower than the lines and the summary need side by side, the summary goes under the lines, whole.
    new ErpSidePanel(body, kSummaryBesideFrom, buildSummary(), kSummaryWidth, row, leftColumn, belowIndex);
    m_frame->setBody(body);
    column->addWidget(m_frame);

    // Freight takes part in canSubmit() and in the notices, so each change of its text redraws the
    // page as a quantity does.
    connect(m_freight, &QLineEdit::textChanged, this, &PurchaseReturnCreatePage::redraw);
    // Sets the opening state: no purchase held, the note visible, the loading, error and lines
    // cards hidden, and both submit buttons disabled.
    redraw();

    // The picker's list: asked for now, with its status set, and again after the first frame (which supersedes
    // the first answer).
    m_purchaseCtrl->setStatus(PurchaseFilter::completed);
    QTimer::singleShot(0, this, [this] { m_purchaseCtrl->load(); });
}

// Both controllers are children of the page and are deleted later, by the base class destructor.
// dispose() is called on them here, while the page's own members still exist.
PurchaseReturnCreatePage::~PurchaseReturnCreatePage()
{
    m_returnCtrl->dispose();
    m_purchaseCtrl->dispose();
}

// The card holds two alternatives, the explaining note and the purchase's four values. Both are
// built here and redraw() shows one of them, depending on whether an eligibility is held.
QWidget *PurchaseReturnCreatePage::buildSourceCard()
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    auto *card = new ErpCard;
    card->setObjectName(QStringLiteral("purchaseReturnSource"));
    QVBoxLayout *col = nullptr;
    QHBoxLayout *head = cardHead(card, &col);
    auto *icon = new QLabel;
    icon->setPixmap(ErpIcons::pixmap(QStringLiteral("receipt_long"), ErpTheme::brand(), 18, devicePixelRatioF()));
    head->addWidget(icon);
    head->addWidget(erpLabel(QStringLiteral("原采购单"), ErpText::label(), ErpTheme::current().text));
    head->addStretch();
    m_pick = erpButton(QStringLiteral("选择采购单"), QStringLiteral("search"), ErpButtonKind::outlined);
    m_pick->setObjectName(QStringLiteral("purchaseReturnPick"));
    connect(m_pick, &QPushButton::clicked, this, [this] { pickPurchase(); });
    head->addWidget(m_pick);

    m_sourceNote = erpLabel(QStringLiteral("退货必须挂在一张已完成入库的采购单上。点右上角选择一个原单，系统会自动带出"
                                           "仓库、供应商、单价和可退数量。"),
                            ErpText::bodySmall(), c.textMuted);
    m_sourceNote->setObjectName(QStringLiteral("purchaseReturnSourceNote"));
    m_sourceNote->setWordWrap(true);
    col->addWidget(m_sourceNote);

    m_sourcePairs = new QWidget;
    m_sourcePairs->setObjectName(QStringLiteral("purchaseReturnSourcePairs"));
    auto *flow = new ErpFlowLayout(m_sourcePairs, 0, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->addWidget(pair(QStringLiteral("单号"), &m_sourceNumber, true));
    flow->addWidget(pair(QStringLiteral("供应商"), &m_sourceSupplier, false));
    flow->addWidget(pair(QStringLiteral("入库仓"), &m_sourceWarehouse, false));
    flow->addWidget(pair(QStringLiteral("原单金额"), &m_sourceAmount, true));
    m_sourceNumber->setObjectName(QStringLiteral("purchaseReturnSourceNumber"));
    m_sourceSupplier->setObjectName(QStringLiteral("purchaseReturnSourceSupplier"));
    col->addWidget(m_sourcePairs);
    return card;
}

// Only the empty grid is made here. Its header and lines belong to a particular purchase, and
// rebuildLines() puts them in and takes them out.
QWidget *PurchaseReturnCreatePage::buildItemsCard()
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    auto *card = new ErpCard;
    card->setObjectName(QStringLiteral("purchaseReturnItems"));
    QVBoxLayout *col = nullptr;
    QHBoxLayout *head = cardHead(card, &col);
    head->addWidget(erpLabel(QStringLiteral("退货明细"), ErpText::label(), ErpTheme::current().text));
    head->addWidget(erpLabel(QStringLiteral("填 0 表示这件不退"), ErpText::micro(), c.textFaint));
    head->addStretch();

    m_gridHost = new QWidget;
    m_grid = new QGridLayout(m_gridHost);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(8);
    m_grid->setVerticalSpacing(6);
    col->addWidget(m_gridHost);
    m_itemsCard = card;
    return card;
}

// The heading stays above the scroller and the amount and submit button below it, so these remain
// in view when the notices make the middle part taller than the panel.
QWidget *PurchaseReturnCreatePage::buildSummary()
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("purchaseReturnSummary"));
    panel->setFrameShape(QFrame::NoFrame);
    // The selector names this panel, so the left border does not spread to the frames and labels
    // inside it. It has to match the object name set above.
    panel->setStyleSheet(
        QStringLiteral("#purchaseReturnSummary { border-left: 1px solid %1; }").arg(c.borderColor.name()));
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(16, 0, 0, 0);
    col->setSpacing(10);
    col->addWidget(erpLabel(QStringLiteral("退货汇总"), ErpText::label(), ErpTheme::current().text));
    col->addWidget(divider());

    auto *inner = new QWidget;
    auto *body = new QVBoxLayout(inner);
    body->setContentsMargins(0, 0, 4, 0);
    body->setSpacing(10);
    body->addWidget(summaryRow(QStringLiteral("退货商品"), &m_count, QStringLiteral("purchaseReturnCount")));
    body->addWidget(
        summaryRow(QStringLiteral("明细合计"), &m_detailTotal, QStringLiteral("purchaseReturnDetailTotal")));

    body->addWidget(erpLabel(QStringLiteral("退货运费"), ErpText::micro(), c.textMuted));
    // The kit's money field: "¥ " inside, as every amount typed in.
    m_freight = new ErpMoneyEdit(QStringLiteral("0"));
    // Freight is sent as its own value in payload() and is left out of itemsTotal(), so typing 20
    // here changes neither the detail total nor the return amount.
    m_freight->setObjectName(QStringLiteral("purchaseReturnFreight"));
    m_freight->setFixedHeight(ErpMetrics::fieldHeight);
    body->addWidget(m_freight);
    body->addWidget(erpLabel(QStringLiteral("不计入退货金额，由供应商另行结算"), ErpText::micro(), c.textFaint));

    body->addWidget(erpLabel(QStringLiteral("备注"), ErpText::micro(), c.textMuted));
    m_notes = new QPlainTextEdit;
    m_notes->setObjectName(QStringLiteral("purchaseReturnNotes"));
    m_notes->setPlaceholderText(QStringLiteral("如：外包装破损，与供应商协商退回"));
    // Room for three text lines plus 16 px: at a line spacing of 17 px that makes 67 px.
    m_notes->setFixedHeight(QFontMetrics(m_notes->font()).lineSpacing() * 3 + 16);
    body->addWidget(m_notes);

    // Three separate notices, because their causes can hold at the same time: a quantity over its
    // limit, text that is no usable number, and the message of the last submission. redraw() sets
    // the text of each.
    m_overLimitNotice = notice(QStringLiteral("purchaseReturnOverLimit"));
    m_unreadableNotice = notice(QStringLiteral("purchaseReturnUnreadable"));
    m_submitNotice = notice(QStringLiteral("purchaseReturnSubmitError"));
    body->addWidget(m_overLimitNotice);
    body->addWidget(m_unreadableNotice);
    body->addWidget(m_submitNotice);
    m_cannotReturn = erpLabel(QStringLiteral("本单不可退货，提交按钮已禁用。"), ErpText::bodySmall(), c.dangerColor);
    m_cannotReturn->setObjectName(QStringLiteral("purchaseReturnCannotReturn"));
    m_cannotReturn->setWordWrap(true);
    body->addWidget(m_cannotReturn);
    body->addStretch();

    QScrollArea *scroll = erpVerticalScroller();
    scroll->setWidget(inner);
    // Comes after setWidget() for the same reason as in the left column: that call turns the
    // filling on.
    inner->setAutoFillBackground(false);
    col->addWidget(scroll, 1);

    col->addWidget(divider());
    auto *amountRow = new QHBoxLayout;
    amountRow->addWidget(erpLabel(QStringLiteral("退货金额"), ErpText::bodySmall(), c.textMuted));
    amountRow->addStretch();
    m_amount = erpLabel(QString(), ErpText::mono(22).withWeight(600), ErpTheme::current().text);
    m_amount->setObjectName(QStringLiteral("purchaseReturnAmount"));
    amountRow->addWidget(m_amount);
    col->addLayout(amountRow);
    m_submitBottom = erpButton(QStringLiteral("提交退货单"), QString(), ErpButtonKind::filled);
    m_submitBottom->setObjectName(QStringLiteral("purchaseReturnSubmit"));
    m_submitBottom->setMinimumHeight(40);
    // Both submit buttons lead to the same submit(), and redraw() enables them from the same
    // result, so they cannot disagree.
    connect(m_submitBottom, &QPushButton::clicked, this, [this] { submit(); });
    col->addWidget(m_submitBottom);
    col->addSpacing(4);
    return panel;
}

// Sorts typed text into three cases and sets value to 0 in all but the number case. Blank text is
// empty and counts as 0, "2.5" is a number, while "-1", infinities and text that does not parse
// are unreadable. Callers that look just at the value cannot tell unreadable from 0 and need the
// returned case for that.
PurchaseReturnCreatePage::Reading PurchaseReturnCreatePage::read(const QString &text, double *value)
{
    const QString t = text.trimmed();
    *value = 0;
    if (t.isEmpty())
        return Reading::empty;
    const std::optional<double> n = parseDecimalText(t);
    if (!n || !std::isfinite(*n) || *n < 0)
        return Reading::unreadable;
    *value = *n;
    return Reading::number;
}

// Looks a line up by its purchase item id, as the same product may stand on several lines. The
// pointer leads into m_lines and must not be kept across rebuildLines(), which clears that list.
const PurchaseReturnCreatePage::Line *PurchaseReturnCreatePage::lineOf(qint64 purchaseItemId) const
{
    for (const Line &l : m_lines)
        if (l.item.purchaseItemId == purchaseItemId)
            return &l;
    return nullptr;
}

// Null when no line has this id, which is also so while a purchase is loading.
QLineEdit *PurchaseReturnCreatePage::quantityField(qint64 purchaseItemId) const
{
    const Line *l = lineOf(purchaseItemId);
    return l ? l->edit : nullptr;
}

double PurchaseReturnCreatePage::quantityOf(const ReturnableItem &item) const
{
    const Line *l = lineOf(item.purchaseItemId);
    return l ? quantityOf(*l) : 0;
}

// Unreadable text gives 0 here, so such a line looks like one that is not being returned.
// canSubmit() therefore asks unreadableItems() as well; without that test the line would be
// dropped from the payload in silence.
double PurchaseReturnCreatePage::quantityOf(const Line &line)
{
    double value = 0;
    read(line.edit->text(), &value);
    return value;
}

// The tolerance absorbs rounding in decimal quantities. With a cap of 3, typing 3 is within the
// limit, and a value counts as over once it is greater than 3 plus the tolerance.
bool PurchaseReturnCreatePage::isOverLimit(const Line &line)
{
    return quantityOf(line) > line.item.maxUnits() + ReturnableItem::kTolerance;
}

// Lines with a quantity above 0, including those over their limit; the limit is a separate test in
// canSubmit().
QList<ReturnableItem> PurchaseReturnCreatePage::selectedItems() const
{
    QList<ReturnableItem> out;
    for (const Line &l : m_lines)
        if (quantityOf(l) > 0)
            out.append(l.item);
    return out;
}

QList<ReturnableItem> PurchaseReturnCreatePage::overLimitItems() const
{
    QList<ReturnableItem> out;
    for (const Line &l : m_lines)
        if (isOverLimit(l))
            out.append(l.item);
    return out;
}

// Finds the lines whose text quantityOf() would pass off as 0, so that they can be named in a
// notice and hold back the submission.
QList<ReturnableItem> PurchaseReturnCreatePage::unreadableItems() const
{
    QList<ReturnableItem> out;
    double ignored = 0;
    for (const Line &l : m_lines)
        if (read(l.edit->text(), &ignored) == Reading::unreadable)
            out.append(l.item);
    return out;
}

// The sum is not rounded here; formatting does that for display. Quantities of 2 at 12.50 and 0 at
// 8.00 give 25.00. Lines over their limit are counted too, so the amount follows what is typed.
double PurchaseReturnCreatePage::itemsTotal() const
{
    double sum = 0;
    for (const Line &l : m_lines)
        sum += quantityOf(l) * l.item.unitPrice;
    return sum;
}

// An empty field means no freight and gives 0. No value is returned just for unreadable text,
// which blocks the submission.
std::optional<double> PurchaseReturnCreatePage::freight() const
{
    double value = 0;
    if (read(m_freight->text(), &value) == Reading::unreadable)
        return std::nullopt;
    return value;
}

// The single condition for sending, used for the buttons and twice in submit(). The eligibility is
// tested first because canReturn is read through it. At least one quantity has to be above 0, and
// one line over its limit or unreadable blocks the whole return, even when the other lines are
// fine.
bool PurchaseReturnCreatePage::canSubmit() const
{
    return m_eligibility && !m_loading && !m_submitting && m_eligibility->canReturn && !selectedItems().isEmpty() &&
           overLimitItems().isEmpty() && unreadableItems().isEmpty() && freight().has_value();
}

// Built from the same selectedItems() and itemsTotal() as the summary, so the question shows the
// kinds and amount the page shows. The count is of lines, so two lines of one product count as 2.
QString PurchaseReturnCreatePage::confirmText() const
{
    const QString supplier = m_eligibility ? m_eligibility->purchase.supplierName : QString();
    return QStringLiteral("将向「") + supplier + QStringLiteral("」退 ") + QString::number(selectedItems().size()) +
           QStringLiteral(" 种商品，退货金额 ") + ErpMoney::formatNumber(itemsTotal()) +
           QStringLiteral(" 元。\n\n提交后库存立即扣减、应付立即冲减，无法直接删除。");
}

// Takes the ids from the fetched eligibility and the quantities from the fields. Lines at 0 are
// left out. The quantity stays in the line's own unit, and the unit name and rate travel with it.
PurchaseReturnPayload PurchaseReturnCreatePage::payload() const
{
    PurchaseReturnPayload p;
    if (m_eligibility) {
        p.warehouseId = m_eligibility->purchase.warehouseId;
        p.supplierId = m_eligibility->purchase.supplierId;
        p.originalPurchaseId = m_eligibility->purchase.id;
    }
    // The fallback to 0 does not come into play from submit(), because canSubmit() has already
    // required a readable freight.
    p.freight = freight().value_or(0);
    p.notes = m_notes->toPlainText();
    for (const Line &l : m_lines)
        if (const double q = quantityOf(l); q > 0)
            p.items.append({l.item.productId, l.item.variantId, q, l.item.unitPrice, l.item.unitName, l.item.unitRate});
    return p;
}

// Runs the picker and loads what was chosen. Cancelling changes nothing, so a purchase already on
// the page stays with its typed quantities; choosing the same one again loads it afresh and resets
// them.
QCoro::Task<void> PurchaseReturnCreatePage::pickPurchase()
{
    QPointer<PurchaseReturnCreatePage> self(this);
    if (m_loading || m_submitting)
        co_return;
    auto *dialog = new PurchasePickerDialog(*m_purchaseCtrl, this);
    // The dialog is a child of the page and is destroyed with it if the page goes away during the
    // wait. The guard then turns null, and the coroutine ends without touching either.
    QPointer<PurchasePickerDialog> guard(dialog);
    const int answer = co_await erpAwaitDialog(dialog);
    if (!guard)
        co_return;
    // The choice is copied out before the dialog is scheduled for deletion.
    const std::optional<Purchase> chosen = guard->chosen();
    guard->deleteLater();
    if (!self || answer != QDialog::Accepted || !chosen || m_submitting)
        co_return;
    co_await loadEligibility(chosen->id);
}

// The entry for a fresh choice or a retry: passing no message clears the error of an earlier
// submission.
QCoro::Task<void> PurchaseReturnCreatePage::loadEligibility(qint64 purchaseId)
{
    return load(purchaseId, std::nullopt);
}

// Replaces the purchase on the page. State is reset and drawn before the request goes out, then
// filled from the answer. keptMessage is a submission message that has to outlive this reset;
// submit() passes one when it reads the purchase again after an unclear result.
QCoro::Task<void> PurchaseReturnCreatePage::load(qint64 purchaseId, std::optional<QString> keptMessage)
{
    QPointer<PurchaseReturnCreatePage> self(this);
    // Numbers the requests so that the latest one wins. If purchase A is loaded as 1 and B as 2
    // before A has answered, A's answer finds 1 against 2 and is dropped.
    const quint64 seq = ++m_loadSeq;
    m_lastPurchaseId = purchaseId;
    m_loading = true;
    m_loadError.reset();
    m_submitError = keptMessage;
    // The previous purchase's lines go at once: nothing may be sent against it while the next one loads.
    m_eligibility.reset();
    rebuildLines();
    redraw();
    const std::optional<ReturnEligibility> answer = co_await m_returnCtrl->fetchEligibility(purchaseId);
    // The page pointer has to be tested first, since m_loadSeq is a member. A superseded load
    // leaves m_loading as it is, because the newer load is still running and will clear it.
    if (!self || seq != m_loadSeq)
        co_return;
    m_loading = false;
    // The eligibility stays empty after a failure, so the lines stay hidden, submitting stays
    // blocked, and the error card offers the retry for the recorded id.
    if (!answer) {
        m_loadError = kLoadFailed;
        redraw();
        co_return;
    }
    m_eligibility = *answer;
    rebuildLines();
    redraw();
}

// Makes the grid anew from the eligibility, or leaves it empty when there is none. The subtotals
// and limit marks are not filled here, so redraw() has to follow.
void PurchaseReturnCreatePage::rebuildLines()
{
    // The old fields are cut off from redraw() first, and the list is emptied before the grid is
    // cleared, so no line is left pointing at a field on its way out.
    for (Line &l : m_lines)
        l.edit->disconnect(this);
    m_lines.clear();
    erpClearLayout(m_grid);
    if (!m_eligibility)
        return;

    const ErpSemanticColors &c = ErpTheme::semantic();
    const QList<std::pair<QString, int>> headers{{QStringLiteral("商品"), 220},     {QStringLiteral("已买"), 92},
                                                 {QStringLiteral("可退上限"), 110}, {QStringLiteral("单价"), 92},
                                                 {QStringLiteral("退货数量"), 132}, {QStringLiteral("小计"), 110}};
    for (int col = 0; col < headers.size(); ++col) {
        QLabel *h = erpLabel(headers[col].first, ErpText::micro().withWeight(600), c.textFaint);
        h->setAlignment(col == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
        // The widths in the table include 16 px that are taken off here: 220 gives a minimum of
        // 204. The first column alone stretches and takes the spare width.
        h->setMinimumWidth(headers[col].second - 16);
        m_grid->addWidget(h, 0, col);
    }
    m_grid->setColumnStretch(0, 1);

    // Row 0 holds the headers, so the lines start at 1.
    int row = 1;
    for (const ReturnableItem &item : m_eligibility->items) {
        Line line;
        line.item = item;
        const bool returnable = item.returnable();
        // The item id ends the object names of the line's widgets, which keeps two lines of the
        // same product apart.
        const QString key = QString::number(item.purchaseItemId);

        auto *nameBox = new QWidget;
        auto *nameCol = new QVBoxLayout(nameBox);
        nameCol->setContentsMargins(0, 0, 0, 0);
        nameCol->setSpacing(0);
        // Long names end in an ellipsis rather than widen the lines.
        line.name = new ErpElidedLabel(item.productName);
        line.name->setTextStyle(ErpText::bodySmall().withWeight(500));
        line.name->setColor(returnable ? ErpTheme::current().text : c.textFaint);
        line.name->setMinimumWidth(120);
        line.name->setObjectName(QStringLiteral("purchaseReturnName_") + key);
        nameCol->addWidget(line.name);
        if (!item.spec.isEmpty())
            nameCol->addWidget(erpLabel(item.spec, ErpText::micro().withWeight(400), c.textFaint));
        m_grid->addWidget(nameBox, row, 0);

        QLabel *bought = erpLabel(ReturnableItem::fmt(item.purchasedQuantity) + QLatin1Char(' ') + item.unitName,
                                  ErpText::mono(12), c.textMuted);
        bought->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_grid->addWidget(bought, row, 1);

        auto *capBox = new QWidget;
        auto *capCol = new QVBoxLayout(capBox);
        capCol->setContentsMargins(0, 0, 0, 0);
        capCol->setSpacing(0);
        QLabel *cap = erpLabel(ReturnableItem::fmt(item.maxUnits()) + QLatin1Char(' ') + item.unitName,
                               ErpText::mono(12).withWeight(600), returnable ? c.successColor : c.textFaint);
        cap->setObjectName(QStringLiteral("purchaseReturnCap_") + key);
        cap->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        capCol->addWidget(cap);
        // The reason takes a second line under the cap, and just when there is one; otherwise the
        // cell holds the number alone.
        const QString reason = item.capReason();
        if (!reason.isEmpty()) {
            QLabel *why = erpLabel(reason, ErpText::micro().withSize(10).withWeight(400), c.textFaint);
            why->setObjectName(QStringLiteral("purchaseReturnCapReason_") + key);
            why->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            capCol->addWidget(why);
        }
        m_grid->addWidget(capBox, row, 2);

        QLabel *price = erpLabel(ErpMoney::formatNumber(item.unitPrice), ErpText::mono(12), c.textMuted);
        price->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_grid->addWidget(price, row, 3);

        auto *qtyBox = new QWidget;
        auto *qtyRow = new QHBoxLayout(qtyBox);
        qtyRow->setContentsMargins(0, 0, 0, 0);
        qtyRow->setSpacing(4);
        qtyRow->addStretch();
        // The proposal is to return everything that can go back: a line with a cap of 3 starts at
        // 3, and the user lowers it or types 0. A line that cannot be returned starts at 0 in a
        // disabled field, so it adds nothing to the selection or the total.
        line.edit = new QLineEdit(returnable ? ReturnableItem::fmt(item.maxUnits()) : QStringLiteral("0"));
        line.edit->setObjectName(QStringLiteral("purchaseReturnQty_") + key);
        line.edit->setFixedSize(100, 32);
        line.edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line.edit->setFont(ErpText::mono(13).withWeight(600).font());
        line.edit->setEnabled(returnable);
        erpDecimalInput(line.edit);
        // Connected after the starting text is set, so filling the fields does not run redraw()
        // over a half-built list.
        connect(line.edit, &QLineEdit::textChanged, this, &PurchaseReturnCreatePage::redraw);
        qtyRow->addWidget(line.edit);
        qtyRow->addWidget(erpLabel(item.unitName, ErpText::micro().withWeight(400), c.textFaint));
        m_grid->addWidget(qtyBox, row, 4);

        line.subtotal = erpLabel(QString(), ErpText::mono(12).withWeight(600), ErpTheme::current().text);
        line.subtotal->setObjectName(QStringLiteral("purchaseReturnSubtotal_") + key);
        line.subtotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_grid->addWidget(line.subtotal, row, 5);
        // The line is a small record of the item and pointers to its widgets; the widgets
        // themselves are owned by the grid's host.
        m_lines.append(line);
        ++row;
    }
    erpShowAdded(m_grid);
}

// Picks one message for the held purchase, or none. The cases are tried in order: a near deadline,
// something to return, nothing to return, not allowed.
void PurchaseReturnCreatePage::redrawBanner()
{
    if (!m_eligibility) {
        m_banner->clear();
        return;
    }
    const ReturnEligibility &e = *m_eligibility;
    m_banner->setBorderOpacity(0.3);
    // Both ends count: 0 and 7 days left warn, while 8 days or a negative number do not, nor does
    // a purchase without a day count. The deadline text is added when the answer carries one.
    if (e.canReturn && e.daysLeft && *e.daysLeft >= 0 && *e.daysLeft <= 7) {
        m_banner->setTitle(QStringLiteral("退货期限临近"));
        const QString until = e.deadline ? QStringLiteral("（截止 ") + *e.deadline + QStringLiteral("）") : QString();
        m_banner->showMessage(QStringLiteral("还剩 ") + QString::number(*e.daysLeft) + QStringLiteral(" 天") + until +
                                  QStringLiteral("，逾期将无法退货。"),
                              ErpBannerTone::warning, QStringLiteral("timer"));
    } else if (e.canReturn && !e.returnableItems().isEmpty()) {
        // The title is emptied as well, so that the one from an earlier purchase does not remain
        // in the banner.
        m_banner->setTitle(QString());
        m_banner->clear();
    } else if (e.canReturn) {
        m_banner->setTitle(QStringLiteral("没有可退的商品"));
        m_banner->showMessage(QStringLiteral("这些商品已全部退回，或仓库里已经没有库存可以退。"), ErpBannerTone::info,
                              QStringLiteral("inventory_2"));
    } else {
        m_banner->setTitle(QStringLiteral("这张采购单不能退货"));
        // The reason that came with the answer is preferred; the general sentence stands in when
        // it is empty.
        m_banner->showMessage(e.reason.isEmpty() ? QStringLiteral("不满足退货条件") : e.reason, ErpBannerTone::danger,
                              QStringLiteral("block"));
    }
}

// Brings the widgets in line with the state and may be called at any time after construction. It
// reads the quantity and freight fields without writing text into them, which matters because
// their textChanged signals lead here and a write could start the next round.
void PurchaseReturnCreatePage::redraw()
{
    const bool held = m_eligibility.has_value();
    m_pick->setText(held ? QStringLiteral("更换") : QStringLiteral("选择采购单"));
    m_pick->setEnabled(!m_loading && !m_submitting);
    m_sourceNote->setVisible(!held);
    m_sourcePairs->setVisible(held);
    // The labels keep their old texts when no purchase is held, which does not show because their
    // container is hidden.
    if (held) {
        const ReturnablePurchase &p = m_eligibility->purchase;
        m_sourceNumber->setText(p.orderNo.isEmpty() ? QStringLiteral("#") + QString::number(p.id) : p.orderNo);
        m_sourceSupplier->setText(erpOrDash(p.supplierName));
        m_sourceWarehouse->setText(erpOrDash(p.warehouseName));
        m_sourceAmount->setText(ErpMoney::formatNumber(p.totalAmount));
    }
    // At most one of these three cards is visible. While loading it is the ring; afterwards either
    // the error or the lines, since a failed load leaves no eligibility.
    m_loadingCard->setVisible(m_loading);
    m_errorCard->setVisible(!m_loading && m_loadError.has_value());
    m_itemsCard->setVisible(held && !m_loading);
    redrawBanner();

    const ErpSemanticColors &c = ErpTheme::semantic();
    for (const Line &l : m_lines) {
        l.subtotal->setText(ErpMoney::formatNumber(quantityOf(l) * l.item.unitPrice));
        markOverLimit(l.edit, isOverLimit(l));
    }

    const QList<ReturnableItem> selected = selectedItems();
    const double total = itemsTotal();
    m_count->setText(QString::number(selected.size()) + QStringLiteral(" 种"));
    m_detailTotal->setText(ErpMoney::formatNumber(total));
    m_amount->setText(QStringLiteral("¥ ") + ErpMoney::formatNumber(total));

    const QList<ReturnableItem> over = overLimitItems();
    // An empty list passes an empty text, so the notice does not keep naming lines that have been
    // corrected.
    m_overLimitNotice->showMessage(over.isEmpty() ? QString()
                                                  : QString::number(over.size()) + QStringLiteral(" 行超出可退上限：") +
                                                        namesOf(over));
    // Quantities and freight share one notice. When both are unreadable, it carries two lines of
    // text, joined by a line break.
    QStringList unreadable;
    const QList<ReturnableItem> badLines = unreadableItems();
    if (!badLines.isEmpty())
        unreadable << QString::number(badLines.size()) + QStringLiteral(" 行退货数量无法识别：") + namesOf(badLines);
    if (!freight())
        unreadable << QStringLiteral("退货运费无法识别，请填写数字（留空按 0 计）");
    m_unreadableNotice->showMessage(unreadable.join(QLatin1Char('\n')));
    m_submitNotice->showMessage(m_submitError.value_or(QString()));
    // The test for a held purchase comes first and keeps the empty optional from being read.
    m_cannotReturn->setVisible(held && !m_eligibility->canReturn);
    Q_UNUSED(c);

    // Evaluated once for both buttons, since it goes through all lines several times.
    const bool can = canSubmit();
    m_submitTop->setEnabled(can);
    m_submitBottom->setEnabled(can);
    m_submitTop->setText(m_submitting ? QStringLiteral("提交中…") : QStringLiteral("提交退货"));
    m_submitBottom->setText(m_submitting ? QStringLiteral("提交中…") : QStringLiteral("提交退货单"));
    m_cancel->setEnabled(!m_submitting);
}

// Switches everything that depends on a running submission together: the flag, the icon, the
// animation and the block on leaving. The flag is set first because the redraw() at the end reads
// it for the button texts and states.
void PurchaseReturnCreatePage::setSubmitting(bool submitting)
{
    m_submitting = submitting;
    // A turning ring in place of the check while the return is on its way.
    m_submitTop->setIcon(submitting ? ErpBusyRing::spinnerIcon(16, 2, Qt::white, m_spin)
                                    : ErpIcons::icon(QStringLiteral("check"), Qt::white));
    if (submitting)
        m_spin->start();
    else
        m_spin->stop();
    // The return is on its way: the page stays until its answer is in.
    ErpPageRoute::setLeaveBlocked(this, submitting);
    redraw();
}

// Asks for confirmation, sends the return and deals with three outcomes: success closes the page,
// an unclear result reads the purchase again, and another failure leaves the typed lines in place
// for a new attempt.
QCoro::Task<void> PurchaseReturnCreatePage::submit()
{
    QPointer<PurchaseReturnCreatePage> self(this);
    if (!canSubmit())
        co_return;
    auto *question =
        new ErpConfirmDialog(QStringLiteral("确认提交退货单？"), confirmText(), QStringLiteral("确认退货"), this);
    question->setObjectName(QStringLiteral("purchaseReturnConfirm"));
    question->cancelButton()->setText(QStringLiteral("再想想"));
    // The page may change or disappear while the question is open, so the conditions are tested
    // again after the answer.
    const bool yes = co_await erpAskAccepted(question);
    if (!self || !yes || !canSubmit())
        co_return;

    // Payload and purchase id are taken before the next wait, so the request and any reading
    // afterwards refer to what was confirmed.
    const PurchaseReturnPayload body = payload();
    const qint64 purchaseId = m_eligibility->purchase.id;
    // The message of an earlier attempt goes before the new one starts; setSubmitting() then
    // redraws without it.
    m_submitError.reset();
    setSubmitting(true);
    const ApiResult result = co_await m_returnCtrl->create(body);
    if (!self)
        co_return;
    // Comes before the outcomes are told apart, because leaving is blocked until this call and the
    // pop below would otherwise meet that block.
    setSubmitting(false);
    if (result.ok()) {
        ErpToast::snack(this, QStringLiteral("退货单已提交，库存与应付已更新"));
        // The true is the page's result, by which the opener can tell a submitted return from a
        // cancelled one.
        ErpPageRoute::pop(this, true);
        co_return;
    }
    // Typed quantities are given up in this case: load() builds the lines again from the new
    // answer. If the server did take a return of 2 out of 5, a cap that now reads 3 shows it. The
    // message is passed into load(), which would otherwise clear it.
    if (result.error->outcomeUnknown() && m_lastPurchaseId) {
        // The server may hold the return: what may still go back is read again before a second send.
        co_await load(purchaseId, outcomeUnknownMessage(*result.error, QStringLiteral("已重新读取该采购单的可退明细")));
        co_return;
    }
    // The eligibility and the lines stay as they were. The message remains in the summary through
    // further typing, until the next submission or load replaces it.
    m_submitError = result.userMessage();
    redraw();
}
