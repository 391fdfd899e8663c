/*
 * Builds a page that lists product batches in one table, with three figures and a local search
 * above it. The constructor makes the controller first, then the scaffold that draws the figures,
 * the search row, the table and the list body, and binds them last. After that the data flows one
 * way: typed text goes to the controller, and rebuild() copies the controller's state into the
 * scaffold, the table and the notice of a cut-off list. The figures count the rows read, while the
 * table shows the filtered ones.
 */
#include "batch_page.h"

#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/state/batch/batch_controller.h"
#include "erp_core/util/number_text.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

// An undated batch leaves the switch and takes the faint text colour, as would a value outside the
// enum. There is no default label, so a compiler can warn when a new band is added and not handled
// here.
QColor BatchPage::bandColor(BatchExpiryBand band)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    switch (band) {
    case BatchExpiryBand::undated: break;
    case BatchExpiryBand::expired: return c.dangerColor;
    case BatchExpiryBand::near: return c.warningColor;
    case BatchExpiryBand::normal: return c.successColor;
    }
    return c.textFaint;
}

// The cell lambdas capture nothing and ask ErpTheme for their colours when they run, so the list
// can be made without a page and holds no colour of its own.
QList<ErpColumn<ProductBatchRow>> BatchPage::columns()
{
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    QList<ErpColumn<ProductBatchRow>> cols;
    cols.append({QStringLiteral("批次号"), 140,
                 [](const ProductBatchRow &r) { return ErpCell::mono(erpOrDash(r.batchNo), {}, 10.5); }, left});
    cols.append({QStringLiteral("商品"), 220,
                 [](const ProductBatchRow &r) { return ErpCell::plain(erpOrDash(r.productName), {}, 13, 500); }, left,
                 true});
    cols.append(
        {QStringLiteral("规格"), 110,
         [](const ProductBatchRow &r) { return ErpCell::plain(erpOrDash(r.spec), ErpTheme::semantic().textFaint); },
         left});
    cols.append({QStringLiteral("仓库"), 110,
                 [](const ProductBatchRow &r) {
                     return ErpCell::plain(erpOrDash(r.warehouseName), ErpTheme::semantic().textMuted);
                 },
                 left});
    cols.append({QStringLiteral("数量"), 90,
                 [](const ProductBatchRow &r) { return ErpCell::mono(quantityText(r.quantity), {}, 11); },
                 Qt::AlignRight | Qt::AlignVCenter});
    cols.append({QStringLiteral("生产日期"), 105,
                 [](const ProductBatchRow &r) {
                     return ErpCell::mono(erpOrDash(r.productionDate), ErpTheme::semantic().textFaint, 10);
                 },
                 left});
    cols.append({QStringLiteral("有效期至"), 105,
                 [](const ProductBatchRow &r) {
                     const BatchExpiryBand band = r.band();
                     // Only an expired or near date is coloured. A normal one stays faint here
                     // although bandColor() has a success colour for it; that colour appears in
                     // the status badge alone, so the dates that need action stand out.
                     const bool marked = band == BatchExpiryBand::expired || band == BatchExpiryBand::near;
                     return ErpCell::mono(erpOrDash(r.expiryDate),
                                          marked ? bandColor(band) : ErpTheme::semantic().textFaint, 10);
                 },
                 left});
    cols.append({QStringLiteral("状态"), 100,
                 [](const ProductBatchRow &r) {
                     // A batch without a band gets a plain dash, so the badges stay reserved for
                     // batches whose expiry can be judged.
                     if (r.band() == BatchExpiryBand::undated)
                         return ErpCell::plain(QStringLiteral("—"), ErpTheme::semantic().textFaint, 11);
                     return ErpCell::badge(batchBandText(r), bandColor(r.band()));
                 },
                 Qt::AlignCenter});
    return cols;
}

