/*
 * Shows the cart as a list of painted cards above a bar with the total, the latest error and the
 * checkout button. The controller holds the lines and talks to the server; its change signal runs
 * sync, which copies its state into the widgets, and a change of m_submitting is followed by a
 * sync call by hand. Heights, painting and button areas all come from layoutOf, so what is drawn
 * and what is pressed agree. Line changes and checkout are coroutines that may outlive the tab, so
 * they check a guarded pointer after waiting before they touch it.
 */
#include "cloud_cart_tab.h"

#include "app/screens/cloud/cloud_card_paint.h"
#include "app/screens/cloud/cloud_receiver_dialog.h"
#include "app/screens/list/card_list_view.h"
#include "app/screens/list/list_page_scaffold.h"
#include "app/state/list/action_outcome.h"
#include "app/state/cloud/cloud_cart_controller.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/layout/erp_layout_util.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace cloud_paint;

namespace {
const QString kReadAgain = QStringLiteral("已重新读取购物车");

// The small line under the name: the seller, or "-" when it is missing or empty, then the spec if
// there is one. Seller "A" with spec "5kg" gives "A · 5kg"; without the seller it is "- · 5kg".
QString metaOf(const CloudCartItem &l)
{
    QString text = l.seller && !l.seller->isEmpty() ? *l.seller : QStringLiteral("-");
    if (l.spec && !l.spec->isEmpty())
        text += QStringLiteral(" · ") + *l.spec;
    return text;
}
} // namespace

CloudCartTab::CloudCartTab(ErpApiClient &api, QWidget *parent)
    : QWidget(parent)
    , m_list(new CloudCartController(api, this))
{
    setObjectName(QStringLiteral("cloudCartTab"));
    const ErpThemeData &th = ErpTheme::current();
    const ErpSemanticColors &sem = th.semantic;
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 12, 0, 0);
    col->setSpacing(0);

    CardListView::Source source;
    source.count = [this] { return m_list->count(); };
    // A rect of height 0 is enough here, since layoutOf reads only the left, right and top edges.
    source.height = [this](int row, int width) { return layoutOf(m_list->at(row), QRect(0, 0, width, 0)).height; };
    source.paint = [this](QPainter &p, const QRect &rect, int row, int hovered) {
        paintRow(p, rect, m_list->at(row), hovered);
    };
    // The order remove, minus, plus is a contract with paintRow, which compares hovered with 0, 1
    // and 2. The actions hold their own copy of the line, so they don't depend on the row number
    // still meaning the same line when pressed.
    source.buttons = [this](int row, const QRect &rect) -> QList<CardButton> {
        const CloudCartItem line = m_list->at(row);
        const RowLayout l = layoutOf(line, rect);
        const bool free = !m_list->isLineBusy(line.id);
        return {CardButton{l.remove, [this, line] { changeLine(line, std::nullopt); }, free},
                CardButton{l.minus, [this, line] { changeLine(line, line.quantity - 1); }, free},
                CardButton{l.plus, [this, line] { changeLine(line, line.quantity + 1); }, free}};
    };
    ListPageConfig config;
    config.area = QStringLiteral("cloudCart");
    config.refreshByPage = true; // the market page's "刷新" reads the tab shown
    // The source is moved away here, so its callbacks must be set before this.
    config.cardSource = std::move(source);
    config.cardSkeletonHeight = 96;
    config.empty = {QStringLiteral("shopping_cart"),
                    QStringLiteral("购物车是空的"),
                    QStringLiteral("去「选商品」挑几样吧"),
                    {},
                    {}};
    m_parts = new ListPageScaffold(this, m_list, std::move(config));
    m_cards = m_parts->cards();
    m_body = m_parts->cardBody();
    connect(m_body, &ErpPagedListBody::retryRequested, this, [this] { load(); });
    col->addWidget(m_body, 1);

    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("cloudCartBar"));
    auto *bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(0, 12, 0, 12);
    bar->setSpacing(10);
    bar->addWidget(erpLabel(QStringLiteral("合计"), ErpText::body(), sem.textMuted, m_bar));
    m_totalView = new ErpMoney(0, 22, 700, m_bar);
    m_totalView->setObjectName(QStringLiteral("cloudCartTotal"));
    bar->addWidget(m_totalView);
    m_errorText = erpLabel(QString(), ErpText::bodySmall(), sem.dangerColor, m_bar);
    m_errorText->setObjectName(QStringLiteral("cloudCartError"));
    m_errorText->setMinimumWidth(0);
    // With the width hint ignored and no minimum, a long error can't widen the bar; the label just
    // takes what the total and the button leave.
    m_errorText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bar->addWidget(m_errorText, 1);
    m_checkout = erpButton(QStringLiteral("去下单"), QStringLiteral("receipt_long"), ErpButtonKind::filled, m_bar);
    m_checkout->setObjectName(QStringLiteral("cloudCartCheckout"));
    connect(m_checkout, &QPushButton::clicked, this, [this] { checkout(); });
    bar->addWidget(m_checkout);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setObjectName(QStringLiteral("cloudCartBarLine"));
    col->addWidget(line);
    col->addWidget(m_bar);

    connect(m_list, &PaginatedListBase::rowsReset, this,
            [this] { Q_EMIT cartCountChanged(m_list->count()); }); // after the cards were reset
    connect(m_list, &PaginatedListBase::changed, this, &CloudCartTab::sync);
    sync();
    // The first read waits for the event loop, so whoever builds the tab can connect to its
    // signals first. With the tab as context, the call is dropped if the tab is deleted before
    // then.
    QTimer::singleShot(0, this, [this] { m_list->load(); });
}

