#include "stock_overview_page.h"

#include "app/screens/list/list_page_parts.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/screens/stock/stock_logs_page.h"
#include "app/screens/stock/stock_table.h"
#include "app/state/stock_list_controller.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_segmented_button.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/layout/erp_page_route.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QCoroTask>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

namespace {
// The accent of a count card: its colour while the count is above 0, the default otherwise.
std::optional<QColor> accentWhen(bool on, QRgb colour)
{
    return on ? std::optional<QColor>(QColor::fromRgba(colour)) : std::nullopt;
}

constexpr QRgb kGreen = 0xFF15803D;
constexpr QRgb kRed = 0xFFC62828;
constexpr QRgb kAmber = 0xFFB45309;
} // namespace

StockOverviewPage::StockOverviewPage(ErpApiClient &api, ErpSession &session, QWidget *parent)
    : ErpPage(QStringLiteral("库存总览"), QStringLiteral("库存管理"), parent)
    , m_api(api)
    , m_session(session)
    , m_controller(new StockListController(api, this))
{
    setObjectName(QStringLiteral("stockOverviewPage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("库存管理"), QStringLiteral("库存总览")});

    m_adjust = erpButton(QStringLiteral("库存调整"), QStringLiteral("tune"), ErpButtonKind::outlined,
                         QStringLiteral("stockOverviewAdjust"), this);
    m_refresh = list_parts::refreshButton(QStringLiteral("stockOverviewRefresh"), this, ListLook::stock);
    connect(m_adjust, &QPushButton::clicked, this, [this] { openAdjust(std::nullopt); });
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_controller->refresh(); });
    setActions({m_adjust, m_refresh});

    setToolbar(buildToolbar());
    setBody(buildBody());
    setBodyScrollsWhenShort(true);

    connect(m_controller, &PaginatedListBase::rowsReset, this,
            [this] { m_table->showRows(m_controller->visibleItems()); });
    connect(m_controller, &PaginatedListBase::rowsAppended, this, [this](int first, int count) {
        QList<StockRow> added;
        for (const StockRow &row : m_controller->items().mid(first, count))
            if (stockViewAccepts(m_controller->view(), row))
                added.append(row);
        m_table->appendShownRows(added);
    });
    connect(m_controller, &PaginatedListBase::changed, this, &StockOverviewPage::rebuild);
    bindPagedList(m_body, m_controller, [this] { return m_table->rowCount(); });

    rebuild();
    QTimer::singleShot(0, this, [this] { m_controller->load(); });
}

StockOverviewPage::~StockOverviewPage()
{
    m_controller->dispose();
}

QWidget *StockOverviewPage::buildToolbar()
{
    ErpFlowLayout *flow = nullptr;
    QWidget *toolbar = list_parts::toolbar({}, QStringLiteral("stockOverviewToolbar"), this, ListLook::stock, &flow);

    const ErpSearchField search =
        erpSearchField(QStringLiteral("搜索商品名 / 规格（不支持条码）"), QStringLiteral("stockOverview"), toolbar,
                       {.width = 280, .clearIconSize = 16, .textPixelSize = 13});
    erpConnectSearch(
        search, [this](const QString &text) { m_controller->search(text); },
        [this](const QString &text) { m_controller->searchNow(text); });
    m_search = search.edit;
    flow->addWidget(m_search);

    m_warehouse = new ListIdFilterBox(QStringLiteral("全部仓库"), toolbar);
    m_warehouse->setObjectName(QStringLiteral("stockOverviewWarehouse"));
    m_warehouse->setFixedWidth(160);
    QFont boxFont = m_warehouse->font();
    boxFont.setPixelSize(13);
    m_warehouse->setFont(boxFont);
    connect(m_warehouse, &ListIdFilterBox::chosen, this,
            [this](std::optional<qint64> id) { m_controller->setWarehouse(id); });
    flow->addWidget(m_warehouse);

    m_view = new ErpSegmentedButton(toolbar);
    m_view->setObjectName(QStringLiteral("stockOverviewView"));
    m_view->setShowCheckmark(false);
    m_view->setCompact(true);
    m_view->setSegmentHeight(ErpMetrics::toolbarControlHeight);
    m_view->setLabelSize(12.5);
    const QStringList names{QStringLiteral("stockOverviewViewAll"), QStringLiteral("stockOverviewViewNegative"),
                            QStringLiteral("stockOverviewViewZero")};
    for (StockViewFilter v : stockViewFilters())
        m_view->addSegment(stockViewFilterLabel(v), int(v))->setObjectName(names.value(int(v)));
    m_view->setSelectedValue(int(StockViewFilter::all));
    connect(m_view, &ErpSegmentedButton::selectionChanged, this,
            [this](const QVariant &v) { m_controller->setView(StockViewFilter(v.toInt())); });
    flow->addWidget(m_view);

    m_clearFilters =
        list_parts::clearFiltersButton(QStringLiteral("stockOverviewClearFilters"), toolbar, ListLook::stock);
    connect(m_clearFilters, &QPushButton::clicked, this, &StockOverviewPage::clearFiltersAndField);
    flow->addWidget(m_clearFilters);
    return toolbar;
}

