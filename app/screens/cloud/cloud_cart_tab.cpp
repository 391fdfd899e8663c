#include "cloud_cart_tab.h"

#include "app/screens/cloud/cloud_card_paint.h"
#include "app/screens/cloud/cloud_list_scaffold.h"
#include "app/screens/cloud/cloud_receiver_dialog.h"
#include "app/screens/list/card_list_view.h"
#include "app/state/action_outcome.h"
#include "erp_core/api/erp_api_client.h"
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
    , m_api(api)
{
    setObjectName(QStringLiteral("cloudCartTab"));
    const ErpThemeData &th = ErpTheme::current();
    const ErpSemanticColors &sem = th.semantic;
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 12, 0, 0);
    col->setSpacing(0);

    m_cards = new CardListView;
    m_cards->setObjectName(QStringLiteral("cloudCartCards"));
    CardListView::Source source;
    source.count = [this] { return int(m_lines.size()); };
    source.height = [this](int row, int width) { return layoutOf(m_lines.at(row), QRect(0, 0, width, 0)).height; };
    source.paint = [this](QPainter &p, const QRect &rect, int row, int hovered) {
        paintRow(p, rect, m_lines.at(row), hovered);
    };
    source.buttons = [this](int row, const QRect &rect) -> QList<CardButton> {
        const CloudCartItem line = m_lines.at(row);
        const RowLayout l = layoutOf(line, rect);
        const bool free = !m_busy.contains(line.id);
        return {CardButton{l.remove, [this, line] { remove(line); }, free},
                CardButton{l.minus, [this, line] { updateQty(line, line.quantity - 1); }, free},
                CardButton{l.plus, [this, line] { updateQty(line, line.quantity + 1); }, free}};
    };
    m_cards->setSource(std::move(source));

    m_body = new ErpPagedListBody(
        m_cards, nullptr, cloudCardListOptions(QStringLiteral("cloudCart"), ErpMetrics::loadMoreDistance, 96), this);
    m_body->emptyState()->setTitle(QStringLiteral("购物车是空的"));
    m_body->emptyState()->setMessage(QStringLiteral("去「选商品」挑几样吧"));
    m_body->emptyState()->setIcon(ErpIcons::icon(QStringLiteral("shopping_cart"), sem.textFaint, 40));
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

    sync();
    QTimer::singleShot(0, this, [this] { load(); });
}

QCoro::Task<void> CloudCartTab::load()
{
    QPointer<CloudCartTab> self(this);
    const quint64 seq = ++m_seq;
    m_loading = true;
    sync();
    const ApiResult result = co_await m_api.get(QStringLiteral("/cloud-market/cart"));
    // Only the newest read is shown: a change made meanwhile reads the cart again.
    if (!self || seq != m_seq)
        co_return;
    m_loading = false;
    if (result.ok()) {
        const CloudCart cart = CloudCart::fromBody(result.value());
        m_lines = cart.items;
        m_total = cart.totalAmount;
        m_error.reset();
        m_loaded = true;
        freeSettled(seq);
        m_cards->resetCards();
        sync();
        Q_EMIT cartCountChanged(int(m_lines.size()));
        co_return;
    }
    m_error = result.userMessage();
    freeSettled(seq);
    sync();
}

void CloudCartTab::freeSettled(quint64 seq)
{
    for (auto it = m_busy.begin(); it != m_busy.end();)
        it = it.value() != 0 && it.value() <= seq ? m_busy.erase(it) : std::next(it);
}

void CloudCartTab::sync()
{
    ErpPagedState s;
    s.loading = m_loading;
    s.loaded = m_loaded || (!m_loading && m_error);
    s.error = m_error;
    s.held = int(m_lines.size());
    s.shown = s.held;
    s.total = s.held;
    // A read under no line shows as loading, never as an empty cart.
    if (m_loading && m_lines.isEmpty()) {
        s.loaded = false;
        s.error.reset();
    }
    m_body->setState(s);
    erpSetShown(m_bar, !m_lines.isEmpty());
    m_totalView->setAmount(m_total);
    m_errorText->setText(
        m_error ? QFontMetrics(m_errorText->font()).elidedText(*m_error, Qt::ElideRight, qMax(40, m_errorText->width()))
                : QString());
    m_errorText->setToolTip(m_error.value_or(QString()));
    m_checkout->setEnabled(!m_submitting);
    m_checkout->setText(m_submitting ? QStringLiteral("提交中…") : QStringLiteral("去下单"));
    m_cards->viewport()->update();
}

