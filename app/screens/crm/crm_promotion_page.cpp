#include "crm_promotion_page.h"

#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

using crm_extra::CrmPromotion;
using crm_extra::PromotionPhase;

namespace {
QList<ErpColumn<CrmPromotion>> columns(const QDateTime *now)
{
    const auto faint = [] { return ErpTheme::semantic().textFaint; };
    const auto dash = [faint] { return ErpCell::plain(QStringLiteral("—"), faint(), 11); };
    return {
        {QStringLiteral("活动名称"), 240,
         [dash](const CrmPromotion &p) { return p.name.isEmpty() ? dash() : ErpCell::plain(p.name, {}, 13, 500); },
         Qt::AlignLeft | Qt::AlignVCenter, true},
        {QStringLiteral("类型"), 110,
         [dash](const CrmPromotion &p) {
             return p.type.isEmpty() ? dash() : ErpCell::plain(p.type, ErpTheme::semantic().textMuted);
         }},
        {QStringLiteral("优惠值"), 100,
         [dash](const CrmPromotion &p) {
             return p.discount == 0 ? dash() : ErpCell::mono(CrmPromotionPage::discountText(p), {}, 11);
         },
         Qt::AlignRight | Qt::AlignVCenter},
        {QStringLiteral("开始"), 105,
         [faint](const CrmPromotion &p) { return ErpCell::mono(CrmPromotionPage::dayOf(p.startAt), faint(), 10); }},
        {QStringLiteral("结束"), 105,
         [faint](const CrmPromotion &p) { return ErpCell::mono(CrmPromotionPage::dayOf(p.endAt), faint(), 10); }},
        {QStringLiteral("使用次数"), 90,
         [faint](const CrmPromotion &p) { return ErpCell::mono(QString::number(p.usedCount), faint(), 11); },
         Qt::AlignRight | Qt::AlignVCenter},
        {QStringLiteral("状态"), 90,
         [now, faint](const CrmPromotion &p) {
             const PromotionPhase phase = p.phase(*now);
             const QColor color = phase == PromotionPhase::active ? ErpTheme::semantic().successColor : faint();
             return ErpCell::badge(p.statusLabel(*now), color);
         },
         Qt::AlignCenter},
    };
}
} // namespace

CrmPromotionPage::CrmPromotionPage(ErpApiClient &api, ErpSession &, QWidget *parent)
    : ErpPage(QStringLiteral("促销活动"), QStringLiteral("0 个进行中"), parent)
    , m_controller(new CrmExtraController(api, this))
    , m_now(m_clock())
{
    setObjectName(QStringLiteral("crmPromotionPage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("CRM"), QStringLiteral("促销活动")});
    m_refresh = crm_parts::refreshAction(this, m_controller, QStringLiteral("crmPromotionRefresh"));

    auto *body = new QWidget(this);
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 12, 0, 0);
    col->setSpacing(0);
    m_cap = crm_parts::capNote(QStringLiteral("crmPromotionCap"), body);
    col->addWidget(m_cap);
    m_table = new ErpDataTable<CrmPromotion>(columns(&m_now));
    m_table->setObjectName(QStringLiteral("crmPromotionTable"));
    m_body = crm_parts::listBody(QStringLiteral("crmPromotion"), m_table, m_table->verticalScrollBar(), 6, body);
    ErpEmptyState *empty = m_body->emptyState();
    empty->setTitle(QStringLiteral("还没有促销活动"));
    empty->setMessage(QStringLiteral("满减、折扣、买赠等活动在 Web 端创建后会同步到这里"));
    empty->setIcon(ErpIcons::icon(QStringLiteral("local_offer"), ErpTheme::semantic().textFaint, 40));
    col->addWidget(m_body, 1);
    setBody(body);
    setBodyScrollsWhenShort(true);

    connect(m_controller, &CrmExtraController::changed, this, &CrmPromotionPage::rebuild);
    rebuild();
    QTimer::singleShot(0, this, [this] { m_controller->load(); });
}

void CrmPromotionPage::setClock(crm_parts::Clock clock)
{
    m_clock = clock ? std::move(clock) : crm_parts::Clock(crm_parts::systemNow);
    rebuild();
}

QString CrmPromotionPage::discountText(const CrmPromotion &p)
{
    const QString type = p.type.trimmed().toLower();
    const bool rate = type.contains(QStringLiteral("折")) || type.contains(QStringLiteral("discount")) ||
                      type.contains(QStringLiteral("percent"));
    const bool amount = !rate && (type.contains(QStringLiteral("减")) || type.contains(QStringLiteral("reduc")) ||
                                  type.contains(QStringLiteral("cash")) || type.contains(QStringLiteral("券")));
    if (rate) {
        // A rate is written as the member levels write theirs, "9.5 折"; a rate given in percent (95) is the same.
        double q = p.discount;
        if (q > 10 && q < 100)
            q /= 10;
        if (q > 0 && q <= 10) {
            QString digits = ErpMoney::formatNumber(q, 2);
            while (digits.contains(QLatin1Char('.')) && (digits.endsWith(QLatin1Char('0')) || digits.endsWith('.')))
                digits.chop(1);
            return digits + QStringLiteral(" 折");
        }
    }
    if (amount)
        return QStringLiteral("¥") + ErpMoney::formatNumber(p.discount);
    // A type this console does not know, or a rate out of range: the value alone, no unit made up for it.
    return ErpMoney::formatNumber(p.discount);
}

QString CrmPromotionPage::dayOf(const QString &text)
{
    return text.size() >= 10 ? text.left(10) : text;
}

void CrmPromotionPage::rebuild()
{
    m_now = m_clock();
    const CrmExtraController &c = *m_controller;
    const auto &list = c.promotions();
    m_refresh->setEnabled(!c.loading());
    int active = 0;
    for (const CrmPromotion &p : list.rows)
        active += p.isActive() ? 1 : 0;
    setSubtitle(QString::number(active) + QStringLiteral(" 个进行中"));
    crm_parts::showCap(m_cap, list);
    if (!c.loading())
        m_table->setRows(list.rows);
    m_body->setState(crm_parts::listState(list, c.loading(), true));
    crm_parts::reportStale(m_body, list, c.loading());
}
