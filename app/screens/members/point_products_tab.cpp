/*
 * Builds the tab on which the products of the points shop are listed, filtered, added, edited and
 * taken down. The controller holds the rows, the keyword and the status filter: the search box and
 * the segmented button write to it, and its changed signal calls rebuild(), which sets both
 * controls from it again. The row buttons lead to edit() and remove(), which wait for a dialog
 * before anything is said or sent. The ids in m_removing link remove() with the action column,
 * which disables the delete button of a row whose removal is under way.
 */
#include "point_products_tab.h"

#include "app/screens/list/list_page_parts.h"
#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/screens/members/point_product_dialog.h"
#include "app/state/members/membership_controllers.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_segmented_button.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// fromRgba reads the number as alpha, red, green, blue: 0xFF is fully opaque, followed by red 0xC6
// (198) and 0x28 (40) for both green and blue.
const QColor kSoldOutAccent = QColor::fromRgba(0xFFC62828);
} // namespace

// The steps depend on each other: the scaffold supplies the figure row and toolbar placed below,
// the table must exist before the body that wraps it, and the filter callback must have set
// m_status before the closing rebuild() uses it.
PointProductsTab::PointProductsTab(ErpApiClient &api, PointProductListController &points, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_points(points)
{
    setObjectName(QStringLiteral("pointProductsTab"));
    // Given to both the typed and the entered hook, so the two hand their text to the controller
    // in the same way.
    const auto search = [this](const QString &text) { m_points.search(text); };
    // Read by the member page's "刷新"; the filtered empty state's "清空筛选" is the one way to clear.
    m_parts = new ListPageScaffold(
        this, &m_points,
        {.area = QStringLiteral("pointProduct"),
         .look = ListLook::plain,
         .searchHint = QStringLiteral("搜商品名称"),
         .searchOptions = {.clearable = false, .font = ErpText::bodySmall().font()},
         .typed = search,
         .entered = search,
         .filters =
             [this](ErpFlowLayout *flow, QWidget *toolbar) {
                 m_status = new ErpSegmentedButton(toolbar);
                 m_status->setObjectName(QStringLiteral("pointProductStatus"));
                 // The invalid QVariant stands for "no filter". It has to differ from false, which
                 // is a valid value and selects the products that are off the shelf.
                 m_status->addSegment(QStringLiteral("全部"), QVariant());
                 m_status->addSegment(QStringLiteral("上架"), true);
                 m_status->addSegment(QStringLiteral("下架"), false);
                 m_status->setShowCheckmark(false);
                 m_status->setCompact(true);
                 m_status->setLabelSize(12.5);
                 // Turns the segment's value into the controller's three states: invalid becomes
                 // nullopt, true and false become a filled optional. "下架" thus arrives as
                 // optional(false), which still filters and is not the same as nullopt.
                 connect(m_status, &ErpSegmentedButton::selectionChanged, this, [this](const QVariant &v) {
                     m_points.setStatus(v.isValid() ? std::optional<bool>(v.toBool()) : std::nullopt);
                 });
                 flow->addWidget(m_status);
             },
         .figures = {{.label = QStringLiteral("积分商品"),
                      .icon = QStringLiteral("card_giftcard"),
                      .name = QStringLiteral("pointProductTotal"),
                      .value = [this] { return QString::number(m_points.total()); }},
                     {.label = QStringLiteral("已兑完"),
                      .icon = QStringLiteral("remove_shopping_cart"),
                      .name = QStringLiteral("pointProductSoldOut"),
                      .value = [this] { return QString::number(m_points.soldOutCount()); },
                      .suffix = QStringLiteral("本页"),
                      .accentOf =
                          [this] {
                              // No accent at a count of 0; from 1 on the figure turns red.
                              return m_points.soldOutCount() > 0 ? std::optional<QColor>(kSoldOutAccent) : std::nullopt;
                          }}},
         .empty = {.icon = QStringLiteral("card_giftcard"),
                   .title = QStringLiteral("积分商城还是空的"),
                   .message = QStringLiteral("把几款小商品挂到积分商城，让会员的积分有地方花"),
                   .action = QStringLiteral("上架商品"),
                   .onAction = [this] { edit(std::nullopt); }},
         .emptyFiltered = {.icon = QStringLiteral("card_giftcard"),
                           .title = QStringLiteral("没有符合条件的商品"),
                           .message = QStringLiteral("换个关键词或状态试试"),
                           .action = QStringLiteral("清空筛选")},
         .refreshByPage = true,
         .noClearFilters = true});

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 12, 0, 0);
    col->setSpacing(0);
    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(m_parts->figureRow(), 1);
    auto *add = erpButton(QStringLiteral("上架商品"), QStringLiteral("add"), ErpButtonKind::filled, this);
    add->setObjectName(QStringLiteral("pointProductAdd"));
    connect(add, &QPushButton::clicked, this, [this] { edit(std::nullopt); });
    head->addWidget(add, 0, Qt::AlignVCenter);
    col->addLayout(head);
    col->addSpacing(12);

    auto *note = erpLabel(QStringLiteral("积分价格可按兑换成本调整"), ErpText::micro().withWeight(400),
                          ErpTheme::semantic().textFaint, this);
    note->setObjectName(QStringLiteral("pointProductNote"));
    auto *bar = new QHBoxLayout;
    bar->setSpacing(8);
    bar->addWidget(m_parts->toolbar(), 1);
    bar->addWidget(note, 0, Qt::AlignVCenter);
    col->addLayout(bar);
    col->addSpacing(8);

    m_table = new ErpDataTable<PointProduct>(columns());
    m_table->setObjectName(QStringLiteral("pointProductTable"));
    // Sold-out rows get a 4% wash of the faint text colour; for the others nullopt asks for no
    // colour of their own.
    m_table->setRowColor([](const PointProduct &p) -> std::optional<QColor> {
        if (!p.soldOut())
            return std::nullopt;
        return erpWithOpacity(ErpTheme::semantic().textFaint, 0.04);
    });
    ErpPagedListOptions options;
    options.area = QStringLiteral("pointProduct");
    options.skeletonRows = 8;
    options.skeletonRowHeight = 46;
    options.errorMaxWidth = 380;
    options.hasFooter = false;
    // The body is given the table's own vertical scroll bar, since the list pages by scrolling and
    // it is the table that scrolls.
    m_body = new ErpPagedListBody(m_table, m_table->verticalScrollBar(), options, this);
    m_parts->setBody(m_body);
    col->addWidget(m_body, 1);

    // The first load is the page's: it reads only the lists of the tabs the session grants.
    bindTableRows(m_table, &m_points);
    connect(&m_points, &PaginatedListBase::changed, this, &PointProductsTab::rebuild);
    bindPagedList(m_body, &m_points);
    // The signal reports later changes only. This call draws the state the controller already has,
    // such as a keyword kept from before this tab was built.
    rebuild();
}

