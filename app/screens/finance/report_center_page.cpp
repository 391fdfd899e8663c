/*
 * Shows one report at a time, picked by a chip, as three totals above a table of ranked rows. A
 * chip, the refresh button or the retry button asks the controller to load a key; its changed
 * signal then leads to rebuild(), which maps loading, error, empty or filled to the state of the
 * paged body. The table takes its rows only once per loaded report, tracked by m_rowsTaken. The
 * static cell and total helpers fix how numbers are written, so the cards and the table columns
 * format alike.
 */
#include "report_center_page.h"

#include "app/screens/finance/finance_amounts.h"
#include "app/screens/finance/finance_colors.h"
#include "app/screens/list/erp_data_table.h"
#include "app/screens/list/list_card_row.h"
#include "app/screens/list/list_page_parts.h"
#include "app/screens/list/list_page_scaffold.h"
#include "app/state/finance/report_center_controller.h"
#include "erp_core/util/number_text.h"
#include "erp_ui/components/erp_card.h"
#include "erp_ui/components/erp_chip.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/layout/erp_layout_util.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {
using finance_amounts::cents;

// An exact 0 in the first value counts as not given: orElse(0, 1280) is 1280, orElse(-5, 1280)
// stays -5, and two zeros give 0.
double orElse(double first, double second)
{
    return first == 0 ? second : first;
}

QList<ErpColumn<ReportRow>> reportColumns()
{
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    QList<ErpColumn<ReportRow>> cols;
    // The position is not part of a ReportRow, so the usual cell function is left empty and
    // cellAtRow supplies the cell from the row index; index 0 shows as 1.
    ErpColumn<ReportRow> position{QStringLiteral("#"), 44, {}, Qt::AlignCenter};
    position.cellAtRow = [](const ReportRow &, int row) {
        return ErpCell::mono(QString::number(row + 1), ErpTheme::semantic().textFaint, 11);
    };
    cols.append(position);
    cols.append({QStringLiteral("名称"), 280, [](const ReportRow &r) { return ErpCell::plain(erpOrDash(r.name)); },
                 Qt::AlignLeft | Qt::AlignVCenter, true});
    cols.append({QStringLiteral("数量"), 100,
                 [](const ReportRow &r) { return ErpCell::mono(ReportCenterPage::quantityCell(r.quantity)); }, right});
    cols.append({QStringLiteral("金额"), 130,
                 [](const ReportRow &r) {
                     ErpCell cell = ErpCell::mono(ReportCenterPage::amountCell(r.amount));
                     cell.weight = 600;
                     return cell;
                 },
                 right});
    cols.append({QStringLiteral("毛利"), 120,
                 [](const ReportRow &r) {
                     const ErpSemanticColors &sem = ErpTheme::semantic();
                     // The colour follows the sign of cents(), not of the raw double, and zero
                     // takes the success colour. The totals card in rebuild() uses the same test,
                     // so both judge a profit alike.
                     return ErpCell::mono(ReportCenterPage::amountCell(r.profit),
                                          cents(r.profit) >= 0 ? sem.successColor : sem.dangerColor);
                 },
                 right});
    cols.append({QStringLiteral("占比"), 90,
                 [](const ReportRow &r) {
                     return ErpCell::mono(ReportCenterPage::ratioCell(r.ratio), ErpTheme::semantic().textMuted);
                 },
                 right});
    return cols;
}
} // namespace

QString ReportCenterPage::quantityCell(double quantity)
{
    // A quantity of exactly 0 shows as a dash, in the table and on the totals card.
    return quantity != 0 ? quantityText(quantity) : QStringLiteral("—");
}

QString ReportCenterPage::amountCell(double amount)
{
    return finance_amounts::amountOrDash(amount);
}

QString ReportCenterPage::ratioCell(double ratio)
{
    // The ratio is taken as a percentage already and is not multiplied by 100: 12.5 becomes
    // "12.5%", with one decimal. Exactly 0 shows as a dash.
    return ratio != 0 ? fixedText(ratio, 1) + QLatin1Char('%') : QStringLiteral("—");
}

