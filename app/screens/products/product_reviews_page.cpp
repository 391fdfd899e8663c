#include "product_reviews_page.h"

#include "app/screens/list/card_list_view.h"
#include "app/screens/list/list_page_parts.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_ui/components/erp_card.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_error_card.h"
#include "erp_ui/components/erp_skeleton.h"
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
#include <QStackedWidget>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

using product_reviews::ReviewPage;
using product_reviews::ReviewRow;

namespace {

const int kInset = 16;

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

QString metaOf(const ReviewRow &r)
{
    QStringList parts;
    if (r.customerName)
        parts << *r.customerName;
    parts << r.createdAt;
    return parts.join(QStringLiteral(" · "));
}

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

int wrappedHeight(const QString &text, const QFont &font, int width)
{
    if (text.isEmpty() || width <= 0)
        return 0;
    return QFontMetrics(font).boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text).height();
}

TileLayout layoutOf(const ReviewRow &r, const QRect &card)
{
    TileLayout t;
    const int left = card.left() + kInset;
    const int right = card.right() - kInset;
    const int top = card.top() + kInset;
    const int line1 = 28;
    int x = right + 1;
    if (r.canToggle) {
        const int w = QFontMetrics(buttonFont()).horizontalAdvance(toggleLabel(r)) + 20;
        t.button = QRect(x - w, top, w, line1);
        x -= w + 8;
    }
    const int pillW = QFontMetrics(pillFont()).horizontalAdvance(r.statusLabel) + 16;
    t.pill = QRect(x - pillW, top + (line1 - 20) / 2, pillW, 20);
    x -= pillW + 8;
    t.name = QRect(left, top, qMax(0, x - left), line1);
    int y = top + line1 + 4;
    t.stars = QRect(left, y, 5 * 16 + 4 * 2, 18);
    t.meta = QRect(t.stars.right() + 9, y, qMax(0, right - t.stars.right() - 8), 18);
    y += 18;
    const QString content = r.content.value_or(QString());
    if (!content.isEmpty()) {
        const int h = wrappedHeight(content, contentFont(), right - left + 1);
        t.content = QRect(left, y + 8, right - left + 1, h);
        y += 8 + h;
    }
    t.height = y + kInset - card.top();
    return t;
}

