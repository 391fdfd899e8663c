/*
 * Shows the stock list as a table under a toolbar and four figure cards, with a
 * StockListController as the single source of state. Search text, the warehouse, the view segment
 * and taps on the count cards go to the controller; its signals come back to replace or append
 * table rows and to run rebuild(), which copies its state into the widgets. The scaffold must
 * exist before the paged body, which is placed in its column, and both before the first rebuild().
 * The first load is queued for the event loop rather than started while the page is being built.
 * Adjusting stock ends in a refresh of the same controller.
 */
#include "stock_overview_page.h"

#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/screens/stock/stock_logs_page.h"
#include "app/screens/stock/stock_table.h"
#include "app/state/stock/stock_list_controller.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_segmented_button.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/layout/erp_page_route.h"
#include "erp_ui/tokens/erp_style.h"

#include <QCoroTask>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

namespace {
// The filtered list's message: a view of its own says what it found none of.
QString emptyViewMessage(StockViewFilter view)
{
    // The view all leaves the switch for the general hint at the end, so a keyword or warehouse
    // without matches gets advice on filters, while the other two views say what was not found.
    switch (view) {
    case StockViewFilter::zero: return QStringLiteral("当前没有零库存商品");
    case StockViewFilter::negative: return QStringLiteral("当前没有负库存，账实看起来是对得上的");
    case StockViewFilter::all: break;
    }
    return QStringLiteral("试试放宽筛选条件，或清空搜索关键词");
}

// The accent of a count card: its colour while the count is above 0, the default otherwise.
std::optional<QColor> accentWhen(bool on, QRgb colour)
{
    return on ? std::optional<QColor>(QColor::fromRgba(colour)) : std::nullopt;
}

// The top byte is alpha and QColor::fromRgba() keeps it, so a colour written without the leading
// FF would be fully transparent.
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

    // The figure lambdas copy this pointer, not the controller's numbers, so they read current
    // values whenever they are called and stay usable after the constructor has returned.
    const StockListController *c = m_controller;
    // Over every loaded row, whatever the view; counts of what is held, placeholders only while nothing was
    // ever loaded.
    auto summary = [c] { return c->summary(); };
    // Designated initializers have to follow the order in which the fields are declared, so a new
    // option goes in at its declared place and not simply at the end.
    m_parts = new ListPageScaffold(
        this, m_controller,
        {.area = QStringLiteral("stockOverview"),
         .searchHint = QStringLiteral("搜索商品名 / 规格（不支持条码）"),
         .searchWidth = 280,
         .searchOptions = {.clearIconSize = 16, .textPixelSize = 13},
         .typed = [this](const QString &text) { m_controller->search(text); },
         .entered = [this](const QString &text) { m_controller->searchNow(text); },
         .filters = [this](ErpFlowLayout *flow, QWidget *toolbar) { addFilters(flow, toolbar); },
         .figures =
             {{.label = QStringLiteral("本页记录数"),
               .icon = QStringLiteral("inventory_2"),
               .name = QStringLiteral("stockOverviewStatRows"),
               .value = [summary] { return QString::number(summary().rows); },
               .suffixOf = [c] { return QStringLiteral("共 %1 条").arg(c->total()); }},
              {.label = QStringLiteral("本页库存金额"),
               .icon = QStringLiteral("savings"),
               .accent = QColor::fromRgba(kGreen),
               .name = QStringLiteral("stockOverviewStatValue"),
               .value = [summary] { return ErpMoney::formatNumber(summary().stockValue); }},
              {.label = QStringLiteral("负库存"),
               .icon = QStringLiteral("warning_amber"),
               .name = QStringLiteral("stockOverviewStatNegative"),
               .value = [summary] { return QString::number(summary().negativeCount); },
               .accentOf = [summary] { return accentWhen(summary().negativeCount > 0, kRed); },
               .suffixOf = [summary] { return summary().negativeCount > 0 ? QStringLiteral("需立即盘点") : QString(); },
               .onTap = [this] { m_controller->setView(StockViewFilter::negative); }},
              {.label = QStringLiteral("零库存"),
               .icon = QStringLiteral("remove_shopping_cart"),
               .name = QStringLiteral("stockOverviewStatZero"),
               .value = [summary] { return QString::number(summary().zeroCount); },
               .accentOf = [summary] { return accentWhen(summary().zeroCount > 0, kAmber); },
               .suffixOf = [summary] { return summary().zeroCount > 0 ? QStringLiteral("可能需补货") : QString(); },
               .onTap = [this] { m_controller->setView(StockViewFilter::zero); }}},
         .figuresLoaded = [] { return true; },
         .empty = {QStringLiteral("inventory_2"), QStringLiteral("还没有库存记录"),
                   QStringLiteral("采购入库后库存会出现在这里")},
         .emptyFiltered = {.icon = QStringLiteral("inventory_2"),
                           .title = QStringLiteral("没有符合条件的库存记录"),
                           .message = QStringLiteral("试试放宽筛选条件，或清空搜索关键词"),
                           .action = QStringLiteral("清空筛选"),
                           .messageOf = [c] { return emptyViewMessage(c->view()); }}});

    m_adjust = erpButton(QStringLiteral("库存调整"), QStringLiteral("tune"), ErpButtonKind::outlined,
                         QStringLiteral("stockOverviewAdjust"), this);
    connect(m_adjust, &QPushButton::clicked, this, [this] { openAdjust(std::nullopt); });
    setActions({m_adjust, m_parts->refreshButton()});
    setToolbar(m_parts->toolbar());