CloudCartTab::~CloudCartTab()
{
    // The controller is a child, deleted only by the base class destructor after this body, so it
    // is disposed of while the tab's own members still exist.
    m_list->dispose();
}

QList<CloudCartItem> CloudCartTab::lines() const
{
    return m_list->lines();
}

double CloudCartTab::total() const
{
    return m_list->total();
}

bool CloudCartTab::isLoading() const
{
    return m_list->loading();
}

std::optional<QString> CloudCartTab::error() const
{
    return m_list->lastError();
}

bool CloudCartTab::isLineBusy(qint64 id) const
{
    return m_list->isLineBusy(id);
}

QCoro::Task<void> CloudCartTab::load()
{
    return m_list->refresh();
}

// Safe to repeat at any time: it derives the whole view from the controller and m_submitting and
// keeps nothing of its own.
void CloudCartTab::sync()
{
    const bool loading = m_list->loading();
    const std::optional<QString> error = m_list->lastError();
    m_parts->rebuild();
    ErpPagedState s;
    s.loading = loading;
    // A first read that failed counts as loaded once it is over, so that the body leaves its
    // loading state and can show the error.
    s.loaded = m_list->loaded() || (!loading && error);
    s.error = error;
    s.held = m_list->count();
    s.shown = s.held;
    s.total = s.held;
    // A read under no line shows as loading, never as an empty cart.
    if (loading && s.held == 0) {
        s.loaded = false;
        s.error.reset();
    }
    m_body->setState(s);
    // With no lines the bar is hidden, and a failure is then shown by the list body alone.
    erpSetShown(m_bar, s.held > 0);
    m_totalView->setAmount(m_list->total());
    // The text is cut to the label's present width, taken as 40 at least; the tooltip carries it
    // whole.
    m_errorText->setText(
        error ? QFontMetrics(m_errorText->font()).elidedText(*error, Qt::ElideRight, qMax(40, m_errorText->width()))
              : QString());
    m_errorText->setToolTip(error.value_or(QString()));
    m_checkout->setEnabled(!m_submitting);
    m_checkout->setText(m_submitting ? QStringLiteral("提交中…") : QStringLiteral("去下单"));
    // A line turning busy or free changes only how its buttons look, so the cards are repainted
    // even when no row was reset.
    m_cards->viewport()->update();
}

// Places a card's parts from the top down and, in the last row, from the right edge leftwards. In
// a rect at 0,0 and 400 wide, left is 12 and right 387; remove starts at 360, leaving 340 for the
// name. With a quantity box of 48, subtotal starts at 300, plus at 262, quantity at 214 and minus
// at 184, and the price gets 164.
CloudCartTab::RowLayout CloudCartTab::layoutOf(const CloudCartItem &line, const QRect &rect)
{
    RowLayout l;
    const int left = rect.left() + kInset;
    const int right = rect.right() - kInset;
    const int top = rect.top() + kInset;
    const QFontMetrics name(nameFont());
    const QFontMetrics small(smallFont());
    // QRect::right() is the last pixel inside, so a width of 28 starts at right - 27.
    l.remove = QRect(right - 27, top - 2, 28, 28);
    const int w = qMax(40, l.remove.left() - 8 - left);
    l.nameLines = cloud_paint::lines(line.name, nameFont(), w, 2);
    l.name = QRect(left, top, w, name.height() * qMax<int>(1, int(l.nameLines.size())));
    // The meta line runs the full width, so under a short name it must start no higher than the
    // bottom of the remove button.
    int y = qMax(l.name.bottom() + 1, l.remove.bottom() - 4) + 4;
    l.meta = QRect(left, y, right - left + 1, small.height());
    y += small.height() + 4;
    if (line.blocked()) {
        // Left as an invalid rect on a line that isn't blocked; paintRow relies on that to skip
        // the reason.
        l.reason = QRect(left, y, right - left + 1, small.height());
        y += small.height() + 4;
    }
    const int row = 30;
    l.subtotal = QRect(right - 87, y, 88, row);
    l.plus = QRect(l.subtotal.left() - 8 - row, y, row, row);
    // A long quantity widens its box and pushes minus to the left, at the cost of the price, whose
    // width may shrink to 0.
    const int qtyW = qMax(48, QFontMetrics(priceFont()).horizontalAdvance(cloud::quantityText(line.quantity)) + 12);
    l.quantity = QRect(l.plus.left() - qtyW, y, qtyW, row);
    l.minus = QRect(l.quantity.left() - row, y, row, row);
    l.price = QRect(left, y, qMax(0, l.minus.left() - 8 - left), row);
    y += row;
    // Taken relative to the rect's top, so measuring at 0 and painting further down give the same
    // height.
    l.height = y + kInset - rect.top();
    return l;
}

