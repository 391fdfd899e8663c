#include "barcode_page.h"

#include "app/screens/list/erp_data_table.h"
#include "app/screens/list/list_page_parts.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/screens/products/barcode_codes_dialog.h"
#include "app/state/barcode_list_controller.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {
QList<ErpColumn<BarcodeProductRow>> columns(const std::function<void(const BarcodeProductRow &)> &show)
{
    const ErpSemanticColors &sem = ErpTheme::semantic();
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    QList<ErpColumn<BarcodeProductRow>> cols{
        {QStringLiteral("商品"), 240,
         [sem](const BarcodeProductRow &r) {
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
             return ErpCell::mono(ErpMoney::formatNumber(r.stock) + r.unit, sem.textMuted, 11.5);
         },
         Qt::AlignRight | Qt::AlignVCenter},
        {QStringLiteral("操作"), 100,
         [show](const BarcodeProductRow &r) {
             ErpCellAction codes{
                 QStringLiteral("codes"), QStringLiteral("查看条码"), {}, ErpTheme::current().primary, [show, r] {
                     show(r);
                 }};
             codes.label = QStringLiteral("查看条码");
             return ErpCell::buttons({codes});
         },
         Qt::AlignRight | Qt::AlignVCenter},
    };
    cols.last().kind = ErpColumnKind::actions;
    return cols;
}
} // namespace

BarcodePage::BarcodePage(ErpApiClient &api, ErpSession &, QWidget *parent)
    : ErpPage(QStringLiteral("条码管理"), QStringLiteral("商品管理"), parent)
    , m_controller(new BarcodeListController(api, this))
{
    using namespace list_parts;
    setObjectName(QStringLiteral("barcodePage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("商品管理"), QStringLiteral("条码管理")});
    m_refresh = refreshButton(QStringLiteral("barcodeRefresh"), this);
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_controller->refresh(); });
    setActions({m_refresh});

    m_search = erpSearchField(QStringLiteral("搜索商品名 / 条码 / 编码"), QStringLiteral("barcode"), this,
                              {.width = 260, .clearable = false, .font = ErpText::bodySmall().font()})
                   .edit;
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_controller->setKeyword(text);
        rebuild();
    });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { m_controller->refresh(); });
    m_coverage = filterBox(QStringLiteral("barcodeCoverage"), 150,
                           {{QStringLiteral("全部商品"), QString()},
                            {QStringLiteral("已有条码"), QStringLiteral("has")},
                            {QStringLiteral("缺条码"), QStringLiteral("none")}},
                           this);
    connect(m_coverage, &QComboBox::activated, this,
            [this](int index) { m_controller->setBarcodeStatus(m_coverage->itemData(index).toString()); });
    m_clearFilters = clearFiltersButton(QStringLiteral("barcodeClearFilters"), this);
    connect(m_clearFilters, &QPushButton::clicked, this, &BarcodePage::clearFilters);
    setToolbar(list_parts::toolbar({m_search, m_coverage, m_clearFilters}, QStringLiteral("barcodeToolbar"), this));

    auto *body = new QWidget(this);
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 12, 0, 0);
    col->setSpacing(12);
    m_products = statCard(QStringLiteral("商品总数"), QStringLiteral("inventory_2"), std::nullopt,
                          QStringLiteral("barcodeProductsCard"), body);
    m_coverageCard = statCard(QStringLiteral("条码覆盖率"), QStringLiteral("qr_code"), ErpTheme::good(),
                              QStringLiteral("barcodeCoverageCard"), body);
    m_missing = statCard(QStringLiteral("缺条码商品"), QStringLiteral("warning"), ErpTheme::pending(),
                         QStringLiteral("barcodeMissingCard"), body);
    m_missing->setSuffix(QStringLiteral("扫码收银会扫不出"));
    m_codes = statCard(QStringLiteral("条码总数"), QStringLiteral("qr_code_scanner"), std::nullopt,
                       QStringLiteral("barcodeCodesCard"), body);
    col->addWidget(figureRow({m_products, m_coverageCard, m_missing, m_codes}, QStringLiteral("barcodeStats"), body));

    m_table = new ErpDataTable<BarcodeProductRow>(columns([this](const BarcodeProductRow &r) { showCodes(r); }));
    m_table->setObjectName(QStringLiteral("barcodeTable"));
    ErpPagedListOptions options;
    options.area = QStringLiteral("barcode");
    options.footerText = [this](const ErpPagedState &s) {
        return QStringLiteral("共 %1 个商品 · 本页缺条码 %2 个").arg(s.total).arg(m_controller->missingOnPage());
    };
    m_body = new ErpPagedListBody(m_table, m_table->verticalScrollBar(), options, body);
    m_body->emptyState()->setIcon(ErpIcons::icon(QStringLiteral("qr_code"), ErpTheme::semantic().textFaint, 36));
    col->addWidget(m_body, 1);
    setBody(body);
    setBodyScrollsWhenShort(true);

    bindTableRows(m_table, m_controller);
    connect(m_controller, &PaginatedListBase::changed, this, &BarcodePage::rebuild);
    bindPagedList(m_body, m_controller);
    rebuild();
    // Every page the shell creates loads, shown or not; after the first turn of the event loop.
    QTimer::singleShot(0, this, [this] { m_controller->load(); });
}

BarcodePage::~BarcodePage()
{
    m_controller->dispose();
}

void BarcodePage::rebuild()
{
    const BarcodeListController &c = *m_controller;
    m_refresh->setEnabled(!c.loading());
    m_clearFilters->setVisible(c.hasFilter());
    m_coverage->setCurrentIndex(list_parts::choiceIndex(m_coverage, c.barcodeStatus()));

    const BarcodeStats s = c.stats();
    const bool firstLoad = !c.loaded() && !c.error(); // as long as the skeleton shows
    m_products->setValue(QString::number(s.products));
    m_coverageCard->setValue(QString::number(s.coverage()) + QStringLiteral("%"));
    m_coverageCard->setSuffix(QString::number(s.productsWithBarcode) + QStringLiteral(" / ") +
                              QString::number(s.products) + QStringLiteral(" 个商品有条码"));
    m_missing->setValue(QString::number(s.productsWithoutBarcode));
    m_codes->setValue(QString::number(s.barcodes));
    for (ErpStatCard *card : {m_products, m_coverageCard, m_missing, m_codes})
        card->setLoading(firstLoad);

    ErpEmptyState *empty = m_body->emptyState();
    if (c.hasFilter()) {
        empty->setTitle(QStringLiteral("没有符合条件的商品"));
        empty->setMessage(QStringLiteral("放宽筛选条件再试"));
        empty->setAction(QStringLiteral("清空筛选"), [this] { clearFilters(); });
    } else {
        empty->setTitle(QStringLiteral("还没有商品"));
        empty->setMessage(QStringLiteral("先在 Web 端录入商品，再回来核对条码"));
        empty->setAction(QString(), {});
    }
}

void BarcodePage::clearFilters()
{
    {
        const QSignalBlocker block(m_search);
        m_search->clear();
    }
    m_controller->clearFilters();
    rebuild();
}

void BarcodePage::showCodes(const BarcodeProductRow &row)
{
    erpAsk(new BarcodeCodesDialog(row, this));
}
