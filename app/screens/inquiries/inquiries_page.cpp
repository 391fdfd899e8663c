/*
 * Shows the purchase inquiries as a paged table with three figures, and leads on to the detail
 * page and the creation dialog. Search text and status go to the controller, and bindPagedTable()
 * ties its state back to the table, the figures and the status box. open() and create() are
 * coroutines that wait for another page or a dialog, so each checks that this page still exists
 * before going on. open() then asks for a refresh, while create() hands the controller to the
 * dialog.
 */
#include "inquiries_page.h"

#include "app/screens/inquiries/inquiry_create_dialog.h"
#include "app/screens/inquiries/inquiry_detail_page.h"
#include "app/screens/inquiries/inquiry_display.h"
#include "app/screens/list/erp_data_table.h"
#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/state/inquiries/inquiry_controllers.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/layout/erp_page_route.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>

namespace {
constexpr int kSearchWidth = 240;
constexpr int kStatusWidth = 150;
constexpr int kSkeletonRows = 10;
constexpr int kSkeletonRowHeight = 48;
// Written as AARRGGBB. accentWhen converts with fromRgba(), which keeps the alpha, so a colour
// without the leading FF would come out transparent.
constexpr QRgb kPendingAccent = 0xFFB45309;
constexpr QRgb kDraftAccent = 0xFF0369A1;

QList<ErpColumn<InquiryRow>> columns()
{
    // Capturing c by value copies the colours themselves although c is a reference. The cell
    // functions outlive this call and keep the colours the theme had when the columns were made.
    const ErpSemanticColors &c = ErpTheme::semantic();
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    return {
        {QStringLiteral("询价单"), 230,
         [c](const InquiryRow &r) {
             // A placeholder stands in for an empty title, so the upper line is not blank above
             // the inquiry number.
             ErpCell cell = ErpCell::twoLine(r.title.isEmpty() ? QStringLiteral("（未命名）") : r.title, r.inquiryNo,
                                             QColor(), c.textFaint);
             cell.secondSize = 10;
             return cell;
         },
         left, true},
        {QStringLiteral("状态"), 110,
         [](const InquiryRow &r) {
             return ErpCell::badge(inquiryStatusBadgeText(r.status, r.statusCode), inquiryStatusColor(r.status));
         },
         Qt::AlignCenter},
        {QStringLiteral("数量"), 90,
         [c](const InquiryRow &r) { return ErpCell::mono(inquiryQuantityText(r.quantity), c.textMuted, 11); }, right},
        {QStringLiteral("报价合计"), 130,
         [c](const InquiryRow &r) {
             return ErpCell::mono(ErpMoney::formatNumber(r.amount), c.textMuted, 11.5)
                 .withToolTip(QStringLiteral("所有供应商报价的总和，不是单笔采购金额"));
         },
         right},
        {QStringLiteral("选定供应商"), 140,
         [c](const InquiryRow &r) {
             return r.supplierName.isEmpty() ? ErpCell::plain(QStringLiteral("—"), c.textFaint)
                                             : ErpCell::plain(r.supplierName);
         },
         left},
        {QStringLiteral("期望到货"), 110,
         [c](const InquiryRow &r) {
             // The date is optional, and an inquiry without one shows a dash.
             return ErpCell::mono(r.expectedDate.value_or(QStringLiteral("—")), c.textFaint, 10.5);
         },
         left},
        {QStringLiteral("创建日期"), 100,
         [c](const InquiryRow &r) { return ErpCell::mono(r.dateOnly(), c.textFaint, 10); }, left},
    };
}
} // namespace

