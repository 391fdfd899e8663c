/*
 * Runs the product catalogue: a toolbar of filters, stock figures and a table that grows as pages
 * load. Filter and search input goes to the ProductListController, whose signals update the table
 * rows directly and the rest through rebuild(). The form, detail and stock dialogs run
 * asynchronously, and a saved change ends in a refresh of the controller. The toolbar has two
 * layouts, which applyWidth() chooses from the window and page widths. buildToolbar() must run
 * before buildBody(), because it creates the scaffold that both use.
 */
#include "products_page.h"

#include "app/screens/list/csv_exporter.h"
#include "app/screens/list/erp_data_table.h"
#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/screens/products/product_columns.h"
#include "app/screens/products/product_detail_dialog.h"
#include "app/screens/products/product_form_dialog.h"
#include "app/screens/shared/stock_adjust_dialog.h"
#include "app/state/products/product_list_controller.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_core/state/erp_session.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_segmented_button.h"
#include "erp_ui/components/erp_toast.h"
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
    // A widget accepts a new layout only after its old one is gone, so placeToolbar() calls this
    // before each switch. Deleting a layout item does not delete its widget. Nested layouts are
    // emptied one level deep, which covers the single inner row of the stacked form.
    QLayout *old = owner->layout();
    if (!old)
        return;
    // takeAt(0) shifts the remaining items down, so the loop ends when the layout is empty. For a
    // nested layout the item is the layout itself, and the delete below frees it after its own
    // items.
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