// The controller is made in the initializer list because the scaffold, the figures and the binding
// below all take it. As a child of the page it is deleted with it.
BatchPage::BatchPage(ErpApiClient &api, ErpSession &, QWidget *parent)
    : ErpPage(QStringLiteral("批次管理"), QStringLiteral("生产日期 · 有效期"), parent)
    , m_controller(new BatchController(api, this))
{
    setObjectName(QStringLiteral("batchPage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("批次"), QStringLiteral("批次管理")});

    // The figure lambdas copy this pointer to const: they can read the controller but not change
    // it. They run long after the constructor has returned, so they must not capture anything
    // local by reference.
    const BatchController *c = m_controller;
    // Figures over a capped list count what was read, and say so.
    auto capped = [c] { return c->capped() ? QStringLiteral("前 %1 条中").arg(BatchController::kPerPage) : QString(); };
    // hasFilter tests the rows read, not the search text. With 30 rows read and none matching, the
    // table is empty but hasFilter is true, so the "no match" text applies; with 0 rows read it is
    // false and the "no batches yet" text applies. The total is also taken from rows(), so typing
    // a search does not change it.
    m_parts = new ListPageScaffold(
        this, m_controller,
        {.area = QStringLiteral("batch"),
         .look = ListLook::plain,
         // The search of the rows read (below, beside the figures): the empty list says when it hides them all.
         .hasFilter = [c] { return !c->rows().isEmpty(); },
         .figures = {{.label = QStringLiteral("批次总数"),
                      .icon = QStringLiteral("layers"),
                      .accent = QColor::fromRgba(0xFF6B7480),
                      .name = QStringLiteral("batchStatTotal"),
                      .value = [c] { return QString::number(c->rows().size()); },
                      .suffixOf = capped},
                     {.label = QStringLiteral("临期（≤30 天）"),
                      .icon = QStringLiteral("hourglass_bottom"),
                      .accent = QColor::fromRgba(0xFFB45309),
                      .name = QStringLiteral("batchStatNear"),
                      .value = [c] { return QString::number(c->nearCount()); },
                      .suffixOf = capped},
                     {.label = QStringLiteral("已过期"),
                      .icon = QStringLiteral("warning_amber"),
                      .accent = QColor::fromRgba(0xFFC62828),
                      .name = QStringLiteral("batchStatExpired"),
                      .value = [c] { return QString::number(c->expiredCount()); },
                      .suffixOf = capped}},
         .figurePlaceholders = ListFigurePlaceholders::everyRead,
         .figuresLoaded = [] { return true; },
         .empty = {QStringLiteral("layers"), QStringLiteral("还没有批次记录"),
                   QStringLiteral("采购入库时填写生产日期与有效期，就会自动生成批次")},
         .emptyFiltered = {QStringLiteral("layers"), QStringLiteral("没有匹配的批次"),
                           QStringLiteral("换个关键词试试")}});
    // The button belongs to the scaffold, so it can be fetched only after m_parts is made.
    setActions({m_parts->refreshButton()});

    auto *filters = new QWidget(this);
    auto *filterRow = new QHBoxLayout(filters);
    filterRow->setContentsMargins(0, 0, 0, 0);
    filterRow->setSpacing(12);
    m_search = erpSearchField(QStringLiteral("搜批次号 / 商品"), QStringLiteral("batch"), filters,
                              {.width = 220, .clearable = false, .font = ErpText::bodySmall().font()})
                   .edit;
    // textChanged fires on each edit, so the list narrows while the user types, without Enter. The
    // text is handed over as typed, spaces included.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) { m_controller->search(text); });
    filterRow->addWidget(m_search);
    // Made empty: rebuild() sets the text and decides whether the label is seen.
    m_capped = erpLabel(QString(), ErpText::caption(), ErpTheme::semantic().warningColor, filters);
    m_capped->setObjectName(QStringLiteral("batchCapped"));
    filterRow->addWidget(m_capped);
    filterRow->addStretch(1);

    m_table = new ErpDataTable<ProductBatchRow>(columns());
    m_table->setObjectName(QStringLiteral("batchTable"));
    ErpPagedListOptions options;
    options.area = QStringLiteral("batch");
    // The list is read in one go, so there is no next page for a footer to offer.
    options.hasFooter = false;
    options.skeletonRows = 8;
    options.skeletonRowHeight = 40;
    // The body is given the table's own scroll bar, so the table has to exist first.
    m_body = new ErpPagedListBody(m_table, m_table->verticalScrollBar(), options, this);
    setBody(m_parts->column(m_body, filters));
    setBodyScrollsWhenShort(true);

    // Bound last, because rebuild() uses m_parts, m_table and m_capped without a null check. Both
    // lambdas read the members when called, not now.
    bindWholeList(
        this, m_body, m_controller, [this] { return m_table->rowCount(); }, [this] { rebuild(); });
}

// Brings the page in line with the controller in one pass. It keeps no state of its own, so it can
// run any number of times.
void BatchPage::rebuild()
{
    BatchController &c = *m_controller;
    m_parts->rebuild();
    m_table->setRows(c.filtered());
    m_capped->setText(QStringLiteral("只显示前 %1 条").arg(BatchController::kPerPage));
    // The notice depends on the read being cut off, not on the search: it stays visible even when
    // the filter leaves only a few rows.
    m_capped->setVisible(c.capped());
}