// The columns are built once, but their cell functions run later and look up the theme colours
// inside, so a cell made after a theme change takes the new colours. The action column captures
// this, so its functions need the tab to be alive.
QList<ErpColumn<PointProduct>> PointProductsTab::columns()
{
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    QList<ErpColumn<PointProduct>> cols;
    cols.append({QStringLiteral("商品"), 240,
                 [](const PointProduct &p) {
                     // The name turns faint when the product is off the shelf. The tooltip repeats
                     // it for the case that the column is too narrow to show it whole.
                     ErpCell cell = ErpCell::plain(
                         p.shownName(), p.status ? ErpTheme::current().text : ErpTheme::semantic().textFaint, 13, 500);
                     cell.toolTip = p.shownName();
                     return cell;
                 },
                 Qt::AlignLeft | Qt::AlignVCenter, true});
    cols.append({QStringLiteral("所需积分"), 110,
                 [](const PointProduct &p) {
                     ErpCell cell =
                         ErpCell::mono(QString::number(p.pointsRequired), ErpTheme::semantic().infoColor, 12);
                     cell.weight = 600;
                     return cell;
                 },
                 right});
    cols.append({QStringLiteral("参考售价"), 110,
                 [](const PointProduct &p) {
                     return ErpCell::mono(ErpMoney::formatNumber(p.price), ErpTheme::semantic().textMuted, 11);
                 },
                 right});
    cols.append(
        {QStringLiteral("积分价值"), 150,
         [](const PointProduct &p) { return ErpCell::plain(p.costValueLabel(), ErpTheme::semantic().textFaint, 11); },
         Qt::AlignLeft | Qt::AlignVCenter});
    cols.append({QStringLiteral("可兑换量"), 100,
                 [](const PointProduct &p) {
                     const ErpSemanticColors &c = ErpTheme::semantic();
                     // An invalid QColor asks for no particular colour, so the number stands out
                     // only when the product is sold out.
                     return ErpCell::mono(QString::number(p.stock), p.soldOut() ? c.dangerColor : QColor(), 11.5);
                 },
                 right});
    cols.append({QStringLiteral("状态"), 90,
                 [](const PointProduct &p) {
                     const ErpSemanticColors &c = ErpTheme::semantic();
                     // Sold out is tested before the shelf status and wins over it: a product that
                     // is on the shelf with nothing left shows "已兑完", not "上架".
                     if (p.soldOut())
                         return ErpCell::badge(QStringLiteral("已兑完"), c.dangerColor);
                     return p.status ? ErpCell::badge(QStringLiteral("上架"), c.successColor)
                                     : ErpCell::badge(QStringLiteral("下架"), c.textFaint);
                 },
                 Qt::AlignCenter});
    cols.append({QStringLiteral("操作"), 110,
                 [this](const PointProduct &p) {
                     const ErpSemanticColors &c = ErpTheme::semantic();
                     // The handlers copy the product, because a click comes long after this
                     // function has returned and the list may have been reloaded by then. The last
                     // value of the delete button is its enabled state, false while the id is in
                     // m_removing.
                     return ErpCell::buttons(
                         {{QStringLiteral("edit"), QStringLiteral("编辑"), QStringLiteral("edit"), c.textMuted,
                           [this, p] { edit(p); }},
                          {QStringLiteral("delete"), QStringLiteral("下架"), QStringLiteral("delete_outline"),
                           c.dangerColor, [this, p] { remove(p); }, !m_removing.contains(p.id)}});
                 },
                 Qt::AlignCenter});
    // Applies to the column appended last, so this line has to stay directly behind the action
    // column.
    cols.last().kind = ErpColumnKind::actions;
    return cols;
}