// The toolbar, the body and their widgets must exist before the signals are connected and
// rebuild() runs, since rebuild() uses them without null checks. This first rebuild() shows the
// state before loading and leaves the toolbar unplaced, because m_placed is still false.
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

    // A reset replaces the whole table, while an append passes on only the new slice: with first =
    // 50 and count = 50, items 50 to 99 are added and the rows above stay untouched.
    connect(m_controller, &PaginatedListBase::rowsReset, this, [this] { m_table->setRows(m_controller->items()); });
    connect(m_controller, &PaginatedListBase::rowsAppended, this,
            [this](int first, int count) { m_table->appendRows(m_controller->items().mid(first, count)); });
    connect(m_controller, &PaginatedListBase::changed, this, &ProductsPage::rebuild);
    bindPagedList(m_body, m_controller);
    m_table->setOnRowTap([this](const Product &product) { openDetail(product); });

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
    const ProductListController *c = m_controller;
    ListPageConfig config;
    config.area = QStringLiteral("product");
    config.look = ListLook::stock; // "清除筛选" in the kit's own text-button look
    config.refreshInToolbar = true;
    config.refreshIconStyleSize = true;
    config.searchHint = QStringLiteral("搜索名称 / 条码 / 编码 / 规格");
    // The callback fills m_category and m_status, so it must have run before rebuild() or
    // placeToolbar() touches them.
    config.searchWidth = 320;
    // Laid out by the page (one row or stacked, placeToolbar): made here, in the toolbar's order.
    config.filters = [this](ErpFlowLayout *, QWidget *toolbar) {
        m_category = new QComboBox(toolbar);
        m_category->setObjectName(QStringLiteral("productCategory"));
        m_category->setFixedHeight(ErpMetrics::toolbarControlHeight);
        m_category->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        m_category->setMinimumContentsLength(6);
        m_category->addItem(QStringLiteral("全部分类"));
        // The activated signal comes only from a choice by the user, so refreshCategories() can
        // set the index without filtering again. The first entry carries no data; its invalid
        // QVariant becomes nullopt, which means no category filter.
        connect(m_category, &QComboBox::activated, this, [this](int index) {
            const QVariant id = m_category->itemData(index);
            m_controller->setCategory(id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt);
        });

        m_status = new ErpSegmentedButton(toolbar);
        m_status->setObjectName(QStringLiteral("productStatus"));
        m_status->setShowCheckmark(false);
        m_status->setCompact(true);
        m_status->setSegmentHeight(ErpMetrics::toolbarControlHeight);
        m_status->addSegment(QStringLiteral("全部"), QVariant())->setObjectName(QStringLiteral("productStatusAll"));
        m_status->addSegment(QStringLiteral("在售"), true)->setObjectName(QStringLiteral("productStatusActive"));
        m_status->addSegment(QStringLiteral("下架"), false)->setObjectName(QStringLiteral("productStatusInactive"));
        m_status->setSelectedValue(QVariant());
        // The segments carry three values: an invalid QVariant for no filter, true for active and
        // false for inactive. Validity is tested first because toBool() on an invalid QVariant is
        // false and would select the inactive products.
        connect(m_status, &ErpSegmentedButton::selectionChanged, this, [this](const QVariant &v) {
            if (!v.isValid())
                m_controller->setStatus(std::nullopt);
            else
                m_controller->setStatus(v.toBool() ? ProductStatus::active : ProductStatus::inactive);
        });
    };
    config.clearFiltersText = QStringLiteral("清除筛选");
    config.clearFiltersOwnHeight = true;
    // Summary: the server's total and the bands of the rows loaded so far, counted from the start.
    config.figureSpacing = 8;
    config.figurePlaceholders = ListFigurePlaceholders::none;
    config.figuresLoaded = [] { return true; };
    const QString each = QStringLiteral("个");
    // The value lambdas hold the controller pointer and read it when called, so they give current
    // numbers each time and not those from the time of building.
    config.figures = {
        {.label = QStringLiteral("商品总数"),
         .icon = QStringLiteral("inventory_2"),
         .name = QStringLiteral("productStatTotal"),
         .value = [c] { return QString::number(c->total()); },
         .suffix = each},
        {.label = QStringLiteral("库存正常"),
         .icon = QStringLiteral("check_circle"),
         .accent = ErpTheme::good(),
         .name = QStringLiteral("productStatNormal"),
         .value = [c] { return QString::number(c->summary().normal); },
         .suffix = each},
        {.label = QStringLiteral("库存预警"),
         .icon = QStringLiteral("warning"),
         .accent = ErpTheme::pending(),
         .name = QStringLiteral("productStatLow"),
         .value = [c] { return QString::number(c->summary().low); },
         .suffix = each},
        {.label = QStringLiteral("已售罄"),
         .icon = QStringLiteral("remove_shopping_cart"),
         .accent = ErpTheme::bad(),
         .name = QStringLiteral("productStatOut"),
         .value = [c] { return QString::number(c->summary().out); },
         .suffix = each},
    };
    // What the empty list says depends on the filters.
    config.empty = {.icon = QStringLiteral("inventory_2"),
                    .title = QStringLiteral("还没有商品"),
                    .message = QStringLiteral("录入第一个商品后，收银台、采购、盘点都会用到它"),
                    .action = QStringLiteral("新建商品"),
                    .onAction = [this] { openForm(std::nullopt); }};
    config.emptyFiltered = {.icon = QStringLiteral("search_off"),
                            .title = QStringLiteral("没有符合条件的商品"),
                            .message = QStringLiteral("换个关键词，或清除筛选条件重新查找"),
                            .action = QStringLiteral("清除筛选")};
    m_parts = new ListPageScaffold(this, m_controller, std::move(config));

    m_toolbar = m_parts->toolbar();
    m_search = m_parts->searchEdit();
    m_searchClear = m_parts->searchClear();
    m_clearFilters = m_parts->clearFiltersButton();
    m_refresh = m_parts->refreshIcon();
    // clear() does not emit textEdited, so emptying the field alone would leave the old keyword in
    // the controller. The explicit searchNow() with an empty string removes it.
    connect(m_searchClear, &QAction::triggered, this, [this] {
        m_search->clear();
        m_controller->searchNow(QString());
    });
    // Typing goes through search() and Return through searchNow(). As textEdited ignores changes
    // made by code, setting the field's text from the program starts no search.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString &text) { m_controller->search(text); });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { m_controller->searchNow(m_search->text()); });
    return m_toolbar;
}

QWidget *ProductsPage::buildBody()
{
    // The table is made first because the list body takes both the table and its vertical scroll
    // bar.
    m_table = new ErpDataTable<Product>(product_columns::all());
    m_table->setObjectName(QStringLiteral("productTable"));
    ErpPagedListOptions options = ErpPagedListOptions::tablePage(QStringLiteral("product"));
    options.footerText = [](const ErpPagedState &s) {
        return QStringLiteral("共 %1 条 · 已显示 %2 条").arg(s.total).arg(s.held);
    };
    m_body = new ErpPagedListBody(m_table, m_table->verticalScrollBar(), options);
    return m_parts->column(m_body);
}

