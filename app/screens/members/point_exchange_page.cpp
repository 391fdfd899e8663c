/*
 * Shows the point exchanges as a column of painted cards, with the status chips and the number
 * found above it. PointExchangeController holds the rows, the chosen status and the total; the
 * page keeps no copy and asks it again at each paint and rebuild. A chip hands its code to the
 * controller, and the callback given to bindMemberCenterCards then brings the scaffold, the total
 * and the chips into line with what the controller holds. The constructor makes these widgets
 * before that binding, and the destructor disposes of the controller before the page itself comes
 * apart.
 */
#include "point_exchange_page.h"

#include "app/screens/list/card_list_view.h"
#include "app/screens/list/list_chip_filter.h"
#include "app/screens/list/list_page_parts.h"
#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/state/members/membership_controllers.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_status_badge.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/layout/erp_quiet_read.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The points are painted in this red whatever the status, so a cancelled exchange differs only in
// its badge.
const QColor kSpent = QColor::fromRgba(0xFFC62828);
constexpr int kTileHeight = 62;

// Lays the card out from the right: the points take the width they need, the text gets the rest,
// and on the first line the badge is reserved before the name. A long product name is therefore
// cut while the points stay whole.
void paintExchangeTile(QPainter &p, const QRect &rect, const PointExchangeRow &row)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    paintCardFrame(p, rect);
    const QRect inner = rect.adjusted(14, 10, -14, -10);
    const QFont pointsFont = ErpText::money(kSpent, 15, 700).font();
    // The minus is put in front here, so pointsSpent is expected as a positive amount: 120 is
    // shown as "-120 分".
    const QString points = QStringLiteral("-") + QString::number(row.pointsSpent) + QStringLiteral(" 分");
    const int pointsWidth = QFontMetrics(pointsFont).horizontalAdvance(points) + 2;
    p.setFont(pointsFont);
    p.setPen(kSpent);
    // QRect::right() is the last pixel inside, hence the + 1. With an inner right of 385 and a
    // width of 60 the box runs from 326 to 385.
    p.drawText(QRect(inner.right() + 1 - pointsWidth, inner.top(), pointsWidth, inner.height()),
               Qt::AlignRight | Qt::AlignVCenter, points);

    // Twelve pixels part the text from the points; max keeps the width from going below 0 on a
    // very narrow card.
    const int textWidth = std::max(0, inner.width() - pointsWidth - 12);
    const QFont nameFont = ErpText::bodySmall().withWeight(600).font();
    const QFont smallFont = ErpText::micro().withWeight(400).font();
    const int nameHeight = QFontMetrics(nameFont).height();
    const int smallHeight = QFontMetrics(smallFont).height();
    // Centres both lines and their 2 px gap as one block. For a card at y 0 center() gives 30, and
    // the + 1 makes it the middle, 31; lines of 18 and 14 px form a block of 34 that starts at 14.
    const int top = rect.center().y() + 1 - (nameHeight + smallHeight + 2) / 2;
    const QColor color = PointExchangePage::statusColor(row.status);
    const QSize badge = ErpStatusBadge::badgeSize(row.statusLabel, true);
    const QFontMetrics nameMetrics(nameFont);
    const QString name =
        nameMetrics.elidedText(row.shownProduct(), Qt::ElideRight, std::max(0, textWidth - badge.width() - 8));
    p.setFont(nameFont);
    p.setPen(ErpTheme::current().text);
    // Only as wide as the cut name, so the badge follows the name directly instead of standing in
    // a column.
    const QRect nameRect(inner.left(), top, nameMetrics.horizontalAdvance(name) + 1, nameHeight);
    p.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter, name);
    ErpStatusBadge::paintBadge(
        &p, QRect(QPoint(nameRect.right() + 8, nameRect.center().y() + 1 - badge.height() / 2), badge), row.statusLabel,
        color, true);
    p.setFont(smallFont);
    p.setPen(c.textFaint);
    p.drawText(QRect(inner.left(), top + nameHeight + 2, textWidth, smallHeight), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(smallFont).elidedText(row.detailLine(), Qt::ElideRight, textWidth));
}
} // namespace

