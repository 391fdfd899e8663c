/*
 * Shows product reviews as a filterable, paged list of painted cards, each with an optional button
 * that approves or rejects the review. The controller holds the rows, filters and loading state;
 * the page only keeps the ids whose switch is still running. One layout function serves row
 * height, painting and click areas, so the three agree. Filter chips write to the controller, and
 * rebuild copies its state back into the summary, the chips and the list. A switch goes through a
 * coroutine that reads the list again on success or when the outcome is unknown.
 */
#include "product_reviews_page.h"

#include "app/screens/list/card_list_view.h"
#include "app/screens/list/list_page_parts.h"
#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/state/products/product_review_list_controller.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/layout/erp_flow_layout.h"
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
#include <QTextLayout>
#include <QVBoxLayout>

using product_reviews::ReviewRow;

namespace {

// Padding between the card's edge and its contents on all four sides.
const int kInset = 16;

// Any status other than these two, including one not known here, gets the pending colour.
QColor statusColor(const QString &status)
{
    if (status == QLatin1String("approved"))
        return ErpTheme::good();
    if (status == QLatin1String("rejected"))
        return ErpTheme::bad();
    return ErpTheme::pending();
}

QString titleOf(const ReviewRow &r)
{
    return r.productName.value_or(QStringLiteral("商品 #") + QString::number(r.id));
}

// A missing customer is left out before joining, so the line never starts with a separator.
QString metaOf(const ReviewRow &r)
{
    QStringList parts;
    if (r.customerName)
        parts << *r.customerName;
    parts << r.createdAt;
    return parts.join(QStringLiteral(" · "));
}

// Names what the click will do, not the present state: a pending and a rejected review both offer
// approval.
QString toggleLabel(const ReviewRow &r)
{
    return r.status == QLatin1String("approved") ? QStringLiteral("拒绝展示") : QStringLiteral("通过");
}

QFont nameFont()
{
    return ErpText::label().font(); // 14, 500
}
QFont pillFont()
{
    return ErpText::micro().font();
}
QFont buttonFont()
{
    return ErpText::bodySmall().withWeight(500).font();
}
QFont metaFont()
{
    return ErpText::caption().font();
}
QFont contentFont()
{
    return ErpText::body().font();
}

// Where the parts of a review tile stand inside its card.
struct TileLayout {
    QRect name;
    QRect pill;
    QRect button; // empty when the review cannot be switched
    QRect stars;
    QRect meta;
    QRect content;
    int height = 0;
};

// The height is only an upper bound for the measurement. Font and wrap flag must match those used
// to draw the content in paintTile, or the text would be cut off or leave a gap.
int wrappedHeight(const QString &text, const QFont &font, int width)
{
    if (text.isEmpty() || width <= 0)
        return 0;
    return QFontMetrics(font).boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text).height();
}

// Places the first line from the right: button, then pill, then whatever is left for the name.
// Only the card's position and width are used, so a caller that wants the height can pass a
// rectangle of height 0. A card 400 wide at 0,0 without content is 16 + 28 + 4 + 18 + 16 = 82
// high.
TileLayout layoutOf(const ReviewRow &r, const QRect &card)
{
    TileLayout t;
    const int left = card.left() + kInset;
    // QRect::right() is the last pixel inside the rectangle: for a width of 400 it is 399, so
    // right is 383 and the contents are 383 - 16 + 1 = 368 wide.
    const int right = card.right() - kInset;
    const int top = card.top() + kInset;
    const int line1 = 28;
    // One past the last usable pixel, so subtracting a width gives a left edge directly.
    int x = right + 1;
    // Without a button x stays put and the pill moves to the right edge.
    if (r.canToggle) {
        const int w = QFontMetrics(buttonFont()).horizontalAdvance(toggleLabel(r)) + 20;
        t.button = QRect(x - w, top, w, line1);
        x -= w + 8;
    }
    const int pillW = QFontMetrics(pillFont()).horizontalAdvance(r.statusLabel) + 16;
    // The pill is 20 high in a line of 28, which puts it 4 pixels down.
    t.pill = QRect(x - pillW, top + (line1 - 20) / 2, pillW, 20);
    x -= pillW + 8;
    // On a narrow card the pill and the button keep their size and the name shrinks, down to a
    // width of 0.
    t.name = QRect(left, top, qMax(0, x - left), line1);
    int y = top + line1 + 4;
    // Five stars of 16 with four gaps of 2 make 88; paintTile steps by 18 to match.
    t.stars = QRect(left, y, 5 * 16 + 4 * 2, 18);
    // With left at 16 the stars end at pixel 103, the text starts at 112 after 8 free pixels, and
    // on a card 400 wide its width of 383 - 103 - 8 = 272 ends it exactly at 383.
    t.meta = QRect(t.stars.right() + 9, y, qMax(0, right - t.stars.right() - 8), 18);
    y += 18;
    const QString content = r.content.value_or(QString());
    if (!content.isEmpty()) {
        const int h = wrappedHeight(content, contentFont(), right - left + 1);
        t.content = QRect(left, y + 8, right - left + 1, h);
        y += 8 + h;
    }
    // Continuing the example, content 40 high adds 8 + 40, so the card becomes 130 instead of 82.
    t.height = y + kInset - card.top();
    return t;
}

