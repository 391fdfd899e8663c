#include "products_page.h"

#include "app/screens/list/csv_exporter.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/screens/products/product_detail_dialog.h"
#include "app/screens/products/product_form_dialog.h"
#include "app/screens/products/widgets/product_table.h"
#include "app/screens/shared/stock_adjust_dialog.h"
#include "app/state/product_list_controller.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_core/state/erp_session.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_segmented_button.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QAction>
#include <QComboBox>
#include <QCoroTask>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Moves every widget of a layout out of it and deletes the layout (the widgets stay children of their owner).
void dropLayout(QWidget *owner)
{
    QLayout *old = owner->layout();
    if (!old)
        return;
    while (QLayoutItem *item = old->takeAt(0)) {
        if (QLayout *inner = item->layout()) {
            while (QLayoutItem *innerItem = inner->takeAt(0))
                delete innerItem;
        }
        delete item;
    }
    delete old;
}

} // namespace

ProductsPage::ProductsPage(ErpApiClient &api, ErpSession &session, QWidget *parent)
    : ErpPage(QStringLiteral("商品管理"), QStringLiteral("基础资料"), parent)
    , m_api(api)
    , m_session(session)
    , m_controller(new ProductListController(api, this))
{
    setObjectName(QStringLiteral("productsPage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("基础资料"), QStringLiteral("商品管理")});

    auto *import = erpButton(QStringLiteral("导入"), QStringLiteral("upload"), ErpButtonKind::outlined,
                             QStringLiteral("productImport"), this);
    auto *exportButton = erpButton(QStringLiteral("导出"), QStringLiteral("download"), ErpButtonKind::outlined,
                                   QStringLiteral("productExport"), this);
    auto *create = erpButton(QStringLiteral("新建商品"), QStringLiteral("add"), ErpButtonKind::filled,
                             QStringLiteral("productCreate"), this);
    connect(import, &QPushButton::clicked, this, &ProductsPage::showImportHint);
    connect(exportButton, &QPushButton::clicked, this, [this] { exportCsv(); });
    connect(create, &QPushButton::clicked, this, [this] { openForm(std::nullopt); });
    setActions({import, exportButton, create});

    setToolbar(buildToolbar());
    setBody(buildBody());
    setBodyScrollsWhenShort(true);

    connect(m_controller, &PaginatedListBase::rowsReset, this, [this] { m_table->setItems(m_controller->items()); });
    connect(m_controller, &PaginatedListBase::rowsAppended, this,
            [this](int first, int count) { m_table->appendItems(m_controller->items().mid(first, count)); });
    connect(m_controller, &PaginatedListBase::changed, this, &ProductsPage::rebuild);
    bindPagedList(m_body, m_controller);
    connect(m_table, &ProductTable::opened, this, &ProductsPage::openDetail);

    rebuild();
    // Every page the shell creates loads, shown or not; after the first turn of the event loop.
    QTimer::singleShot(0, this, [this] { m_controller->load(); });
}

ProductsPage::~ProductsPage()
{
    // Late answers are dropped from here on.
    m_controller->dispose();
}

QWidget *ProductsPage::buildToolbar()
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    m_toolbar = new QWidget(this);
    m_toolbar->setObjectName(QStringLiteral("productToolbar"));

    const ErpSearchField search =
        erpSearchField(QStringLiteral("搜索名称 / 条码 / 编码 / 规格"), QStringLiteral("product"), m_toolbar);
    m_search = search.edit;
    m_searchClear = search.clear;
    connect(m_searchClear, &QAction::triggered, this, [this] {
        m_search->clear();
        m_controller->searchNow(QString());
    });
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString &text) { m_controller->search(text); });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { m_controller->searchNow(m_search->text()); });

    m_category = new QComboBox(m_toolbar);
    m_category->setObjectName(QStringLiteral("productCategory"));
    m_category->setFixedHeight(ErpMetrics::toolbarControlHeight);
    m_category->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_category->setMinimumContentsLength(6);
    m_category->addItem(QStringLiteral("全部分类"));
    connect(m_category, &QComboBox::activated, this, [this](int index) {
        const QVariant id = m_category->itemData(index);
        m_controller->setCategory(id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt);
    });

    m_status = new ErpSegmentedButton(m_toolbar);
    m_status->setObjectName(QStringLiteral("productStatus"));
    m_status->setShowCheckmark(false);
    m_status->setCompact(true);
    m_status->setSegmentHeight(ErpMetrics::toolbarControlHeight);
    m_status->addSegment(QStringLiteral("全部"), QVariant())->setObjectName(QStringLiteral("productStatusAll"));
    m_status->addSegment(QStringLiteral("在售"), true)->setObjectName(QStringLiteral("productStatusActive"));
    m_status->addSegment(QStringLiteral("下架"), false)->setObjectName(QStringLiteral("productStatusInactive"));
    m_status->setSelectedValue(QVariant());
    connect(m_status, &ErpSegmentedButton::selectionChanged, this, [this](const QVariant &v) {
        if (!v.isValid())
            m_controller->setStatus(std::nullopt);
        else
            m_controller->setStatus(v.toBool() ? ProductStatus::active : ProductStatus::inactive);
    });

    m_clearFilters = erpButton(QStringLiteral("清除筛选"), QStringLiteral("filter_alt_off"), ErpButtonKind::text,
                               QStringLiteral("productClearFilters"), m_toolbar);
    connect(m_clearFilters, &QPushButton::clicked, this, &ProductsPage::clearFiltersAndField);

    m_refresh = new QToolButton(m_toolbar);
    m_refresh->setObjectName(QStringLiteral("productRefresh"));
    m_refresh->setToolTip(QStringLiteral("刷新"));
    m_refresh->setIcon(ErpIcons::icon(QStringLiteral("refresh"), c.textMuted, 20));
    m_refresh->setAutoRaise(true);
    m_refresh->setFixedSize(ErpMetrics::toolbarControlHeight, ErpMetrics::toolbarControlHeight);
    connect(m_refresh, &QToolButton::clicked, this, [this] { m_controller->refresh(); });
    return m_toolbar;
}