InquiriesPage::InquiriesPage(ErpApiClient &api, ErpSession &, QWidget *parent)
    : ErpPage(QStringLiteral("采购询价"), QStringLiteral("采购管理"), parent)
    , m_api(api)
    , m_c(new InquiryListController(api, this))
{
    setObjectName(QStringLiteral("inquiriesPage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("采购管理"), QStringLiteral("询价单")});

    const InquiryListController *c = m_c;
    // Gives a colour only when there is something to attend to: a count of 0 yields no accent, 1
    // or more yields the given one. The figures copy this function, since they are used after the
    // constructor has returned.
    auto accentWhen = [](bool on, QRgb color) {
        return on ? std::optional<QColor>(QColor::fromRgba(color)) : std::nullopt;
    };
    // The filters function calls addFilters(), which creates m_status. It may run inside the
    // scaffold's constructor, before m_parts is assigned, so addFilters() must not use m_parts.
    m_parts = new ListPageScaffold(
        this, m_c,
        {.area = QStringLiteral("inquiry"),
         .searchHint = QStringLiteral("搜单号 / 标题"),
         .searchWidth = kSearchWidth,
         .searchOptions = {.clearable = false},
         .filters = [this](ErpFlowLayout *flow, QWidget *toolbar) { addFilters(flow, toolbar); },
         // The search text stays in its field: only the filters are cleared.
         .clearKeepsSearch = true,
         .figures = {{QStringLiteral("询价单总数"), QStringLiteral("request_quote"), std::nullopt,
                      QStringLiteral("inquiryStatTotal"), [c] { return QString::number(c->total()); }},
                     {QStringLiteral("待比价"), QStringLiteral("compare_arrows"), std::nullopt,
                      QStringLiteral("inquiryStatPending"), [c] { return QString::number(c->pendingCount()); },
                      QStringLiteral("已发送 / 已收报价"),
                      [c, accentWhen] { return accentWhen(c->pendingCount() >= 1, kPendingAccent); }},
                     {QStringLiteral("未发送草稿"), QStringLiteral("edit_note"), std::nullopt,
                      QStringLiteral("inquiryStatDraft"), [c] { return QString::number(c->draftCount()); },
                      QStringLiteral("供应商还看不到"),
                      [c, accentWhen] { return accentWhen(c->draftCount() >= 1, kDraftAccent); }}},
         .empty = {QStringLiteral("request_quote"), QStringLiteral("还没有询价单"),
                   QStringLiteral("想比较几家供应商的价格时，先发一张询价单"), QStringLiteral("新建询价"),
                   [this] { create(); }},
         .emptyFiltered = {QStringLiteral("request_quote"), QStringLiteral("没有符合条件的询价单"),
                           QStringLiteral("换个状态或关键词试试"), QStringLiteral("清空筛选")}});
    // textChanged also fires when the text is set by code, so the controller's keyword follows the
    // field in both cases.
    connect(m_parts->searchEdit(), &QLineEdit::textChanged, this, [this](const QString &text) { m_c->search(text); });
    auto *create = erpButton(QStringLiteral("新建询价"), QStringLiteral("request_quote"), ErpButtonKind::filled,
                             QStringLiteral("inquiryCreate"), this);
    // The local button hides the method of the same name, hence the explicit this->.
    connect(create, &QPushButton::clicked, this, [this] { this->create(); });
    setActions({m_parts->refreshButton(), create});
    setToolbar(m_parts->toolbar());

    m_table = new ErpDataTable<InquiryRow>(columns());
    m_table->setObjectName(QStringLiteral("inquiryTable"));
    // Drafts get a very light tint; for other rows no colour is returned.
    m_table->setRowColor([](const InquiryRow &r) -> std::optional<QColor> {
        if (r.status == InquiryStatus::draft)
            return erpWithOpacity(ErpTheme::semantic().infoColor, 0.03);
        return std::nullopt;
    });
    m_table->setOnRowTap([this](const InquiryRow &r) { open(r); });
    m_body = new ErpPagedListBody(
        m_table, m_table->verticalScrollBar(),
        {.area = QStringLiteral("inquiry"), .skeletonRows = kSkeletonRows, .skeletonRowHeight = kSkeletonRowHeight});
    setBody(m_parts->column(m_body));
    setBodyScrollsWhenShort(true);

    // The closure runs with the controller's updates and brings the figures and the status box in
    // line. It needs the box because clearing the filters changes the status without the user
    // touching it.
    bindPagedTable(this, m_c, m_table, m_body, [this] {
        m_parts->rebuild();
        const QSignalBlocker block(m_status);
        // findData() returns -1 for a status that is not among the choices, and max() turns that
        // into 0, the entry for all. No status gives 0 as well; one found at index 3 selects 3.
        m_status->setCurrentIndex(m_c->status() ? std::max(0, m_status->findData(int(*m_c->status()))) : 0);
    });
}

InquiriesPage::~InquiriesPage()
{
    // The controller is deleted later, as a child of the page; it is told here while the page's
    // members still exist.
    m_c->dispose();
}

void InquiriesPage::addFilters(ErpFlowLayout *flow, QWidget *toolbar)
{
    m_status = new QComboBox(toolbar);
    m_status->setObjectName(QStringLiteral("inquiryStatus"));
    m_status->setFixedSize(kStatusWidth, ErpMetrics::toolbarControlHeight);
    // Added without data, which is how the handler below recognises it: itemData() is then invalid
    // and the filter becomes nullopt. It has to stay first, because the constructor's closure
    // falls back to index 0.
    m_status->addItem(QStringLiteral("全部状态"));
    for (InquiryStatus s : inquiryStatusChoices())
        m_status->addItem(inquiryStatusLabel(s), int(s));
    // activated fires on the user's choice only, so setting the index from the controller's state
    // does not call setStatus() again.
    connect(m_status, &QComboBox::activated, this, [this](int index) {
        const QVariant v = m_status->itemData(index);
        m_c->setStatus(v.isValid() ? std::optional<InquiryStatus>(InquiryStatus(v.toInt())) : std::nullopt);
    });
    flow->addWidget(m_status);
}

// The row is taken by value because the coroutine outlives the tap, and the table may replace its
// rows meanwhile. The tap handler drops the returned task; a QCoro task runs on without it.
QCoro::Task<void> InquiriesPage::open(InquiryRow row)
{
    // The page can be destroyed while the detail page is open. The pointer turns null then, and no
    // member may be touched after the wait without testing it.
    QPointer<InquiriesPage> self(this);
    auto *page = new InquiryDetailPage(m_api, row.id, row.toDetail());
    co_await ErpPageRoute::push(this, page);
    // Whatever happened there, the list shows what the server now holds.
    if (self)
        m_c->refresh();
}

QCoro::Task<void> InquiriesPage::create()
{
    QPointer<InquiriesPage> self(this);
    // The dialog gets the list's controller besides the API client, and the wait yields whether it
    // was accepted.
    const bool saved = co_await erpAskAccepted(new InquiryCreateDialog(m_api, *m_c, this));
    // A page that is gone and a dialog that was dismissed both end here without a message; the
    // pointer has to be tested before this is used below.
    if (!self || !saved)
        co_return;
    ErpToast::snack(this, QStringLiteral("询价单已保存为草稿，发送后才能收报价"));
}
