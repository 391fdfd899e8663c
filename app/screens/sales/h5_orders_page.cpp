/*
 * Assembles the list page of online-shop orders around one controller that holds keyword, status
 * and loaded rows. The search field and the status box write into that controller, while the
 * figures and the callback given to bindPagedTable read from it, so the widgets keep no filter
 * state of their own. The scaffold provides toolbar, figures and empty texts, and the table only
 * turns a row into cells. Construction order matters: the paged body takes the finished table, the
 * scaffold's column wraps that body, and the binding needs them all.
 */
#include "h5_orders_page.h"

#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/screens/sales/sales_list_parts.h"
#include "app/state/sales/h5_order_list_controller.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

namespace {
constexpr QRgb kGreen = 0xFF15803D;
constexpr QRgb kAmber = 0xFFB45309;
} // namespace

// Static because the constructor passes the result to the base class before the table itself
// exists. The entries follow the order of the enum H5OrderTable::Column, so a column added or
// moved here has to change there as well.
QList<ErpColumn<H5OrderRow>> H5OrderTable::columns()
{
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    QList<ErpColumn<H5OrderRow>> cols;
    cols.append({QStringLiteral("订单号"), 160,
                 [](const H5OrderRow &r) { return ErpCell::mono(r.shownNumber(), ErpTheme::semantic().textMuted, 11); },
                 left});
    cols.append({QStringLiteral("收件人"), 160,
                 [](const H5OrderRow &r) { return salesPersonCell(r.displayCustomer(), r.customerPhone); }, left,
                 true});
    cols.append({QStringLiteral("收货地址"), 240,
                 [](const H5OrderRow &r) {
                     return ErpCell::plain(r.shippingAddress.isEmpty() ? QStringLiteral("—") : r.shippingAddress,
                                           ErpTheme::semantic().textMuted, 13);
                 },
                 left, true});
    cols.append({QStringLiteral("金额"), 110, [](const H5OrderRow &r) { return salesAmountCell(r.totalAmount); },
                 Qt::AlignRight | Qt::AlignVCenter});
    cols.append({QStringLiteral("状态"), 96,
                 [](const H5OrderRow &r) { return ErpCell::badge(r.label(), h5OrderStatusColor(r.status)); },
                 Qt::AlignCenter});
    // The width is computed from 10.5, the same size the cell text uses; the two have to change
    // together.
    cols.append({QStringLiteral("下单时间"), erpTimeColumnWidth(10.5),
                 [](const H5OrderRow &r) { return ErpCell::mono(r.createdAt, ErpTheme::semantic().textFaint, 10.5); },
                 left});
    return cols;
}

H5OrderTable::H5OrderTable(QWidget *parent)
    : ErpDataTable<H5OrderRow>(columns(), parent)
{
    setObjectName(QStringLiteral("h5OrderTable"));
}

H5OrdersPage::H5OrdersPage(ErpApiClient &api, ErpSession &, QWidget *parent)
    : ErpPage(QStringLiteral("网店订单"), QStringLiteral("销售管理"), parent)
    , m_controller(new H5OrderListController(api, this))
{
    setObjectName(QStringLiteral("h5OrdersPage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("销售管理"), QStringLiteral("网店订单")});

    // The figures run after the constructor has returned, so they capture this pointer by value;
    // const keeps them from changing the controller.
    const H5OrderListController *c = m_controller;
    m_parts = new ListPageScaffold(
        this, m_controller,
        {.area = QStringLiteral("h5Order"),
         .searchHint = QStringLiteral("搜索单号 / 收件人 / 电话"),
         .typed = [this](const QString &text) { m_controller->setKeyword(text); },
         .entered = [this](const QString &) { m_controller->refresh(); },
         .filters =
             [this](ErpFlowLayout *flow, QWidget *toolbar) {
                 QList<std::pair<QVariant, QString>> statuses;
                 for (const H5OrderStatus &s : h5OrderStatuses())
                     statuses.append({s.code, s.label});
                 // m_status stays null until the scaffold calls this function. An invalid QVariant
                 // becomes an empty string through toString(), which is this page's value for no
                 // status filter.
                 m_status = salesStatusBox(QStringLiteral("h5OrderStatus"), statuses, toolbar,
                                           [this](const QVariant &v) { m_controller->setStatus(v.toString()); });
                 flow->addWidget(m_status);
             },
         .figures = {{QStringLiteral("订单总数"), QStringLiteral("shopping_bag"), std::nullopt,
                      QStringLiteral("h5OrderStatTotal"), [c] { return QString::number(c->total()); }},
                     {QStringLiteral("本页待配货"), QStringLiteral("pending_actions"), QColor::fromRgba(kGreen),
                      QStringLiteral("h5OrderStatPending"), [c] { return QString::number(c->pendingOnPage()); },
                      QStringLiteral("还没人处理，优先安排"),
                      // Waiting orders turn the figure amber.
                      [c] { return QColor::fromRgba(c->pendingOnPage() == 0 ? kGreen : kAmber); }}},
         .empty = {QStringLiteral("shopping_bag"), QStringLiteral("还没有网店订单"),
                   QStringLiteral("顾客在小程序 / H5 下单后，订单会显示在这里")},
         .emptyFiltered = {QStringLiteral("shopping_bag"), QStringLiteral("没有符合条件的网店订单"),
                           QStringLiteral("放宽状态或清空关键词再试"), QStringLiteral("清空筛选")}});
    setActions({m_parts->refreshButton()});
    setToolbar(m_parts->toolbar());

    m_table = new H5OrderTable;
    ErpPagedListOptions options = salesListOptions(QStringLiteral("h5Order"));
    // The markers are filled in turn: a total of 45 with 20 held reads "共 45 单 · 已加载 20".
    options.footerText = [](const ErpPagedState &s) {
        return QStringLiteral("共 %1 单 · 已加载 %2").arg(s.total).arg(s.held);
    };
    m_body = new ErpPagedListBody(m_table, m_table->verticalScrollBar(), options);
    setBody(m_parts->column(m_body));
    setBodyScrollsWhenShort(true);

    // The callback turns an empty status back into an invalid QVariant, the reverse of the
    // toString() in the status box's handler, so the box shows what the controller really filters
    // by.
    bindPagedTable(this, m_controller, m_table, m_body, [this] {
        m_parts->rebuild();
        salesShowStatus(m_status, m_controller->status().isEmpty() ? QVariant() : QVariant(m_controller->status()));
    });
}

// The controller is a child object and is deleted only by the base destructor; disposing it here
// ends its work while the page's members still exist.
H5OrdersPage::~H5OrdersPage()
{
    m_controller->dispose();
}