QWidget *StockOverviewPage::buildBody()
{
    m_summary = new ListFigureRow(QStringLiteral("stockOverviewSummary"), this);
    m_statRows = m_summary->addCard(QStringLiteral("本页记录数"), QStringLiteral("inventory_2"), std::nullopt,
                                    QStringLiteral("stockOverviewStatRows"));
    m_statValue = m_summary->addCard(QStringLiteral("本页库存金额"), QStringLiteral("savings"),
                                     QColor::fromRgba(kGreen), QStringLiteral("stockOverviewStatValue"));
    m_statNegative = m_summary->addCard(QStringLiteral("负库存"), QStringLiteral("warning_amber"), std::nullopt,
                                        QStringLiteral("stockOverviewStatNegative"));
    m_statZero = m_summary->addCard(QStringLiteral("零库存"), QStringLiteral("remove_shopping_cart"), std::nullopt,
                                    QStringLiteral("stockOverviewStatZero"));
    m_statNegative->setTappable(true);
    m_statZero->setTappable(true);
    connect(m_statNegative, &ErpStatCard::tapped, this, [this] { m_controller->setView(StockViewFilter::negative); });
    connect(m_statZero, &ErpStatCard::tapped, this, [this] { m_controller->setView(StockViewFilter::zero); });

    m_table = new StockTable([this](const StockRow &r) { openLogs(r); }, [this](const StockRow &r) { openAdjust(r); });
    ErpPagedListOptions options;
    options.area = QStringLiteral("stockOverview");
    options.skeletonRows = 12;
    options.skeletonRowHeight = 46;
    options.errorRule = ErpPagedErrorRule::nothingLoaded;
    options.footerText = [this](const ErpPagedState &s) {
        if (m_controller->view() == StockViewFilter::all)
            return QStringLiteral("共 %1 条记录 · 已加载 %2").arg(s.total).arg(s.held);
        return QStringLiteral("当前视图 %1 条 · 已加载 %2/%3").arg(s.shown).arg(s.held).arg(s.total);
    };
    m_body = new ErpPagedListBody(m_table, m_table->verticalScrollBar(), options);
    return list_parts::listColumn(m_summary, m_body, this);
}

void StockOverviewPage::rebuild()
{
    StockListController &c = *m_controller;
    const ErpSemanticColors &colors = ErpTheme::semantic();

    m_adjust->setEnabled(!c.loading());
    m_refresh->setEnabled(!c.loading());

    m_warehouse->setWarehouses(c.warehouses());
    m_warehouse->setChosen(c.warehouseId());
    m_view->setSelectedValue(int(c.view()));
    m_clearFilters->setVisible(c.hasFilter());

    if (int(c.view()) != m_tableView) {
        m_tableView = int(c.view());
        m_table->showRows(c.visibleItems());
    }

    // Over every loaded row, whatever the view; placeholders only while nothing was ever loaded.
    const StockPageSummary s = c.summary();
    const bool firstLoad = c.loading() && !c.loaded();
    m_summary->setLoading(firstLoad);
    m_statRows->setValue(QString::number(s.rows));
    m_statRows->setSuffix(QStringLiteral("共 %1 条").arg(c.total()));
    m_statValue->setValue(ErpMoney::formatNumber(s.stockValue));
    m_statNegative->setValue(QString::number(s.negativeCount));
    m_statNegative->setSuffix(s.negativeCount > 0 ? QStringLiteral("需立即盘点") : QString());
    m_statNegative->setAccent(accentWhen(s.negativeCount > 0, kRed));
    m_statZero->setValue(QString::number(s.zeroCount));
    m_statZero->setSuffix(s.zeroCount > 0 ? QStringLiteral("可能需补货") : QString());
    m_statZero->setAccent(accentWhen(s.zeroCount > 0, kAmber));

    ErpEmptyState *empty = m_body->emptyState();
    empty->setIcon(ErpIcons::icon(QStringLiteral("inventory_2"), colors.textFaint, 40));
    empty->setTitle(c.hasFilter() ? QStringLiteral("没有符合条件的库存记录") : QStringLiteral("还没有库存记录"));
    switch (c.view()) {
    case StockViewFilter::zero: empty->setMessage(QStringLiteral("当前没有零库存商品")); break;
    case StockViewFilter::negative: empty->setMessage(QStringLiteral("当前没有负库存，账实看起来是对得上的")); break;
    case StockViewFilter::all:
        empty->setMessage(c.hasFilter() ? QStringLiteral("试试放宽筛选条件，或清空搜索关键词")
                                        : QStringLiteral("采购入库后库存会出现在这里"));
        break;
    }
    if (c.hasFilter())
        empty->setAction(QStringLiteral("清空筛选"), [this] { clearFiltersAndField(); });
    else
        empty->setAction(QString(), {});
}

void StockOverviewPage::clearFiltersAndField()
{
    m_search->clear();
    m_controller->clearFilters();
}

void StockOverviewPage::openAdjust(std::optional<StockRow> row)
{
    const bool locked = row.has_value();
    QCoro::connect(StockAdjustDialog::ask(this, &m_api, std::move(row), locked), this, [this](bool adjusted) {
        if (adjusted) // confirmed once the list shows the new stock
            QCoro::connect(m_controller->refresh(), this,
                           [this] { ErpToast::success(this, QStringLiteral("库存已调整")); });
    });
}

void StockOverviewPage::openLogs(const StockRow &row)
{
    // Nothing here changes when the ledger is left.
    ErpPageRoute::push(this, new StockLogsPage(m_api, m_session, row.productId, row.productName));
}