// Draws one card. Here hovered means the pointer is over the button, not over the card.
void paintTile(QPainter &p, const QRect &card, const ReviewRow &r, bool hovered, bool busy)
{
    const ErpThemeData &th = ErpTheme::current();
    const ErpSemanticColors &sem = th.semantic;
    p.setPen(QPen(sem.borderColor, 1));
    p.setBrush(th.surfaceContainerLowest);
    // Moving the edge in by half a pixel centres the 1 pixel pen on a pixel row, so the border is
    // not smeared over two.
    p.drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), ErpMetrics::cardRadius, ErpMetrics::cardRadius);
    const TileLayout t = layoutOf(r, card);

    p.setFont(nameFont());
    p.setPen(th.text);
    p.drawText(t.name, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(nameFont()).elidedText(titleOf(r), Qt::ElideRight, t.name.width()));

    const QColor pill = statusColor(r.status);
    p.setPen(Qt::NoPen);
    p.setBrush(erpWithOpacity(pill, 0.12));
    p.drawRoundedRect(QRectF(t.pill), 6, 6);
    p.setFont(pillFont());
    p.setPen(pill);
    p.drawText(t.pill, Qt::AlignCenter, r.statusLabel);

    if (t.button.isValid()) {
        QColor c = th.primary;
        // A running switch fades the label and also suppresses the hover fill, matching the
        // disabled click area.
        if (busy)
            c.setAlphaF(0.38);
        if (hovered && !busy) {
            p.setPen(Qt::NoPen);
            p.setBrush(erpWithOpacity(c, 0.08));
            p.drawRoundedRect(QRectF(t.button), 6, 6);
        }
        p.setFont(buttonFont());
        p.setPen(c);
        p.drawText(t.button, Qt::AlignCenter, toggleLabel(r));
    }

    for (int i = 0; i < 5; ++i) {
        const QRectF star(t.stars.left() + i * 18, t.stars.top() + 1, 16, 16);
        // A rating of 3 fills the stars 0, 1 and 2; a rating above 5 fills all five.
        const bool filled = i < r.rating;
        ErpIcons::paint(p, star, filled ? QStringLiteral("star") : QStringLiteral("star_border"),
                        filled ? ErpTheme::pending() : sem.textFaint);
    }
    p.setFont(metaFont());
    p.setPen(sem.textFaint);
    p.drawText(t.meta, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(metaFont()).elidedText(metaOf(r), Qt::ElideRight, t.meta.width()));

    if (t.content.isValid()) {
        p.setFont(contentFont());
        p.setPen(th.text);
        p.drawText(t.content, Qt::TextWordWrap, r.content.value_or(QString()));
    }
}

// Only the fixed parts of a chip are set here; rebuild gives it the filled or unfilled look.
QPushButton *chip(const QString &label, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(label, parent);
    b->setObjectName(name);
    b->setFixedHeight(32);
    b->setFont(ErpText::bodySmall().withWeight(500).font());
    return b;
}

} // namespace