void CloudCartTab::paintRow(QPainter &p, const QRect &rect, const CloudCartItem &line, int hovered)
{
    const ErpThemeData &th = ErpTheme::current();
    const ErpSemanticColors &sem = th.semantic;
    const RowLayout l = layoutOf(line, rect);
    const bool free = !m_list->isLineBusy(line.id);
    card(p, rect, line.blocked() ? sem.dangerColor : sem.borderColor);
    drawLines(p, l.nameLines, nameFont(), th.text, l.name.left(), l.name.top(), l.name.width());
    button(p, l.remove, QString(), ButtonKind::text, free, hovered == 0, QStringLiteral("close"), sem.textMuted);
    drawLine(p, l.meta, metaOf(line), smallFont(), sem.textMuted);
    if (l.reason.isValid())
        drawLine(p, l.reason, line.blockReason(), smallFont(), sem.dangerColor);
    drawLine(p, l.price, cloud::priceText(line.price), priceFont(), sem.dangerColor);
    button(p, l.minus, QString(), ButtonKind::outlined, free, hovered == 1, QStringLiteral("remove"), th.text);
    drawLine(p, l.quantity, cloud::quantityText(line.quantity), priceFont(), free ? th.text : sem.textFaint,
             Qt::AlignHCenter);
    button(p, l.plus, QString(), ButtonKind::outlined, free, hovered == 2, QStringLiteral("add"), th.text);
    drawLine(p, l.subtotal, cloud::priceText(line.subtotal), priceFont(), th.text, Qt::AlignRight);
}

// The line is taken by value because the coroutine goes on after the button's action has returned.
// No quantity means remove the line.
QCoro::Task<void> CloudCartTab::changeLine(CloudCartItem line, std::optional<double> quantity)
{
    QPointer<CloudCartTab> self(this);
    std::optional<ApiResult> result;
    // Two awaits, not one of a conditional: GCC 12 destroys the chosen task twice.
    if (quantity)
        result = co_await m_list->setQuantity(line, *quantity);
    else
        result = co_await m_list->remove(line);
    // The guard is tested first, as the tab may have been deleted during the wait. Success shows
    // no toast.
    if (!self || !result || result->ok())
        co_return;
    // Left open, it may have been changed: the cart is read again before the line is offered once more.
    ErpToast::error(this, result->error->outcomeUnknown() ? outcomeUnknownMessage(*result->error, kReadAgain)
                                                          : result->userMessage());
}

QCoro::Task<void> CloudCartTab::checkout()
{
    QPointer<CloudCartTab> self(this);
    if (m_submitting)
        co_return;
    const QList<CloudCartItem> lines = m_list->lines();
    // The first blocked line stops the checkout before the receiver is asked for, and the toast
    // names it.
    for (const CloudCartItem &line : lines)
        if (line.blocked()) {
            ErpToast::error(this, line.name + QStringLiteral("：") + line.blockReason());
            co_return;
        }
    if (lines.isEmpty())
        co_return;
    // Set before the first wait, so a second press while the dialog is open returns at the top.
    // Each way out below, while the tab lives, must clear it again and sync.
    m_submitting = true;
    sync();
    const std::optional<QJsonObject> receiver = co_await CloudReceiverDialog::ask(this, m_checkout);
    if (!self)
        co_return;
    if (!receiver) {
        m_submitting = false;
        sync();
        co_return;
    }
    const ApiResult result = co_await m_list->checkout(*receiver);
    if (!self)
        co_return;
    if (result.ok()) {
        m_submitting = false;
        sync();
        ErpToast::success(this, QStringLiteral("采购单已生成，请完成支付"));
        // checkedOut is emitted only after this read is over, and only if the tab has survived it.
        co_await load();
        if (self)
            Q_EMIT checkedOut();
        co_return;
    }
    if (result.error->outcomeUnknown()) {
        // The orders may have been made: the cart is read again before a checkout is offered once more.
        ErpToast::error(this, outcomeUnknownMessage(*result.error, kReadAgain));
        co_await load();
        if (!self)
            co_return;
        m_submitting = false;
        sync();
        co_return;
    }
    // A plain refusal leaves the lines as they are, so checkout is offered again at once without
    // another read.
    m_submitting = false;
    sync();
    ErpToast::error(this, result.userMessage());
}