void PointProductsTab::rebuild()
{
    m_parts->rebuild();
    QLineEdit *search = m_parts->searchEdit();
    // The trimmed text is compared, so with the keyword "ab" a typed "ab " counts as equal and is
    // left alone; setText would drop the space and move the cursor while the user types. When the
    // keyword changes elsewhere, as by "清空筛选", the field follows.
    if (search->text().trimmed() != m_points.keyword())
        search->setText(m_points.keyword());
    // The reverse of the mapping in the selection handler: nullopt selects "全部", optional(false)
    // selects "下架".
    m_status->setSelectedValue(m_points.status() ? QVariant(*m_points.status()) : QVariant());
}

void PointProductsTab::edit(std::optional<PointProduct> existing)
{
    // Read before existing is moved into the dialog, because the toast needs the answer after the
    // dialog has closed.
    const bool creating = !existing;
    auto *dialog = new PointProductDialog(m_api, m_points, std::move(existing), this);
    // The tab is the context of the continuation, so an answer that comes after the tab is gone
    // calls nothing.
    QCoro::connect(erpAskAccepted(dialog), this, [this, creating](bool saved) {
        if (saved)
            ErpToast::snack(this, creating ? QStringLiteral("积分商品已上架") : QStringLiteral("积分商品已更新"));
    });
}

// The product is taken by value because the coroutine outlives the click that started it: it is
// suspended first for the question and then for the request.
QCoro::Task<void> PointProductsTab::remove(PointProduct product)
{
    // Becomes null when the tab is destroyed. It is tested after both waits, before a member is
    // touched.
    QPointer<PointProductsTab> self(this);
    auto *dialog =
        new ErpConfirmDialog(QStringLiteral("下架这个积分商品？"),
                             QStringLiteral("「%1」将从积分商城移除，已兑换的订单不受影响。").arg(product.name),
                             QStringLiteral("下架"), this);
    dialog->setObjectName(QStringLiteral("pointProductRemoveDialog"));
    erpSetButtonFill(dialog->confirmButton(), ErpTheme::current().error);
    const bool yes = co_await erpAskAccepted(dialog);
    // The id is looked up again after the question, since another call may have started the
    // removal of the same product while this dialog was open. self comes first in the test because
    // m_removing belongs to the tab.
    if (!self || !yes || m_removing.contains(product.id))
        co_return;
    m_removing.insert(product.id);
    // Changing the set tells the table nothing, so a repaint is requested for the button to show
    // its new state.
    m_table->viewport()->update();
    const WriteAnswer answer = co_await m_points.remove(product.id);
    if (!self)
        co_return;
    // The id is released whatever the answer was, so a removal that failed can be tried again.
    m_removing.remove(product.id);
    m_table->viewport()->update();
    if (answer.message)
        ErpToast::snack(this, *answer.message);
}