    m_table = new StockTable([this](const StockRow &r) { openLogs(r); }, [this](const StockRow &r) { openAdjust(r); });
    ErpPagedListOptions options;
    options.area = QStringLiteral("stockOverview");
    options.skeletonRows = 12;
    options.skeletonRowHeight = 46;
    options.errorRule = ErpPagedErrorRule::nothingLoaded;
    // In the view all, the shown and held counts would say the same, so just total and held
    // appear. In another view, 3 matching rows among 50 loaded of 120 read "当前视图 3 条 · 已加载
    // 50/120".
    options.footerText = [this](const ErpPagedState &s) {
        if (m_controller->view() == StockViewFilter::all)
            return QStringLiteral("共 %1 条记录 · 已加载 %2").arg(s.total).arg(s.held);
        return QStringLiteral("当前视图 %1 条 · 已加载 %2/%3").arg(s.shown).arg(s.held).arg(s.total);
    };
    m_body = new ErpPagedListBody(m_table, m_table->verticalScrollBar(), options);
    setBody(m_parts->column(m_body));
    setBodyScrollsWhenShort(true);

    // The table shows the rows of the view.
    connect(m_controller, &PaginatedListBase::rowsReset, this,
            [this] { m_table->showRows(m_controller->visibleItems()); });
    // first and count index the controller's loaded rows, not the table's, so the slice has to
    // pass the view filter before it is appended. With 50 rows loaded, first 50 and count 50 may
    // add 2 rows to the table in the negative view, or none.
    connect(m_controller, &PaginatedListBase::rowsAppended, this, [this](int first, int count) {
        QList<StockRow> added;
        for (const StockRow &row : m_controller->items().mid(first, count))
            if (stockViewAccepts(m_controller->view(), row))
                added.append(row);
        m_table->appendShownRows(added);
    });
    connect(m_controller, &PaginatedListBase::changed, this, &StockOverviewPage::rebuild);
    // The count handed over is the table's, taken after the view filter: 50 loaded rows of which
    // none is negative count as 0 in the negative view.
    bindPagedList(m_body, m_controller, [this] { return m_table->rowCount(); });

    rebuild();
    // The load starts once control is back in the event loop, when the page is fully built and
    // connected. With this as the context, the call is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, [this] { m_controller->load(); });
}

StockOverviewPage::~StockOverviewPage()
{
    // The controller is a child object and is deleted later, by the base class destructor, so
    // dispose() still runs on a live object here.
    m_controller->dispose();
}

// Sets m_warehouse and m_view, which rebuild() uses without a null check, so the scaffold has to
// have called this before the constructor reaches rebuild().
void StockOverviewPage::addFilters(ErpFlowLayout *flow, QWidget *toolbar)
{
    m_warehouse =
        list_parts::idFilterBox(QStringLiteral("全部仓库"), 160, QStringLiteral("stockOverviewWarehouse"), toolbar);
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
    // The enum value serves both as the segment's value and as the index into names, so the names
    // must stand in the numeric order of the views. value() yields an empty name for an index past
    // the end instead of failing.
    for (StockViewFilter v : stockViewFilters())
        m_view->addSegment(stockViewFilterLabel(v), int(v))->setObjectName(names.value(int(v)));
    // Selected before the connection below is made, so that the initial choice is not sent to the
    // controller as if the user had made it.
    m_view->setSelectedValue(int(StockViewFilter::all));
    connect(m_view, &ErpSegmentedButton::selectionChanged, this,
            [this](const QVariant &v) { m_controller->setView(StockViewFilter(v.toInt())); });
    flow->addWidget(m_view);
}

void StockOverviewPage::rebuild()
{
    StockListController &c = *m_controller;
    m_parts->rebuild();
    m_adjust->setEnabled(!c.loading());
    // The options go in before the choice, since an id can be shown as chosen only when it has an
    // entry.
    m_warehouse->setWarehouses(c.warehouses());
    m_warehouse->setChosen(c.warehouseId());
    m_view->setSelectedValue(int(c.view()));

    // A change of view needs the loaded rows picked again, but changed also arrives for other
    // reasons. Remembering the view last used avoids refilling the table on each of those signals.
    if (int(c.view()) != m_tableView) {
        m_tableView = int(c.view());
        m_table->showRows(c.visibleItems());
    }
}

// The page's button passes no row and gets an unlocked dialog; a table row passes itself and gets
// a locked one. The flag is read before the row is moved into the call.
void StockOverviewPage::openAdjust(std::optional<StockRow> row)
{
    const bool locked = row.has_value();
    // The page is the context of both connections, so neither continuation runs on a page that was
    // closed in the meantime. A result of false changes nothing and reloads nothing.
    QCoro::connect(StockAdjustDialog::ask(this, &m_api, std::move(row), locked), this, [this](bool adjusted) {
        if (adjusted) // confirmed once the list shows the new stock
            QCoro::connect(m_controller->refresh(), this,
                           [this] { ErpToast::success(this, QStringLiteral("库存已调整")); });
    });
}

// The ledger is opened by product alone; the row's warehouse is not passed on.
void StockOverviewPage::openLogs(const StockRow &row)
{
    // Nothing here changes when the ledger is left.
    ErpPageRoute::push(this, new StockLogsPage(m_api, m_session, row.productId, row.productName));
}