QWidget *ProductsPage::buildBody()
{
    auto *body = new QWidget(this);
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addSpacing(12);

    m_summary = new QWidget(body);
    m_summary->setObjectName(QStringLiteral("productSummary"));
    m_summaryGrid = new QGridLayout(m_summary);
    m_summaryGrid->setContentsMargins(0, 0, 0, 0);
    m_summaryGrid->setSpacing(8);
    auto stat = [&](const QString &label, const QString &icon, std::optional<QColor> accent, const QString &name) {
        auto *card = new ErpStatCard(label, QStringLiteral("0"),
                                     ErpIcons::icon(icon, accent.value_or(ErpTheme::brand()), 18), m_summary);
        card->setObjectName(name);
        card->setSuffix(QStringLiteral("个"));
        card->setAccent(accent);
        return card;
    };
    m_statTotal = stat(QStringLiteral("商品总数"), QStringLiteral("inventory_2"), std::nullopt,
                       QStringLiteral("productStatTotal"));
    m_statNormal = stat(QStringLiteral("库存正常"), QStringLiteral("check_circle"), ErpTheme::good(),
                        QStringLiteral("productStatNormal"));
    m_statLow = stat(QStringLiteral("库存预警"), QStringLiteral("warning"), ErpTheme::pending(),
                     QStringLiteral("productStatLow"));
    m_statOut = stat(QStringLiteral("已售罄"), QStringLiteral("remove_shopping_cart"), ErpTheme::bad(),
                     QStringLiteral("productStatOut"));
    col->addWidget(m_summary);
    col->addSpacing(12);

    m_table = new ProductTable;
    ErpPagedListOptions options = ErpPagedListOptions::tablePage(QStringLiteral("product"));
    options.footerText = [](const ErpPagedState &s) {
        return QStringLiteral("共 %1 条 · 已显示 %2 条").arg(s.total).arg(s.held);
    };
    m_body = new ErpPagedListBody(m_table, m_table->verticalScrollBar(), options, body);
    col->addWidget(m_body, 1);
    return body;
}

void ProductsPage::placeToolbar()
{
    dropLayout(m_toolbar);
    if (m_stacked) {
        auto *col = new QVBoxLayout(m_toolbar);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(8);
        m_search->setMinimumWidth(0);
        m_search->setMaximumWidth(QWIDGETSIZE_MAX);
        m_category->setMinimumWidth(0);
        m_category->setMaximumWidth(QWIDGETSIZE_MAX);
        col->addWidget(m_search);
        col->addWidget(m_category);
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(m_status);
        row->addStretch(1);
        row->addWidget(m_clearFilters);
        row->addWidget(m_refresh);
        col->addLayout(row);
    } else {
        auto *row = new QHBoxLayout(m_toolbar);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        m_search->setFixedWidth(320);
        m_category->setFixedWidth(180);
        row->addWidget(m_search);
        row->addWidget(m_category);
        row->addWidget(m_status);
        row->addStretch(1);
        row->addWidget(m_clearFilters);
        row->addWidget(m_refresh);
    }
}