double ReportCenterPage::totalAmount(const ReportSection &section)
{
    // The total is looked up under two keys, and the second counts only when the first gives 0.
    // The quantity and profit totals below work the same way with their own pairs.
    return orElse(section.total(QStringLiteral("amount")), section.total(QStringLiteral("sales_amount")));
}

double ReportCenterPage::totalQuantity(const ReportSection &section)
{
    return orElse(section.total(QStringLiteral("qty")), section.total(QStringLiteral("quantity")));
}

double ReportCenterPage::totalProfit(const ReportSection &section)
{
    return orElse(section.total(QStringLiteral("profit")), section.total(QStringLiteral("gross_profit")));
}

ReportCenterPage::ReportCenterPage(ErpApiClient &api, ErpSession &, QWidget *parent)
    : ErpPage(QStringLiteral("报表中心"), QStringLiteral("销售 · 库存 · 采购 · ABC"), parent)
    , m_controller(new ReportCenterController(api, this))
{
    setObjectName(QStringLiteral("reportCenterPage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("报表中心")});
    const ReportCenterController *c = m_controller;
    ListPageConfig config;
    config.area = QStringLiteral("report");
    config.look = ListLook::plain;
    // Refresh reloads the report on show, so the key is read at the click and not when the config
    // is built.
    config.refresh = [this] { m_controller->load(m_controller->currentKey()); };
    config.loading = [c] { return c->loading(); };
    config.loaded = [c] { return c->section().has_value(); };
    config.noFigures = true;
    // The scaffold must exist before buildBody() runs, because that method registers the body with
    // it.
    m_parts = new ListPageScaffold(this, std::move(config));
    setActions({m_parts->refreshButton()});

    auto *content = new QWidget(this);
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 12, 0, 0);
    col->setSpacing(12);
    col->addWidget(buildTabs());
    col->addWidget(buildBody(), 1);
    setBody(content);
    setBodyScrollsWhenShort(true);

    connect(m_controller, &ReportCenterController::changed, this, [this] { rebuild(); });
    // Puts the page into a defined state before any signal arrives. It needs the tabs, cards,
    // table and body, so it has to follow buildTabs() and buildBody().
    rebuild();
    // The first load waits for the event loop, when construction is complete; with the page as
    // context it is dropped if the page is destroyed before then.
    QTimer::singleShot(0, this, [this] { m_controller->load(); });
}

ReportCenterPage::~ReportCenterPage()
{
    // The controller is created with the page as its parent, so it is deleted only later, in the
    // QObject base destructor, and is still alive here.
    m_controller->dispose();
}

QWidget *ReportCenterPage::buildTabs()
{
    m_tabs = new ErpChipGroup;
    m_tabs->setObjectName(QStringLiteral("reportTabs"));
    // The chips stay in one line; when the page is too narrow for them, the sideways scroller
    // around them takes over.
    m_tabs->setWraps(false);
    // Each chip carries its report key as value, and this is the value that chosen hands to load()
    // below.
    for (const QString &key : ReportCenterController::tabs())
        m_tabs->addChip(ReportCenterController::titleOf(key), key)->setObjectName(QStringLiteral("reportTab_") + key);
    // Chips stay open while a report loads: the one chosen supersedes it.
    connect(m_tabs, &ErpChipGroup::chosen, this, [this](const QVariant &v) { m_controller->load(v.toString()); });
    m_tabScroll = erpSidewaysScroller(m_tabs, this);
    m_tabScroll->setObjectName(QStringLiteral("reportTabScroll"));
    return m_tabScroll;
}

QWidget *ReportCenterPage::buildBody()
{
    auto *content = new QWidget;
    auto *v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    // The three cards are created without figures; rebuild() fills them once a report with rows is
    // there.
    m_amount =
        list_parts::statCard(QStringLiteral("合计金额"), QStringLiteral("payments"),
                             finance_colors::tone(finance_colors::kBlue), QStringLiteral("reportAmount"), content);
    m_quantity =
        list_parts::statCard(QStringLiteral("合计数量"), QStringLiteral("inventory_2"),
                             finance_colors::tone(finance_colors::kGrey), QStringLiteral("reportQuantity"), content);
    m_profit =
        list_parts::statCard(QStringLiteral("合计毛利"), QStringLiteral("trending_up"),
                             finance_colors::tone(finance_colors::kIncome), QStringLiteral("reportProfit"), content);
    v->addWidget(
        new ListCardRow({m_amount, m_quantity, m_profit}, {1, 1, 1}, {}, QStringLiteral("reportTotals"), content));
    m_table = new ErpDataTable<ReportRow>(reportColumns());
    m_table->setObjectName(QStringLiteral("reportTable"));
    auto *tableCard = new ErpCard;
    tableCard->setPadding(0);
    tableCard->setBody(m_table);
    v->addWidget(tableCard, 1);

    ErpPagedListOptions options;
    options.area = QStringLiteral("report");
    options.rowsCarded = false;
    options.hasFooter = false;
    options.skeletonRows = 8;
    options.skeletonRowHeight = 40;
    options.retryKind = ErpButtonKind::outlined;
    m_body = new ErpPagedListBody(content, nullptr, options, this);
    const ReportCenterController *c = m_controller;
    // An empty optional means that the present texts are kept. The callback is evaluated later and
    // reads the controller each time, so the title in the text is that of the report then current.
    m_parts->addBody(m_body, [c]() -> std::optional<ListEmptyText> {
        const QString icon = QStringLiteral("insights");
        // While a report loads, fails or shows rows the texts stay.
        if (c->loading() || c->error() || (c->section() && !c->section()->rows.isEmpty()))
            return std::nullopt;
        // No section means that no report has been read yet, so the text invites a choice; a
        // section without rows names the report that came back empty.
        if (!c->section())
            return ListEmptyText{icon, QStringLiteral("暂无数据"), QStringLiteral("选择上方任一报表查看")};
        return ListEmptyText{icon, c->currentTitle() + QStringLiteral(" 暂无数据"),
                             QStringLiteral("所选时间段内没有符合条件的记录")};
    });
    connect(m_body, &ErpPagedListBody::retryRequested, this,
            [this] { m_controller->load(m_controller->currentKey()); });
    return m_body;
}

void ReportCenterPage::rebuild()
{
    const ReportCenterController &c = *m_controller;
    m_parts->rebuild();
    {
        // Without the blocker, setting the chip from code could emit chosen, which would start
        // another load from within the handling of the last one.
        const QSignalBlocker block(m_tabs);
        m_tabs->setValue(c.currentKey());
    }
    ErpPagedState s;
    // The order of the branches is the priority: loading hides an earlier error or report, and an
    // error hides a section that is still held.
    if (c.loading()) {
        s.loading = true;
    } else if (c.error()) {
        s.error = c.error();
    } else if (!c.section() || c.section()->rows.isEmpty()) {
        // Loaded with shown left at 0 is what tells the body to present the empty text.
        s.loaded = true;
    } else {
        const ReportSection &section = *c.section();
        s.loaded = true;
        s.shown = int(section.rows.size());
        // A report arrives whole, so the rows shown and the rows held are the same number.
        s.held = s.shown;
        m_amount->setValue(amountCell(totalAmount(section)));
        m_quantity->setValue(quantityCell(totalQuantity(section)));
        const double profit = totalProfit(section);
        m_profit->setValue(amountCell(profit));
        // Colour and icon switch together at the sign of the profit: -0.50 gives the expense tone
        // and a falling arrow, while 0 and above give the income tone and a rising one.
        const QColor tone =
            finance_colors::tone(cents(profit) >= 0 ? finance_colors::kIncome : finance_colors::kExpense);
        m_profit->setAccent(tone);
        m_profit->setIcon(ErpIcons::icon(
            cents(profit) >= 0 ? QStringLiteral("trending_up") : QStringLiteral("trending_down"), tone, 18));
        // Every load passes through the skeleton: the rows of a report are taken once.
        if (!m_rowsTaken) {
            m_table->setRows(section.rows);
            m_rowsTaken = true;
        }
    }
    // Loading, an error and an empty report all leave shown at 0 and so release the table for the
    // next rows. For a report of 30 rows: loading clears the flag, the first rebuild with 30 rows
    // fills the table and sets it, and further changed signals leave the table alone.
    if (s.shown == 0)
        m_rowsTaken = false;
    // The state is handed over last, when the cards and the table already hold the new report, so
    // the body does not reveal the old one.
    m_body->setState(s);
}