QColor PointExchangePage::statusColor(const QString &status)
{
    if (status == QLatin1String("pending"))
        return QColor::fromRgba(0xFFB45309);
    if (status == QLatin1String("cancelled"))
        return ErpTheme::semantic().textFaint;
    return QColor::fromRgba(0xFF15803D);
}

PointExchangePage::PointExchangePage(ErpApiClient &api, ErpSession &, QWidget *parent)
    : ErpPage(QStringLiteral("积分兑换"), QStringLiteral("兑换记录"), parent)
    , m_list(new PointExchangeController(api, this))
{
    setObjectName(QStringLiteral("pointExchangePage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("会员管理"), QStringLiteral("积分兑换")});
    // "刷新" is the desktop's stand-in for pulling the list down: it reads page 1 anew whenever it is pressed.
    m_parts =
        new ListPageScaffold(this, m_list,
                             {.area = QStringLiteral("pointExchange"),
                              .look = ListLook::plain,
                              .figurePlaceholders = ListFigurePlaceholders::none,
                              .empty = {.icon = QStringLiteral("redeem"),
                                        .title = QStringLiteral("还没有兑换记录"),
                                        .message = QStringLiteral("顾客在收银台用积分兑换商品后，记录会出现在这里")},
                              .refreshWhileLoading = true});
    new ErpQuietRead(this, [this] { m_list->reloadKeepingRows(); });
    // The key works only while the focus is in this page or its children, so other pages with the
    // same shortcut don't compete for it.
    new QShortcut(
        QKeySequence::Refresh, this, this, [this] { m_list->load(true); }, Qt::WidgetWithChildrenShortcut);
    setActions({m_parts->refreshButton()});

    // The chips and the number found stand where figures would: the page has none.
    auto *head = new QWidget(this);
    m_filter = new ListChipFilter(QStringLiteral("pointExchange"),
                                  {{QString(), QStringLiteral("全部")},
                                   {QStringLiteral("pending"), QStringLiteral("待发放")},
                                   {QStringLiteral("done"), QStringLiteral("已完成")},
                                   {QStringLiteral("cancelled"), QStringLiteral("已取消")}},
                                  head);
    connect(m_filter, &ListChipFilter::chosen, this, [this](const QString &code) { m_list->setStatus(code); });
    m_total = erpLabel(QString(), ErpText::micro().withWeight(400), ErpTheme::semantic().textMuted, head);
    m_total->setObjectName(QStringLiteral("pointExchangeTotal"));
    auto *row = new QHBoxLayout(head);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(m_filter, 1);
    row->addWidget(m_total, 0, Qt::AlignVCenter);
    m_parts->figureRow()->hide();

    m_cards = new CardListView;
    m_cards->setObjectName(QStringLiteral("pointExchangeCards"));
    CardListView::Source source;
    // The view fetches count and rows from the controller when it needs them, so new rows need no
    // copying here.
    source.count = [this] { return m_list->count(); };
    source.height = [](int, int) { return kTileHeight; };
    source.paint = [this](QPainter &p, const QRect &rect, int i, int) { paintExchangeTile(p, rect, m_list->at(i)); };
    m_cards->setSource(std::move(source));
    ErpPagedListOptions options = list_parts::cardListOptions(QStringLiteral("pointExchange"), 8, 44, 300);
    options.errorMaxWidth = 380;
    m_body = new ErpPagedListBody(m_cards, m_cards->verticalScrollBar(), options, this);
    setBody(m_parts->column(m_body, head));
    setBodyScrollsWhenShort(true);

    // The callback uses m_parts, m_total and m_filter, so the binding stands after all three are
    // made.
    bindMemberCenterCards(this, m_list, m_cards, m_body, [this] {
        m_parts->rebuild();
        rebuild();
    });
}

PointExchangePage::~PointExchangePage()
{
    // The controller is made with the page as parent and so goes only with the base class; it is
    // disposed of here, while the page's members still exist.
    m_list->dispose();
}

void PointExchangePage::rebuild()
{
    m_total->setText(list_parts::figure(m_list->readOnce(), QStringLiteral("共 ") + QString::number(m_list->total()) +
                                                                QStringLiteral(" 笔")));
    // The marked chip follows the controller's status, not the last click, so a status set from
    // code shows as well.
    m_filter->setCurrent(m_list->status());
}