CloudCartTab::RowLayout CloudCartTab::layoutOf(const CloudCartItem &line, const QRect &rect)
{
    RowLayout l;
    const int left = rect.left() + kInset;
    const int right = rect.right() - kInset;
    const int top = rect.top() + kInset;
    const QFontMetrics name(nameFont());
    const QFontMetrics small(smallFont());
    l.remove = QRect(right - 27, top - 2, 28, 28);
    const int w = qMax(40, l.remove.left() - 8 - left);
    l.nameLines = cloud_paint::lines(line.name, nameFont(), w, 2);
    l.name = QRect(left, top, w, name.height() * qMax<int>(1, int(l.nameLines.size())));
    int y = qMax(l.name.bottom() + 1, l.remove.bottom() - 4) + 4;
    l.meta = QRect(left, y, right - left + 1, small.height());
    y += small.height() + 4;
    if (line.blocked()) {
        l.reason = QRect(left, y, right - left + 1, small.height());
        y += small.height() + 4;
    }
    const int row = 30;
    l.subtotal = QRect(right - 87, y, 88, row);
    l.plus = QRect(l.subtotal.left() - 8 - row, y, row, row);
    const int qtyW = qMax(48, QFontMetrics(priceFont()).horizontalAdvance(cloud::quantityText(line.quantity)) + 12);
    l.quantity = QRect(l.plus.left() - qtyW, y, qtyW, row);
    l.minus = QRect(l.quantity.left() - row, y, row, row);
    l.price = QRect(left, y, qMax(0, l.minus.left() - 8 - left), row);
    y += row;
    l.height = y + kInset - rect.top();
    return l;
}

void CloudCartTab::paintRow(QPainter &p, const QRect &rect, const CloudCartItem &line, int hovered)
{
    const ErpThemeData &th = ErpTheme::current();
    const ErpSemanticColors &sem = th.semantic;
    const RowLayout l = layoutOf(line, rect);
    const bool free = !m_busy.contains(line.id);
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

QCoro::Task<void> CloudCartTab::changeLine(qint64 id, QString path, QJsonObject body)
{
    QPointer<CloudCartTab> self(this);
    if (m_busy.contains(id))
        co_return;
    m_busy.insert(id, 0);
    sync();
    const ApiResult result = co_await m_api.post(path, body);
    if (!self)
        co_return;
    if (result.ok() || result.error->outcomeUnknown()) {
        // The line stays busy until the cart read after the change has landed.
        m_busy.insert(id, m_seq + 1);
        if (!result.ok()) // it may have been changed: read again before the line is offered once more
            ErpToast::error(this, outcomeUnknownMessage(*result.error, kReadAgain));
        co_await load();
        co_return;
    }
    m_busy.remove(id);
    sync();
    ErpToast::error(this, result.userMessage());
}

QCoro::Task<void> CloudCartTab::updateQty(CloudCartItem line, double quantity)
{
    if (!(quantity > 0)) {
        co_await remove(line);
        co_return;
    }
    const QJsonObject body{{QStringLiteral("cloud_cart_id"), line.id}, {QStringLiteral("quantity"), quantity}};
    co_await changeLine(line.id, QStringLiteral("/cloud-market/cart/update"), body);
}

QCoro::Task<void> CloudCartTab::remove(CloudCartItem line)
{
    const QJsonObject body{{QStringLiteral("cloud_cart_id"), line.id}};
    co_await changeLine(line.id, QStringLiteral("/cloud-market/cart/remove"), body);
}

QCoro::Task<void> CloudCartTab::checkout()
{
    QPointer<CloudCartTab> self(this);
    if (m_submitting)
        co_return;
    for (const CloudCartItem &line : m_lines)
        if (line.blocked()) {
            ErpToast::error(this, line.name + QStringLiteral("：") + line.blockReason());
            co_return;
        }
    if (m_lines.isEmpty())
        co_return;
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
    const ApiResult result = co_await m_api.post(QStringLiteral("/cloud-market/checkout"), *receiver);
    if (!self)
        co_return;
    if (result.ok()) {
        m_submitting = false;
        sync();
        ErpToast::success(this, QStringLiteral("采购单已生成，请完成支付"));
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
    m_submitting = false;
    sync();
    ErpToast::error(this, result.userMessage());
}
