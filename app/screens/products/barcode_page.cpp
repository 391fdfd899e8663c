/*
 * Joins a list controller, the shared list scaffold and a table into the barcode page. Search text
 * and the coverage box write to the controller; rebuild() then brings the scaffold and the box
 * back in line with it, so the controller is the one place where the filter state is kept. The
 * figures and the footer read the controller through callbacks whenever they are asked for. The
 * constructor's order matters: the scaffold comes before the search field taken from it, the table
 * before the body that uses its scroll bar, and the binding last. A row's action opens the dialog
 * with that product's barcodes.
 */
#include "barcode_page.h"

#include "app/screens/list/erp_data_table.h"
#include "app/screens/list/list_page_parts.h"
#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/screens/products/barcode_codes_dialog.h"
#include "app/state/products/barcode_list_controller.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

namespace {
// The cell functions outlive this call, so they hold copies of the semantic colours and of the
// callback. Those colours are the ones in force when the columns are built, while
// ErpTheme::current() is read anew for each cell.
QList<ErpColumn<BarcodeProductRow>> columns(const std::function<void(const BarcodeProductRow &)> &show)
{
    const ErpSemanticColors &sem = ErpTheme::semantic();
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    QList<ErpColumn<BarcodeProductRow>> cols{
        {QStringLiteral("商品"), 240,
         [sem](const BarcodeProductRow &r) {
             // Only the parts that are filled in are joined: "500ml" and "饮料" give "500ml · 饮料",
             // one of them alone stands without the dot, and with neither the second line is
             // empty.
             QStringList second;
             if (!r.spec.isEmpty())
                 second << r.spec;
             if (!r.categoryName.isEmpty())
                 second << r.categoryName;
             return ErpCell::twoLine(r.name, second.join(QStringLiteral(" · ")), ErpTheme::current().text,
                                     sem.textFaint);
         },
         left, true},
        {QStringLiteral("商品编码"), 120,
         [sem](const BarcodeProductRow &r) {
             return ErpCell::mono(r.productCode.isEmpty() ? QStringLiteral("—") : r.productCode, sem.textFaint, 10.5);
         },
         left},
        {QStringLiteral("主条码"), 170,
         [sem](const BarcodeProductRow &r) {
             // Tested before primaryBarcode() is asked for. The count column uses the same test,
             // so the two cells of a row agree on whether a barcode is missing.
             if (!r.hasBarcode())
                 return ErpCell::plain(QStringLiteral("缺条码"), ErpTheme::bad(), 12, 600);
             return ErpCell::mono(r.primaryBarcode(), sem.textMuted, 11);
         },
         left},
        {QStringLiteral("条码数"), 84,
         [sem](const BarcodeProductRow &r) {
             return r.hasBarcode() ? ErpCell::badge(QString::number(r.barcodes.size()), sem.infoColor)
                                   : ErpCell::badge(QStringLiteral("无"), sem.textFaint);
         },
         Qt::AlignCenter},
        {QStringLiteral("库存"), 110,
         [sem](const BarcodeProductRow &r) {
             // The unit follows the number with no space between them.
             return ErpCell::mono(ErpMoney::formatNumber(r.stock) + r.unit, sem.textMuted, 11.5);
         },
         Qt::AlignRight | Qt::AlignVCenter},
        {QStringLiteral("操作"), 100,
         [show](const BarcodeProductRow &r) {
             // The action carries its own copy of the row, so a click shows the product the cell
             // was made for, even if the table has been given other rows since.
             ErpCellAction codes{
                 QStringLiteral("codes"), QStringLiteral("查看条码"), {}, ErpTheme::current().primary, [show, r] {
                     show(r);
                 }};
             codes.label = QStringLiteral("查看条码");
             return ErpCell::buttons({codes});
         },
         Qt::AlignRight | Qt::AlignVCenter},
    };
    // Set on the last entry, so the actions column has to stay at the end of the list; a column
    // added after it would get this kind instead.
    cols.last().kind = ErpColumnKind::actions;
    return cols;
}
} // namespace