void paintTile(QPainter &p, const QRect &card, const ReviewRow &r, bool hovered, bool busy)
{
    const ErpThemeData &th = ErpTheme::current();
    const ErpSemanticColors &sem = th.semantic;
    p.setPen(QPen(sem.borderColor, 1));
    p.setBrush(th.surfaceContainerLowest);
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
    , m_api(api)
{
    setObjectName(QStringLiteral("productReviewsPage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("产品管理"), QStringLiteral("产品评论")});
    const ErpSemanticColors &sem = ErpTheme::semantic();
    // The desktop's stand-in for pulling the list down.
    m_refresh = list_parts::refreshButton(QStringLiteral("reviewRefresh"), this);
    connect(m_refresh, &QPushButton::clicked, this, [this] { load(true); });
    setActions({m_refresh});

    auto *body = new QWidget(this);
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 12, 0, 0);
    col->setSpacing(12);

    auto *summary = new QHBoxLayout;
    summary->setSpacing(8);
    auto *star = new QLabel(body);
    star->setPixmap(ErpIcons::pixmap(QStringLiteral("star"), ErpTheme::pending(), 28, devicePixelRatioF()));
    summary->addWidget(star);
    m_average = erpLabel(QStringLiteral("—"), ErpText::money(std::nullopt, 24, 700), ErpTheme::current().text, body);
    m_average->setObjectName(QStringLiteral("reviewAverage"));
    summary->addWidget(m_average);
    m_countLabel = erpLabel(QString(), ErpText::caption(), sem.textMuted, body);
    m_countLabel->setObjectName(QStringLiteral("reviewCount"));
    summary->addWidget(m_countLabel, 0, Qt::AlignBottom);
    summary->addStretch(1);
    col->addLayout(summary);
    col->addWidget(buildChips());

    m_area = new QStackedWidget(body);
    m_area->setObjectName(QStringLiteral("reviewArea"));
    auto *skeletonCard = new ErpCard;
    skeletonCard->setObjectName(QStringLiteral("reviewSkeleton"));
    skeletonCard->setPadding(16);
    skeletonCard->setBody(new ErpSkeleton(8, 44));
    m_skeleton = skeletonCard;
    m_area->addWidget(m_skeleton);

    m_errorCard = new ErpErrorCard;
    m_errorCard->setObjectName(QStringLiteral("reviewError"));
    m_errorCard->retryButton()->setObjectName(QStringLiteral("reviewRetry"));
    connect(m_errorCard, &ErpErrorCard::retry, this, [this] { load(true); });
    m_area->addWidget(m_errorCard);

    m_list = new CardListView;
    m_list->setObjectName(QStringLiteral("reviewList"));
    CardListView::Source source;
    source.count = [this] { return int(m_rows.size()); };
    source.height = [this](int row, int width) { return layoutOf(m_rows.at(row), QRect(0, 0, width, 0)).height; };
    source.paint = [this](QPainter &p, const QRect &rect, int row, int hovered) {
        const ReviewRow &r = m_rows.at(row);
        paintTile(p, rect, r, hovered == 0, m_toggling.contains(r.id));
    };
    source.buttons = [this](int row, const QRect &rect) -> QList<CardButton> {
        const ReviewRow r = m_rows.at(row);
        const TileLayout t = layoutOf(r, rect);
        if (!t.button.isValid())
            return {};
        return {CardButton{t.button, [this, r] { toggle(r); }, !m_toggling.contains(r.id)}};
    };
    m_list->setSource(source);
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &ProductReviewsPage::onScroll);
    // A page too short to scroll, or a taller window, brings the end near without a movement.
    connect(m_list->verticalScrollBar(), &QScrollBar::rangeChanged, this, &ProductReviewsPage::onScroll);
    m_listCard = m_list;
    m_area->addWidget(m_listCard);

    auto *emptyCard = new ErpCard;
    emptyCard->setObjectName(QStringLiteral("reviewEmpty"));
    emptyCard->setPadding(16);
    emptyCard->setBody(new ErpEmptyState(QStringLiteral("暂无评论"), QString(),
                                         ErpIcons::icon(QStringLiteral("rate_review"), sem.textFaint, 40)));
    m_empty = emptyCard;
    m_area->addWidget(m_empty);
    col->addWidget(m_area, 1);
    setBody(body);

    rebuild();
    QTimer::singleShot(0, this, [this] { load(true); });
}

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
        connect(b, &QPushButton::clicked, this, [this, v = value] { setStatus(v); });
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
            setRating(m_rating == stars ? std::nullopt : std::optional<int>(stars));
        });
        m_ratingChips.append({stars, b});
        flow->addWidget(b);
    }
    return chips;
}

QString ProductReviewsPage::areaState() const
{
    QWidget *w = m_area->currentWidget();
    if (w == m_skeleton)
        return QStringLiteral("skeleton");
    if (w == m_errorCard)
        return QStringLiteral("error");
    if (w == m_listCard)
        return QStringLiteral("list");
    return QStringLiteral("empty");
}