ProductReviewsPage::ProductReviewsPage(ErpApiClient &api, ErpSession &, QWidget *parent)
    : ErpPage(QStringLiteral("产品评论"), QStringLiteral("评价审核"), parent)
    , m_controller(new ProductReviewListController(api, this))
{
    setObjectName(QStringLiteral("productReviewsPage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("产品管理"), QStringLiteral("产品评论")});
    const ErpSemanticColors &sem = ErpTheme::semantic();
    ListPageConfig config;
    config.area = QStringLiteral("review");
    config.look = ListLook::plain;
    // The desktop's stand-in for pulling the list down: a pull while the list loads reads it again.
    config.refreshWhileLoading = true;
    config.empty = {.icon = QStringLiteral("rate_review"), .title = QStringLiteral("暂无评论")};
    m_parts = new ListPageScaffold(this, m_controller, std::move(config));
    setActions({m_parts->refreshButton()});

    auto *body = new QWidget(this);
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 12, 0, 0);
    col->setSpacing(12);

    auto *summary = new QHBoxLayout;
    summary->setSpacing(8);
    auto *star = new QLabel(body);
    star->setPixmap(ErpIcons::pixmap(QStringLiteral("star"), ErpTheme::pending(), 28, devicePixelRatioF()));
    summary->addWidget(star);
    // The dash stays until rebuild finds an average above 0.
    m_average = erpLabel(QStringLiteral("—"), ErpText::money(std::nullopt, 24, 700), ErpTheme::current().text, body);
    m_average->setObjectName(QStringLiteral("reviewAverage"));
    summary->addWidget(m_average);
    m_countLabel = erpLabel(QString(), ErpText::caption(), sem.textMuted, body);
    m_countLabel->setObjectName(QStringLiteral("reviewCount"));
    summary->addWidget(m_countLabel, 0, Qt::AlignBottom);
    summary->addStretch(1);
    col->addLayout(summary);
    col->addWidget(buildChips());

    m_list = new CardListView;
    m_list->setObjectName(QStringLiteral("reviewList"));
    // The callbacks ask the controller on each call, so the list view needs no copy of the rows.
    CardListView::Source source;
    source.count = [this] { return m_controller->count(); };
    source.height = [this](int row, int width) {
        return layoutOf(m_controller->at(row), QRect(0, 0, width, 0)).height;
    };
    source.paint = [this](QPainter &p, const QRect &rect, int row, int hovered) {
        const ReviewRow &r = m_controller->at(row);
        // A card has at most one button, so index 0 is the only one that can be hovered.
        paintTile(p, rect, r, hovered == 0, m_toggling.contains(r.id));
    };
    source.buttons = [this](int row, const QRect &rect) -> QList<CardButton> {
        // Copied, unlike in the paint callback, because the click action below captures the row
        // and may run after the controller has replaced its items.
        const ReviewRow r = m_controller->at(row);
        const TileLayout t = layoutOf(r, rect);
        if (!t.button.isValid())
            return {};
        // The last value turns the button off while this review's switch is still running.
        return {CardButton{t.button, [this, r] { toggle(r); }, !m_toggling.contains(r.id)}};
    };
    m_list->setSource(source);
    loadMoreWhenShort(this, m_list->verticalScrollBar(), m_controller, kLoadMoreDistance);

    ErpPagedListOptions options = list_parts::cardListOptions(QStringLiteral("review"), 8, 44, kLoadMoreDistance);
    options.errorCard = true;
    m_body = new ErpPagedListBody(m_list, m_list->verticalScrollBar(), options, body);
    m_parts->setBody(m_body);
    m_parts->figureRow()->hide(); // no figures: the unused row stays off the page's corner
    col->addWidget(m_body, 1);
    setBody(body);

    // Comes last because its callback uses the labels, chips, list and body created above.
    bindPagedCards(this, m_controller, m_list, m_body, [this] { rebuild(); });
}

ProductReviewsPage::~ProductReviewsPage()
{
    // The controller is a child of the page and is deleted by the QObject destructor, which runs
    // after this body, so the pointer is still valid here.
    m_controller->dispose();
}

// Each chip is stored with the value it stands for, which is how rebuild finds the chosen one. An
// empty status means no filter on status.
QWidget *ProductReviewsPage::buildChips()
{
    auto *chips = new QWidget;
    auto *flow = new ErpFlowLayout(chips, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    const QList<std::tuple<QString, QString, QString>> statuses{
        {QString(), QStringLiteral("全部"), QStringLiteral("All")},
        {QStringLiteral("pending"), QStringLiteral("待审核"), QStringLiteral("Pending")},
        {QStringLiteral("approved"), QStringLiteral("已通过"), QStringLiteral("Approved")},
        {QStringLiteral("rejected"), QStringLiteral("已拒绝"), QStringLiteral("Rejected")}};
    for (const auto &[value, label, suffix] : statuses) {
        QPushButton *b = chip(label, QStringLiteral("reviewStatus") + suffix, chips);
        // The value is copied into the handler, which runs long after the loop and its list are
        // gone.
        connect(b, &QPushButton::clicked, this, [this, v = value] {
            if (!m_controller->setStatus(v))
                rebuild(); // the chosen chip stays chosen
        });
        m_statusChips.append({value, b});
        flow->addWidget(b);
    }
    auto *gap = new QWidget(chips);
    gap->setFixedSize(8, 1); // 16 px with the flow's own spacing
    flow->addWidget(gap);
    for (int stars = 5; stars >= 1; --stars) {
        QPushButton *b = chip(QString::number(stars) + QStringLiteral(" 星"),
                              QStringLiteral("reviewRating") + QString::number(stars), chips);
        connect(b, &QPushButton::clicked, this, [this, stars] {
            // The chosen one again means all ratings.
            m_controller->setRating(m_controller->rating() == stars ? std::nullopt : std::optional<int>(stars));
        });
        m_ratingChips.append({stars, b});
        flow->addWidget(b);
    }
    return chips;
}

QList<ReviewRow> ProductReviewsPage::rows() const
{
    return m_controller->items();
}

// True for a first load as well as for a further page.
bool ProductReviewsPage::isLoading() const
{
    return m_controller->loading() || m_controller->loadingMore();
}

int ProductReviewsPage::nextPage() const
{
    return m_controller->page() + 1;
}

qint64 ProductReviewsPage::lastPage() const
{
    return m_controller->lastPage();
}

QString ProductReviewsPage::statusFilter() const
{
    return m_controller->status();
}

// Names the view the list body shows. The empty view leaves the switch and shares the final
// return.
QString ProductReviewsPage::areaState() const
{
    switch (m_body->view()) {
    case ErpPagedView::skeleton: return QStringLiteral("skeleton");
    case ErpPagedView::error: return QStringLiteral("error");
    case ErpPagedView::rows: return QStringLiteral("list");
    case ErpPagedView::empty: break;
    }
    return QStringLiteral("empty");
}

// Brings every widget that depends on the controller up to date. It only reads the controller, so
// it can be called at any time once the page is built.
void ProductReviewsPage::rebuild()
{
    m_parts->rebuild();
    const ProductReviewListController &c = *m_controller;
    const double average = c.averageRating();
    // An average of 0 means there is nothing to show yet, so it becomes a dash; otherwise one
    // decimal is kept, so 4 reads "4.0".
    m_average->setText(average > 0 ? QString::number(average, 'f', 1) : QStringLiteral("—"));
    m_countLabel->setText(QStringLiteral("平均评分 · 共 ") + QString::number(c.reviewCount()) +
                          QStringLiteral(" 条评价"));
    for (const auto &[value, b] : m_statusChips)
        erpSetButtonKind(b, value == c.status() ? ErpButtonKind::filled : ErpButtonKind::outlined);
    // With no rating chosen none of these is filled, as there is no chip for all ratings.
    for (const auto &[stars, b] : m_ratingChips)
        erpSetButtonKind(b, c.rating() == stars ? ErpButtonKind::filled : ErpButtonKind::text);
    // The extra row at the end appears only below existing rows; a load into an empty list does
    // not get one.
    m_list->setTail(c.loadingMore() && c.count() > 0, 52);
    m_list->viewport()->update();
}

// Takes the row by value, since a coroutine keeps its own copy of value parameters across an await
// while a reference could outlive its target.
QCoro::Task<void> ProductReviewsPage::toggle(ReviewRow row)
{
    QPointer<ProductReviewsPage> self(this);
    // Guards against a second request for the same review; different reviews can be switched at
    // the same time.
    if (m_toggling.contains(row.id))
        co_return;
    m_toggling.insert(row.id);
    // Repaints at once so the button fades before the request is answered.
    m_list->viewport()->update();
    const ApiResult result = co_await m_controller->toggle(row.id);
    // The page may have been closed while waiting. The later awaits need no such test, because
    // nothing of the page is touched after them.
    if (!self)
        co_return;
    // Removed on success and failure alike, before the list is read again; otherwise the button
    // would stay disabled.
    m_toggling.remove(row.id);
    m_list->viewport()->update();
    if (result.ok()) {
        co_await m_controller->refresh();
        co_return;
    }
    if (result.error->outcomeUnknown()) {
        // It may have been switched: the list is read again rather than offering the same click.
        ErpToast::snack(this, result.userMessage() + QStringLiteral("：评价是否已切换未知，列表已刷新"));
        co_await m_controller->refresh();
        co_return;
    }
    // A definite refusal changed nothing, so the rows stay as they are and only the message is
    // shown.
    ErpToast::snack(this, result.userMessage());
}
