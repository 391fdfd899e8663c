#include "point_exchange_page.h"

#include "app/screens/list/card_list_view.h"
#include "app/screens/list/list_page_parts.h"
#include "app/state/membership_controllers.h"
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
const QColor kSpent = QColor::fromRgba(0xFFC62828);
constexpr int kTileHeight = 62;

void paintExchangeTile(QPainter &p, const QRect &rect, const PointExchangeRow &row)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    member_center::paintTileFrame(p, rect);
    const QRect inner = rect.adjusted(14, 10, -14, -10);
    const QFont pointsFont = ErpText::money(kSpent, 15, 700).font();
    const QString points = QStringLiteral("-") + QString::number(row.pointsSpent) + QStringLiteral(" 分");
    const int pointsWidth = QFontMetrics(pointsFont).horizontalAdvance(points) + 2;
    p.setFont(pointsFont);
    p.setPen(kSpent);
    p.drawText(QRect(inner.right() + 1 - pointsWidth, inner.top(), pointsWidth, inner.height()),
               Qt::AlignRight | Qt::AlignVCenter, points);

    const int textWidth = std::max(0, inner.width() - pointsWidth - 12);
    const QFont nameFont = ErpText::bodySmall().withWeight(600).font();
    const QFont smallFont = ErpText::micro().withWeight(400).font();
    const int nameHeight = QFontMetrics(nameFont).height();
    const int smallHeight = QFontMetrics(smallFont).height();
    const int top = rect.center().y() + 1 - (nameHeight + smallHeight + 2) / 2;
    const QColor color = PointExchangePage::statusColor(row.status);
    const QSize badge = ErpStatusBadge::badgeSize(row.statusLabel, true);
    const QFontMetrics nameMetrics(nameFont);
    const QString name =
        nameMetrics.elidedText(row.shownProduct(), Qt::ElideRight, std::max(0, textWidth - badge.width() - 8));
    p.setFont(nameFont);
    p.setPen(ErpTheme::current().text);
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
    // The desktop's stand-in for pulling the list down.
    m_refresh = list_parts::refreshButton(QStringLiteral("pointExchangeRefresh"), this);
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_list->load(true); });
    new ErpQuietRead(this, [this] { m_list->reloadKeepingRows(); });
    new QShortcut(
        QKeySequence::Refresh, this, this, [this] { m_list->load(true); }, Qt::WidgetWithChildrenShortcut);
    setActions({m_refresh});

    auto *body = new QWidget(this);
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 12, 0, 0);
    col->setSpacing(12);
    m_filter = new member_center::FilterButtons(QStringLiteral("pointExchange"),
                                                {{QString(), QStringLiteral("全部")},
                                                 {QStringLiteral("pending"), QStringLiteral("待发放")},
                                                 {QStringLiteral("done"), QStringLiteral("已完成")},
                                                 {QStringLiteral("cancelled"), QStringLiteral("已取消")}},
                                                body);
    connect(m_filter, &member_center::FilterButtons::chosen, this,
            [this](const QString &code) { m_list->setStatus(code); });
    m_total = erpLabel(QString(), ErpText::micro().withWeight(400), ErpTheme::semantic().textMuted, body);
    m_total->setObjectName(QStringLiteral("pointExchangeTotal"));
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(m_filter, 1);
    row->addWidget(m_total, 0, Qt::AlignVCenter);
    col->addLayout(row);

    m_view = member_center::makeListView(QStringLiteral("pointExchange"), body);
    CardListView::Source source;
    source.count = [this] { return m_list->count(); };
    source.height = [](int, int) { return kTileHeight; };
    source.paint = [this](QPainter &p, const QRect &rect, int i, int) { paintExchangeTile(p, rect, m_list->at(i)); };
    m_view.cards->setSource(std::move(source));
    ErpEmptyState *empty = m_view.body->emptyState();
    empty->setTitle(QStringLiteral("还没有兑换记录"));
    empty->setMessage(QStringLiteral("顾客在收银台用积分兑换商品后，记录会出现在这里"));
    empty->setIcon(ErpIcons::icon(QStringLiteral("redeem"), ErpTheme::semantic().textFaint, 40));
    col->addWidget(m_view.body, 1);
    setBody(body);
    setBodyScrollsWhenShort(true);

    member_center::bindList(m_view, m_list);
    connect(m_list, &MemberCenterListBase::changed, this, &PointExchangePage::rebuild);
    rebuild();
    QTimer::singleShot(0, this, [this] { m_list->load(true); });
}

PointExchangePage::~PointExchangePage()
{
    m_list->dispose();
}

void PointExchangePage::rebuild()
{
    m_total->setText(QStringLiteral("共 ") + QString::number(m_list->total()) + QStringLiteral(" 笔"));
    m_filter->setCurrent(m_list->status());
}