void ProductReviewsPage::rebuild()
{
    m_average->setText(m_avg > 0 ? QString::number(m_avg, 'f', 1) : QStringLiteral("—"));
    m_countLabel->setText(QStringLiteral("平均评分 · 共 ") + QString::number(m_count) + QStringLiteral(" 条评价"));
    for (const auto &[value, b] : m_statusChips)
        erpSetButtonKind(b, value == m_status ? ErpButtonKind::filled : ErpButtonKind::outlined);
    for (const auto &[stars, b] : m_ratingChips)
        erpSetButtonKind(b, m_rating == stars ? ErpButtonKind::filled : ErpButtonKind::text);

    if (m_firstLoad || (m_rows.isEmpty() && m_loading)) {
        // A reload empties the list first: it shows as loading, not as "no reviews".
        m_area->setCurrentWidget(m_skeleton);
    } else if (m_error && m_rows.isEmpty()) {
        m_errorCard->setMessage(*m_error);
        m_area->setCurrentWidget(m_errorCard);
    } else if (!m_rows.isEmpty()) {
        m_area->setCurrentWidget(m_listCard);
    } else {
        m_area->setCurrentWidget(m_empty);
    }
    m_list->setTail(m_loading && !m_rows.isEmpty(), 52);
    m_list->viewport()->update();
}

QCoro::Task<void> ProductReviewsPage::load(bool reset)
{
    QPointer<ProductReviewsPage> self(this);
    // A next page waits for the load running; a new first page supersedes it.
    if (m_loading && !reset)
        co_return;
    if (reset) {
        m_page = 1;
        m_rows.clear();
        m_error.reset();
        m_list->resetCards();
    }
    m_loading = true;
    rebuild();
    const quint64 seq = ++m_seq;
    const int page = m_page;
    ApiQuery query;
    query.insert(QStringLiteral("page"), QString::number(page));
    query.insert(QStringLiteral("per_page"), QString::number(kPerPage));
    if (!m_status.isEmpty())
        query.insert(QStringLiteral("status"), m_status);
    if (m_rating)
        query.insert(QStringLiteral("rating"), QString::number(*m_rating));
    const ApiResult result = co_await m_api.get(QStringLiteral("/product-reviews"), query);
    if (!self || seq != m_seq)
        co_return;
    m_loading = false;
    m_firstLoad = false;
    if (result.ok()) {
        const ReviewPage answer = ReviewPage::fromBody(result.value());
        const int first = int(m_rows.size());
        m_rows.append(answer.items);
        m_lastPage = answer.lastPage;
        m_avg = answer.avgRating;
        m_count = answer.reviewCount;
        m_page = page + 1;
        m_list->cardsAppended(first, int(answer.items.size()));
    } else {
        m_error = result.userMessage();
        // Rows already shown stay; the failure is said all the same.
        if (!m_rows.isEmpty())
            ErpToast::snack(this, *m_error);
    }
    rebuild();
}

void ProductReviewsPage::onScroll()
{
    const QScrollBar *bar = m_list->verticalScrollBar();
    // After a failed page the same page is asked for on the next movement near the end.
    if (m_loading || m_rows.isEmpty() || m_page > m_lastPage)
        return;
    if (bar->maximum() - bar->value() < kLoadMoreDistance)
        load(false);
}

void ProductReviewsPage::setStatus(const QString &status)
{
    if (status == m_status) {
        rebuild(); // the chosen chip stays chosen
        return;
    }
    m_status = status;
    load(true);
}

void ProductReviewsPage::setRating(std::optional<int> rating)
{
    if (rating == m_rating)
        return;
    m_rating = rating;
    load(true);
}

QCoro::Task<void> ProductReviewsPage::toggle(ReviewRow row)
{
    QPointer<ProductReviewsPage> self(this);
    if (m_toggling.contains(row.id))
        co_return;
    m_toggling.insert(row.id);
    m_list->viewport()->update();
    const QString path = QStringLiteral("/product-reviews/") + QString::number(row.id) + QStringLiteral("/toggle");
    const ApiResult result = co_await m_api.post(path, std::nullopt, false);
    if (!self)
        co_return;
    m_toggling.remove(row.id);
    m_list->viewport()->update();
    if (result.ok()) {
        co_await load(true);
        co_return;
    }
    if (result.error->outcomeUnknown()) {
        // It may have been switched: the list is read again rather than offering the same click.
        ErpToast::snack(this, result.userMessage() + QStringLiteral("：评价是否已切换未知，列表已刷新"));
        co_await load(true);
        co_return;
    }
    ErpToast::snack(this, result.userMessage());
}
