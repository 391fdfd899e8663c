#include "stock_overview_page.h"

#include "app/screens/master/widgets/paged_list_binding.h"
#include "app/screens/stock/stock_logs_page.h"
#include "app/screens/stock/stock_table.h"
#include "app/state/stock_list_controller.h"
#include "erp_ui/components/erp_empty_state.h"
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

#include <QAction>
#include <QComboBox>
#include <QCoroTask>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {
QPushButton *button(const QString &text, const QString &icon, ErpButtonKind kind, const QString &name, QWidget *parent)
{
    QPushButton *b = erpButton(text, icon, kind, parent);
    b->setObjectName(name);
    return b;
}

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

    m_adjust = button(QStringLiteral("库存调整"), QStringLiteral("tune"), ErpButtonKind::outlined,
                      QStringLiteral("stockOverviewAdjust"), this);
    m_refresh = button(QStringLiteral("刷新"), QStringLiteral("refresh"), ErpButtonKind::outlined,
                       QStringLiteral("stockOverviewRefresh"), this);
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
    const ErpSemanticColors &c = ErpTheme::semantic();
    auto *toolbar = new QWidget(this);
    toolbar->setObjectName(QStringLiteral("stockOverviewToolbar"));
    auto *flow = new ErpFlowLayout(toolbar, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    m_search = new QLineEdit(toolbar);
    m_search->setObjectName(QStringLiteral("stockOverviewSearch"));
    m_search->setPlaceholderText(QStringLiteral("搜索商品名 / 规格（不支持条码）"));
    m_search->setFixedSize(280, ErpMetrics::toolbarControlHeight);
    QFont searchFont = m_search->font();
    searchFont.setPixelSize(13);
    m_search->setFont(searchFont);
    m_search->addAction(ErpIcons::icon(QStringLiteral("search"), c.textFaint, 18), QLineEdit::LeadingPosition);
    m_searchClear =
        m_search->addAction(ErpIcons::icon(QStringLiteral("close"), c.textFaint, 16), QLineEdit::TrailingPosition);
    m_searchClear->setObjectName(QStringLiteral("stockOverviewSearchClear"));
    m_searchClear->setToolTip(QStringLiteral("清除"));
    m_searchClear->setVisible(false);
    connect(m_searchClear, &QAction::triggered, this, [this] {
        m_search->clear();
        m_controller->search(QString());
    });
    connect(m_search, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_searchClear->setVisible(!text.isEmpty()); });
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString &text) { m_controller->search(text); });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { m_controller->searchNow(m_search->text()); });
    flow->addWidget(m_search);

    m_warehouse = new QComboBox(toolbar);
    m_warehouse->setObjectName(QStringLiteral("stockOverviewWarehouse"));
    m_warehouse->setFixedSize(160, ErpMetrics::toolbarControlHeight);
    QFont boxFont = m_warehouse->font();
    boxFont.setPixelSize(13);
    m_warehouse->setFont(boxFont);
    m_warehouse->addItem(QStringLiteral("全部仓库"));
    connect(m_warehouse, &QComboBox::activated, this, [this](int index) {
        const QVariant id = m_warehouse->itemData(index);
        m_controller->setWarehouse(id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt);
    });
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

    m_clearFilters = button(QStringLiteral("清空筛选"), QStringLiteral("filter_alt_off"), ErpButtonKind::text,
                            QStringLiteral("stockOverviewClearFilters"), toolbar);
    m_clearFilters->setFixedHeight(ErpMetrics::toolbarControlHeight);
    connect(m_clearFilters, &QPushButton::clicked, this, &StockOverviewPage::clearFiltersAndField);
    flow->addWidget(m_clearFilters);
    return toolbar;
}