void ProductsPage::placeToolbar()
{
    // The same widgets are laid out again in either form, so their text, selection and connections
    // survive the switch.
    dropLayout(m_toolbar);
    if (m_stacked) {
        auto *col = new QVBoxLayout(m_toolbar);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(8);
        // The one-row form fixes the widths, which sets minimum and maximum alike. Both limits are
        // released here; otherwise the inputs would stay at 320 and 180 pixels instead of filling
        // the column.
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
    // Two rows of two below the wide breakpoint of the window, one row of four from it.
    m_parts->figureRow()->setSteps(m_narrow ? QList<std::pair<int, int>>{{0, 2}} : QList<std::pair<int, int>>{});
}

int ProductsPage::oneRowToolbarWidth() const
{
    // The numbers repeat the input widths and the spacing of 8 from placeToolbar() and must change
    // together with them. With a status control of 150 and a refresh button of 36 the row needs
    // 710; a clear button of 90 adds 98 and makes it 808.
    int w = 320 + 8 + 180 + 8 + m_status->sizeHint().width() + 8 + m_refresh->width();
    // isHidden() reports an explicit hide, whereas isVisible() would also be false while the page
    // itself is not shown, and the button's width would then be missed.
    if (!m_clearFilters->isHidden())
        w += m_clearFilters->sizeHint().width() + 8;
    return w;
}

void ProductsPage::applyWidth()
{
    const bool narrow = windowWidth() < ErpMetrics::wideFrom;
    // Fixed-width inputs cannot shrink: a row that does not fit would draw them over each other.
    const bool stacked = narrow || width() - 2 * sideInset() < oneRowToolbarWidth();
    // Most resizes change neither form, and returning here spares them a new layout. Before the
    // first placing m_placed is false, so both parts are laid out whatever the flags say.
    if (m_placed && narrow == m_narrow && stacked == m_stacked)
        return;
    const bool summaryChanged = !m_placed || narrow != m_narrow;
    const bool toolbarChanged = !m_placed || stacked != m_stacked;
    // The flags are stored before the place functions run, because those read m_narrow and
    // m_stacked to choose their form.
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
    // Categories are compared by position, id and name, so a reordering or a new name also refills
    // the list. When nothing differs the entries stay, since rebuild() comes here on every change
    // of the controller.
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
    // Entry 0 stands for all categories, so the first category is at index 1: with ids 7 and 9, a
    // chosen 9 gives index 2. An id that is not in the list gives -1, which is raised to 0 below.
    const int index = chosen ? m_category->findData(*chosen) : 0;
    const QSignalBlocker block(m_category);
    m_category->setCurrentIndex(std::max(0, index));
}

void ProductsPage::rebuild()
{
    ProductListController &c = *m_controller;
    // The scaffold is rebuilt first and the width applied last, because oneRowToolbarWidth()
    // depends on whether the clear button is hidden by then.
    m_parts->rebuild();
    m_searchClear->setVisible(!c.keyword().isEmpty());
    refreshCategories();
    m_status->setSelectedValue(c.status() ? QVariant(*c.status()) : QVariant());
    // "清除筛选" changes the toolbar's width.
    if (m_placed)
        applyWidth();
}

void ProductsPage::showImportHint()
{
    // open() returns at once, so the box must live on the heap; it deletes itself when closed.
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
    // Taken before the product is moved into the dialog, and captured so that the message can tell
    // an edit from a creation.
    const bool editing = product.has_value();
    // The page is the context of the connection, so the callback is dropped if the page is
    // destroyed while the dialog is open. A cancelled form shows no message and reads nothing
    // again.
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
    // The product is captured by copy because the reference may point into rows that are replaced
    // while the dialog is open. The next dialog therefore starts from the product as it was when
    // tapped. A choice other than these two does nothing.
    QCoro::connect(ProductDetailDialog::ask(this, product), this, [this, product](ProductDetailDialog::Choice choice) {
        if (choice == ProductDetailDialog::Choice::edit)
            openForm(product);
        else if (choice == ProductDetailDialog::Choice::adjustStock)
            openAdjustStock(product);
    });
}

void ProductsPage::openAdjustStock(const Product &product)
{
    // The stock dialog works on a StockRow, so the product is translated into one. A missing code
    // or unit becomes an empty string, and the quantity is the product's total stock.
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
    // Only the rows loaded so far are exported, from a list taken once, so the rows and the count
    // in the notice agree. With no rows, a warning replaces the file.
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
    // The values follow the order of the twelve headers above; a column added or moved in one list
    // needs the same change in the other.
    for (const Product &p : items) {
        rows.append(CsvExporter::Row{p.productCode.value_or(QString()), p.name, p.barcode.value_or(QString()),
                                     p.categoryName.value_or(QString()), p.spec.value_or(QString()),
                                     p.unit.value_or(QString()), p.costPrice, p.retailPrice, p.wholesalePrice,
                                     p.totalStock(), p.alertQuantity, productStatusLabel(p.status)});
    }
    // Rows not loaded are said with the file's place, not instead of it.
    QString notice;
    // The second test keeps the number in the notice above zero. With a total of 120 and 50 rows
    // exported, the notice speaks of 70 that are not loaded.
    if (!m_controller->isComplete() && m_controller->total() > int(rows.size()))
        notice = QStringLiteral("另有 %1 条未加载，下拉翻页后可重新导出").arg(m_controller->total() - int(rows.size()));
    CsvExporter::run(this, fileName, headers, QStringLiteral("商品"), rows, notice);
}