void ProductsPage::placeSummary()
{
    const QList<ErpStatCard *> cards{m_statTotal, m_statNormal, m_statLow, m_statOut};
    for (ErpStatCard *card : cards)
        m_summaryGrid->removeWidget(card);
    for (int i = 0; i < cards.size(); ++i) {
        if (m_narrow)
            m_summaryGrid->addWidget(cards[i], i / 2, i % 2);
        else
            m_summaryGrid->addWidget(cards[i], 0, i);
    }
}

int ProductsPage::oneRowToolbarWidth() const
{
    int w = 320 + 8 + 180 + 8 + m_status->sizeHint().width() + 8 + m_refresh->width();
    if (!m_clearFilters->isHidden())
        w += m_clearFilters->sizeHint().width() + 8;
    return w;
}

void ProductsPage::applyWidth()
{
    const bool narrow = windowWidth() < ErpMetrics::wideFrom;
    // Fixed-width inputs cannot shrink: a row that does not fit would draw them over each other.
    const bool stacked = narrow || width() - 2 * sideInset() < oneRowToolbarWidth();
    if (m_placed && narrow == m_narrow && stacked == m_stacked)
        return;
    const bool summaryChanged = !m_placed || narrow != m_narrow;
    const bool toolbarChanged = !m_placed || stacked != m_stacked;
    m_narrow = narrow;
    m_stacked = stacked;
    m_placed = true;
    if (toolbarChanged)
        placeToolbar();
    if (summaryChanged)
        placeSummary();
}

void ProductsPage::resizeEvent(QResizeEvent *e)
{
    ErpPage::resizeEvent(e);
    applyWidth();
}

void ProductsPage::showEvent(QShowEvent *e)
{
    ErpPage::showEvent(e);
    applyWidth();
}

void ProductsPage::refreshCategories()
{
    const QList<ProductCategory> categories = m_controller->categories();
    bool same = categories.size() == m_shownCategories.size();
    for (int i = 0; same && i < categories.size(); ++i)
        same = categories[i].id == m_shownCategories[i].id && categories[i].name == m_shownCategories[i].name;
    if (!same) {
        const QSignalBlocker block(m_category);
        m_category->clear();
        m_category->addItem(QStringLiteral("全部分类"));
        for (const ProductCategory &cat : categories)
            m_category->addItem(cat.name, cat.id);
        m_shownCategories = categories;
    }
    const std::optional<qint64> chosen = m_controller->categoryId();
    const int index = chosen ? m_category->findData(*chosen) : 0;
    const QSignalBlocker block(m_category);
    m_category->setCurrentIndex(std::max(0, index));
}

void ProductsPage::rebuild()
{
    ProductListController &c = *m_controller;

    // Toolbar.
    m_searchClear->setVisible(!c.keyword().isEmpty());
    refreshCategories();
    m_status->setSelectedValue(c.status() ? QVariant(*c.status()) : QVariant());
    m_clearFilters->setVisible(c.hasFilter());

    // Summary: the server's total, and the bands of the rows loaded so far.
    const ProductSummary s = c.summary();
    m_statTotal->setValue(QString::number(c.total()));
    m_statNormal->setValue(QString::number(s.normal));
    m_statLow->setValue(QString::number(s.low));
    m_statOut->setValue(QString::number(s.out));

    // What the empty list says depends on the filters.
    ErpEmptyState *empty = m_body->emptyState();
    if (c.hasFilter()) {
        empty->setTitle(QStringLiteral("没有符合条件的商品"));
        empty->setMessage(QStringLiteral("换个关键词，或清除筛选条件重新查找"));
        empty->setIcon(ErpIcons::icon(QStringLiteral("search_off"), ErpTheme::semantic().textFaint, 40));
        empty->setAction(QStringLiteral("清除筛选"), [this] { clearFiltersAndField(); });
    } else {
        empty->setTitle(QStringLiteral("还没有商品"));
        empty->setMessage(QStringLiteral("录入第一个商品后，收银台、采购、盘点都会用到它"));
        empty->setIcon(ErpIcons::icon(QStringLiteral("inventory_2"), ErpTheme::semantic().textFaint, 40));
        empty->setAction(QStringLiteral("新建商品"), [this] { openForm(std::nullopt); });
    }
    // "清除筛选" changes the toolbar's width.
    if (m_placed)
        applyWidth();
}