QWidget *StockOverviewPage::buildBody()
{
    auto *body = new QWidget(this);
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addSpacing(12);

    auto *summary = new QWidget(body);
    summary->setObjectName(QStringLiteral("stockOverviewSummary"));
    auto *row = new QHBoxLayout(summary);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto stat = [&](const QString &label, const QString &icon, const QString &name) {
        auto *card = new ErpStatCard(label, QStringLiteral("0"), ErpIcons::icon(icon, ErpTheme::brand(), 18), summary);
        card->setObjectName(name);
        row->addWidget(card, 1);
        return card;
    };
    m_statRows =
        stat(QStringLiteral("本页记录数"), QStringLiteral("inventory_2"), QStringLiteral("stockOverviewStatRows"));
    m_statValue =
        stat(QStringLiteral("本页库存金额"), QStringLiteral("savings"), QStringLiteral("stockOverviewStatValue"));
    m_statValue->setAccent(QColor::fromRgba(kGreen));
    m_statValue->setIcon(ErpIcons::icon(QStringLiteral("savings"), QColor::fromRgba(kGreen), 18));
    m_statNegative =
        stat(QStringLiteral("负库存"), QStringLiteral("warning_amber"), QStringLiteral("stockOverviewStatNegative"));
    m_statZero =
        stat(QStringLiteral("零库存"), QStringLiteral("remove_shopping_cart"), QStringLiteral("stockOverviewStatZero"));
    m_statNegative->setTappable(true);
    m_statZero->setTappable(true);
    connect(m_statNegative, &ErpStatCard::tapped, this, [this] { m_controller->setView(StockViewFilter::negative); });
    connect(m_statZero, &ErpStatCard::tapped, this, [this] { m_controller->setView(StockViewFilter::zero); });
    col->addWidget(summary);
    col->addSpacing(12);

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
    m_body = new ErpPagedListBody(m_table, m_table->verticalScrollBar(), options, body);
    col->addWidget(m_body, 1);
    return body;
}

void StockOverviewPage::refreshWarehouses()
{
    const QList<StockWarehouse> warehouses = m_controller->warehouses();
    if (warehouses != m_shownWarehouses) {
        const QSignalBlocker block(m_warehouse);
        m_warehouse->clear();
        m_warehouse->addItem(QStringLiteral("全部仓库"));
        for (const StockWarehouse &w : warehouses)
            m_warehouse->addItem(w.name, w.id);
        m_shownWarehouses = warehouses;
    }
    const std::optional<qint64> chosen = m_controller->warehouseId();
    const QSignalBlocker block(m_warehouse);
    m_warehouse->setCurrentIndex(std::max(0, chosen ? m_warehouse->findData(*chosen) : 0));
}

void StockOverviewPage::rebuild()
{
    StockListController &c = *m_controller;
    const ErpSemanticColors &colors = ErpTheme::semantic();

    m_adjust->setEnabled(!c.loading());
    m_refresh->setEnabled(!c.loading());

    refreshWarehouses();
    m_view->setSelectedValue(int(c.view()));
    m_clearFilters->setVisible(c.hasFilter());

    if (int(c.view()) != m_tableView) {
        m_tableView = int(c.view());
        m_table->showRows(c.visibleItems());
    }

    // Over every loaded row, whatever the view; placeholders only while nothing was ever loaded.
    const StockPageSummary s = c.summary();
    const bool firstLoad = c.loading() && !c.loaded();
    for (ErpStatCard *card : {m_statRows, m_statValue, m_statNegative, m_statZero})
        card->setLoading(firstLoad);
    m_statRows->setValue(QString::number(s.rows));
    m_statRows->setSuffix(QStringLiteral("共 %1 条").arg(c.total()));
    m_statValue->setValue(ErpMoney::formatNumber(s.stockValue));
    m_statNegative->setValue(QString::number(s.negativeCount));
    m_statNegative->setSuffix(s.negativeCount > 0 ? QStringLiteral("需立即盘点") : QString());
    m_statNegative->setAccent(accentWhen(s.negativeCount > 0, kRed));
    m_statNegative->setIcon(ErpIcons::icon(QStringLiteral("warning_amber"), m_statNegative->accent(), 18));
    m_statZero->setValue(QString::number(s.zeroCount));
    m_statZero->setSuffix(s.zeroCount > 0 ? QStringLiteral("可能需补货") : QString());
    m_statZero->setAccent(accentWhen(s.zeroCount > 0, kAmber));
    m_statZero->setIcon(ErpIcons::icon(QStringLiteral("remove_shopping_cart"), m_statZero->accent(), 18));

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