BarcodePage::BarcodePage(ErpApiClient &api, ErpSession &, QWidget *parent)
    : ErpPage(QStringLiteral("条码管理"), QStringLiteral("商品管理"), parent)
    , m_controller(new BarcodeListController(api, this))
{
    setObjectName(QStringLiteral("barcodePage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("商品管理"), QStringLiteral("条码管理")});

    // The figure callbacks copy this pointer, since they run after the constructor has returned;
    // const limits them to reading the controller.
    const BarcodeListController *c = m_controller;
    ListPageConfig config;
    config.area = QStringLiteral("barcode");
    config.look = ListLook::plain;
    config.searchHint = QStringLiteral("搜索商品名 / 条码 / 编码");
    config.searchWidth = 260;
    config.searchOptions = {.clearable = false, .font = ErpText::bodySmall().font()};
    config.filters = [this](ErpFlowLayout *flow, QWidget *toolbar) {
        // The second value of each pair is what the controller receives; the empty string stands
        // for no restriction. The box exists only once the scaffold has run this callback, and
        // rebuild() uses it without a null test.
        m_coverage = list_parts::filterBox(QStringLiteral("barcodeCoverage"), 150,
                                           {{QStringLiteral("全部商品"), QString()},
                                            {QStringLiteral("已有条码"), QStringLiteral("has")},
                                            {QStringLiteral("缺条码"), QStringLiteral("none")}},
                                           toolbar);
        // activated is sent for a choice by the user and not for setCurrentIndex(), so rebuild()
        // can move the box without setting the filter again.
        connect(m_coverage, &QComboBox::activated, this,
                [this](int index) { m_controller->setBarcodeStatus(m_coverage->itemData(index).toString()); });
        flow->addWidget(m_coverage);
    };
    config.clearFilters = [this] { clearFilters(); };
    config.clearKeepsSearch = true; // emptied by clearFilters without a search of its own
    config.figureRowName = QStringLiteral("barcodeStats");
    // The totals come with their own request: shown as they are, the cards waiting only for a first answer.
    config.figuresLoaded = [] { return true; };
    // An error ends the waiting as well, so a failed first request does not leave the cards
    // waiting for an answer.
    config.figuresWaiting = [c] { return !c->loaded() && !c->error(); };
    config.figures = {
        {.label = QStringLiteral("商品总数"),
         .icon = QStringLiteral("inventory_2"),
         .name = QStringLiteral("barcodeProductsCard"),
         .value = [c] { return QString::number(c->stats().products); }},
        {.label = QStringLiteral("条码覆盖率"),
         .icon = QStringLiteral("qr_code"),
         .accent = ErpTheme::good(),
         .name = QStringLiteral("barcodeCoverageCard"),
         .value = [c] { return QString::number(c->stats().coverage()) + QStringLiteral("%"); },
         .suffixOf =
             [c] {
                 // Both numbers come from one reading of the totals: 45 products with a barcode
                 // out of 60 read "45 / 60 个商品有条码".
                 const BarcodeStats s = c->stats();
                 return QString::number(s.productsWithBarcode) + QStringLiteral(" / ") + QString::number(s.products) +
                        QStringLiteral(" 个商品有条码");
             }},
        {.label = QStringLiteral("缺条码商品"),
         .icon = QStringLiteral("warning"),
         .accent = ErpTheme::pending(),
         .name = QStringLiteral("barcodeMissingCard"),
         .value = [c] { return QString::number(c->stats().productsWithoutBarcode); },
         .suffix = QStringLiteral("扫码收银会扫不出")},
        {.label = QStringLiteral("条码总数"),
         .icon = QStringLiteral("qr_code_scanner"),
         .name = QStringLiteral("barcodeCodesCard"),
         .value = [c] { return QString::number(c->stats().barcodes); }},
    };
    config.empty = {.icon = QStringLiteral("qr_code"),
                    .title = QStringLiteral("还没有商品"),
                    .message = QStringLiteral("先在 Web 端录入商品，再回来核对条码")};
    config.emptyFiltered = {.icon = QStringLiteral("qr_code"),
                            .title = QStringLiteral("没有符合条件的商品"),
                            .message = QStringLiteral("放宽筛选条件再试"),
                            .action = QStringLiteral("清空筛选")};
    config.emptyIconSize = 36;
    // The configuration is moved into the scaffold, so it must be complete here and must not be
    // read below.
    m_parts = new ListPageScaffold(this, m_controller, std::move(config));
    m_search = m_parts->searchEdit();
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_controller->setKeyword(text);
        rebuild();
    });
    // Return asks for a refresh even when the text has not changed, which textChanged alone would
    // not do.
    connect(m_search, &QLineEdit::returnPressed, this, [this] { m_controller->refresh(); });
    setActions({m_parts->refreshButton()});
    setToolbar(m_parts->toolbar());

    m_table = new ErpDataTable<BarcodeProductRow>(columns([this](const BarcodeProductRow &r) { showCodes(r); }));
    m_table->setObjectName(QStringLiteral("barcodeTable"));
    ErpPagedListOptions options;
    options.area = QStringLiteral("barcode");
    // The total comes from the paging state and the missing count from the controller's current
    // page: 95 products with 3 missing here read "共 95 个商品 · 本页缺条码 3 个".
    options.footerText = [this](const ErpPagedState &s) {
        return QStringLiteral("共 %1 个商品 · 本页缺条码 %2 个").arg(s.total).arg(m_controller->missingOnPage());
    };
    m_body = new ErpPagedListBody(m_table, m_table->verticalScrollBar(), options);
    setBody(m_parts->column(m_body));
    setBodyScrollsWhenShort(true);

    // Every page the shell creates loads, shown or not; after the first turn of the event loop.
    bindPagedTable(this, m_controller, m_table, m_body, [this] { rebuild(); });
}

BarcodePage::~BarcodePage()
{
    // Called while the page is still whole: its child objects are deleted later, by the QObject
    // base destructor.
    m_controller->dispose();
}

void BarcodePage::rebuild()
{
    m_parts->rebuild();
    // Finds the entry that matches the controller's status, so the box also follows a change not
    // made through it, such as clearing the filters.
    m_coverage->setCurrentIndex(list_parts::choiceIndex(m_coverage, m_controller->barcodeStatus()));
}

void BarcodePage::clearFilters()
{
    {
        // Without the blocker, clear() would send textChanged, and its handler would set the
        // keyword and rebuild while the coverage filter still had its old value. The block ends
        // before the controller is called, so later typing is heard again.
        const QSignalBlocker block(m_search);
        m_search->clear();
    }
    // The controller is reset before rebuild(), which reads the status back from it; the other way
    // round the box would keep showing the old choice.
    m_controller->clearFilters();
    rebuild();
}

void BarcodePage::showCodes(const BarcodeProductRow &row)
{
    // The result is not used, because the dialog offers nothing but closing.
    erpAsk(new BarcodeCodesDialog(row, this));
}