void ProductsPage::clearFiltersAndField()
{
    m_search->clear();
    m_controller->clearFilters();
}

void ProductsPage::showImportHint()
{
    auto *box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("productImportHint"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("批量导入商品"));
    box->setText(QStringLiteral("批量导入商品"));
    box->setInformativeText(
        QStringLiteral("商品批量导入涉及编码生成、条码唯一性与初始库存，需要在服务端校验后才能写入。\n\n"
                       "请登录 Web 后台「商品管理 → 导入」操作；本客户端支持单个新增与编辑，以及列表导出为 CSV。"));
    QPushButton *ok = box->addButton(QStringLiteral("知道了"), QMessageBox::AcceptRole);
    ok->setObjectName(QStringLiteral("productImportOk"));
    erpSetButtonKind(ok, ErpButtonKind::text);
    box->open();
}

void ProductsPage::openForm(std::optional<Product> product)
{
    const std::optional<ErpStore> store = m_session.currentStore();
    if (!store || store->id < 1) {
        // Products belong to a store: the all-stores view cannot create or edit them.
        ErpSnackOptions options;
        options.width = 300;
        ErpToast::snack(this, QStringLiteral("请先切换到具体门店再维护商品"), options);
        return;
    }
    const bool editing = product.has_value();
    QCoro::connect(
        ProductFormDialog::ask(this, m_controller, std::move(product), store->id), this, [this, editing](bool saved) {
            if (!saved)
                return;
            ErpSnackOptions options;
            options.width = 260;
            ErpToast::snack(this, editing ? QStringLiteral("商品已更新") : QStringLiteral("商品已创建"), options);
            m_controller->refresh();
        });
}

void ProductsPage::openDetail(const Product &product)
{
    QCoro::connect(ProductDetailDialog::ask(this, product), this, [this, product](ProductDetailDialog::Choice choice) {
        if (choice == ProductDetailDialog::Choice::edit)
            openForm(product);
        else if (choice == ProductDetailDialog::Choice::adjustStock)
            openAdjustStock(product);
    });
}

void ProductsPage::openAdjustStock(const Product &product)
{
    StockRow row;
    row.productId = product.id;
    row.quantity = product.totalStock();
    row.productName = product.name;
    row.sku = product.productCode.value_or(QString());
    row.unit = product.unit.value_or(QString());
    QCoro::connect(StockAdjustDialog::ask(this, &m_api, row, false), this, [this](bool adjusted) {
        if (adjusted) // confirmed once the list shows the new stock
            QCoro::connect(m_controller->refresh(), this,
                           [this] { ErpToast::success(this, QStringLiteral("库存已调整")); });
    });
}

void ProductsPage::exportCsv()
{
    const QList<Product> items = m_controller->items();
    if (items.isEmpty()) {
        ErpToast::warning(this, QStringLiteral("当前筛选下没有商品"));
        return;
    }
    const QString fileName = QStringLiteral("商品列表_") + CsvExporter::stamp() + QStringLiteral(".csv");
    const QStringList headers{QStringLiteral("商品编码"), QStringLiteral("商品名称"), QStringLiteral("条码"),
                              QStringLiteral("分类"),     QStringLiteral("规格"),     QStringLiteral("单位"),
                              QStringLiteral("进价"),     QStringLiteral("零售价"),   QStringLiteral("批发价"),
                              QStringLiteral("库存"),     QStringLiteral("预警值"),   QStringLiteral("状态")};
    QList<CsvExporter::Row> rows;
    rows.reserve(items.size());
    for (const Product &p : items) {
        rows.append(CsvExporter::Row{p.productCode.value_or(QString()), p.name, p.barcode.value_or(QString()),
                                     p.categoryName.value_or(QString()), p.spec.value_or(QString()),
                                     p.unit.value_or(QString()), p.costPrice, p.retailPrice, p.wholesalePrice,
                                     p.totalStock(), p.alertQuantity, productStatusLabel(p.status)});
    }
    // Rows not loaded are said with the file's place, not instead of it.
    QString notice;
    if (!m_controller->isComplete() && m_controller->total() > int(rows.size()))
        notice = QStringLiteral("另有 %1 条未加载，下拉翻页后可重新导出").arg(m_controller->total() - int(rows.size()));
    CsvExporter::run(this, fileName, headers, QStringLiteral("商品"), rows, notice);
}
