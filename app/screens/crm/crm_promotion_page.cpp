/*
 * Lists promotions from a controller in a read-only table and counts the running ones in the
 * page's subtitle. The controller's changed signal, a new clock and the constructor all lead to
 * rebuild, which takes the time once, then updates the frame, the subtitle, the rows and the
 * list's state. The status column reads that stored time through a pointer, so m_now has to be set
 * before the rows are handed over.
 */
#include "crm_promotion_page.h"

#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/list/paged_list_binding.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

using crm_extra::CrmPromotion;
using crm_extra::PromotionPhase;

namespace {
// Takes a pointer, not a time, because the columns are built once while the time changes with each
// rebuild. The pointed-to value must stay in place for as long as the table uses these columns.
QList<ErpColumn<CrmPromotion>> columns(const QDateTime *now)
{
    // Looked up when a cell is made, so the colour comes from the theme in force at that moment
    // and not from the one at construction.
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
             // A value of exactly 0 is taken as not given and shown as a dash, not as "¥0.00".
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
             // The phase and the label are worked out from the same time, so colour and text
             // cannot disagree at the moment a promotion starts or ends. Only a running one is
             // green; ended and upcoming ones share the faint colour.
             const PromotionPhase phase = p.phase(*now);
             const QColor color = phase == PromotionPhase::active ? ErpTheme::semantic().successColor : faint();
             return ErpCell::badge(p.statusLabel(*now), color);
         },
         Qt::AlignCenter},
    };
}
} // namespace

// m_now is filled by calling m_clock, which works because the header declares m_clock first and
// members are initialised in that order.
CrmPromotionPage::CrmPromotionPage(ErpApiClient &api, ErpSession &, QWidget *parent)
    : ErpPage(QStringLiteral("促销活动"), list_parts::figure(false, QString()), parent)
    , m_controller(new CrmExtraController(api, this))
    , m_now(m_clock())
{
    setObjectName(QStringLiteral("crmPromotionPage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("CRM"), QStringLiteral("促销活动")});

    // The lambdas below keep this reference and read the list at later calls, so it must refer to
    // the controller's own list, not to a temporary copy.
    const auto &list = m_controller->promotions();
    m_parts = new ListPageScaffold(
        this, {.area = QStringLiteral("crmPromotion"),
               .look = ListLook::plain,
               .empty = {.icon = QStringLiteral("local_offer"),
                         .title = QStringLiteral("还没有促销活动"),
                         .message = QStringLiteral("满减、折扣、买赠等活动在 Web 端创建后会同步到这里")},
               .refresh = [this] { m_controller->load(); },
               .capOf = [&list] { return std::pair<int, int>(int(list.rows.size()), list.total); },
               .withoutFigureRow = true,
               .loading = [this] { return m_controller->loading(); },
               .loaded = [&list] { return list.loaded; }});
    setActions({m_parts->refreshButton()});

    m_table = new ErpDataTable<CrmPromotion>(columns(&m_now));
    m_table->setObjectName(QStringLiteral("crmPromotionTable"));
    m_body = new ErpPagedListBody(m_table, m_table->verticalScrollBar(),
                                  list_parts::batchListOptions(QStringLiteral("crmPromotion"), 6), this);
    setBody(m_parts->column(m_body));
    setBodyScrollsWhenShort(true);

    connect(m_controller, &CrmExtraController::changed, this, &CrmPromotionPage::rebuild);
    // Runs after the table and the body exist, as it writes to both.
    rebuild();
    QTimer::singleShot(0, this, [this] { m_controller->load(); });
}

void CrmPromotionPage::setClock(crm_extra::Clock clock)
{
    // An empty function brings back the system clock, since rebuild calls m_clock without a check.
    // Rebuilding at once applies the new time without waiting for a load.
    m_clock = clock ? std::move(clock) : crm_extra::Clock(crm_extra::systemNow);
    rebuild();
}

QString CrmPromotionPage::discountText(const CrmPromotion &p)
{
    // Types are matched by the words they contain, without regard to case or outer spaces, so a
    // longer name that includes a known word is recognised too.
    const QString type = p.type.trimmed().toLower();
    const bool rate = type.contains(QStringLiteral("折")) || type.contains(QStringLiteral("discount")) ||
                      type.contains(QStringLiteral("percent"));
    // A rate word wins over an amount word: a type containing both "折" and "减" is written as a
    // rate.
    const bool amount = !rate && (type.contains(QStringLiteral("减")) || type.contains(QStringLiteral("reduc")) ||
                                  type.contains(QStringLiteral("cash")) || type.contains(QStringLiteral("券")));
    if (rate) {
        // A rate is written as the member levels write theirs, "9.5 折"; a rate given in percent (95) is the same.
        double q = p.discount;
        // Between 10 and 100 the value is read as a percentage: 95 becomes 9.5 and 88 becomes 8.8.
        // Exactly 10 is left as it is, and 100 is not converted, so it falls through to the bare
        // number.
        if (q > 10 && q < 100)
            q /= 10;
        if (q > 0 && q <= 10) {
            // Trailing zeros are cut: "9.50" becomes "9.5", and "9.00" becomes "9". The loop ends
            // once the point is gone, which keeps the zero of a whole "10".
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
    // Taken first, since the status cells made from the rows below read it.
    m_now = m_clock();
    const CrmExtraController &c = *m_controller;
    const auto &list = c.promotions();
    m_parts->rebuild();
    int active = 0;
    for (const CrmPromotion &p : list.rows)
        active += p.isActive() ? 1 : 0;
    // The count covers the rows loaded, not the list's total, and is passed along with the loaded
    // flag because before the first load it would be a meaningless 0.
    setSubtitle(list_parts::figure(list.loaded, QString::number(active) + QStringLiteral(" 个进行中")));
    // Rows are replaced only when no load is running, so the previous ones stay up during a
    // refresh.
    if (!c.loading())
        m_table->setRows(list.rows);
    showBatchList(m_body, list, c.loading(), true);
}
