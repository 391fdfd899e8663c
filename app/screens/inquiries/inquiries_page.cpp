#include "inquiries_page.h"

#include "app/screens/inquiries/inquiry_create_dialog.h"
#include "app/screens/inquiries/inquiry_detail_page.h"
#include "app/screens/inquiries/inquiry_display.h"
#include "app/screens/list/erp_data_table.h"
#include "app/screens/list/list_page_parts.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/state/inquiry_controllers.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/layout/erp_page_route.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kSearchWidth = 240;
constexpr int kStatusWidth = 150;
constexpr int kSkeletonRows = 10;
constexpr int kSkeletonRowHeight = 48;
const QColor kPendingAccent = QColor::fromRgba(0xFFB45309);
const QColor kDraftAccent = QColor::fromRgba(0xFF0369A1);

QList<ErpColumn<InquiryRow>> columns()
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    return {
        {QStringLiteral("询价单"), 230,
         [c](const InquiryRow &r) {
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

    m_refresh = list_parts::refreshButton(QStringLiteral("inquiryRefresh"), this, ListLook::stock);
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_c->refresh(); });
    auto *create = erpButton(QStringLiteral("新建询价"), QStringLiteral("request_quote"), ErpButtonKind::filled, this);
    create->setObjectName(QStringLiteral("inquiryCreate"));
    connect(create, &QPushButton::clicked, this, [this] { this->create(); });
    setActions({m_refresh, create});

    setToolbar(buildToolbar());
    setBody(buildBody());
    setBodyScrollsWhenShort(true);

    bindPagedTable(this, m_c, m_table, m_body, [this] { rebuild(); });
}

InquiriesPage::~InquiriesPage()
{
    m_c->dispose();
}

QWidget *InquiriesPage::buildToolbar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("inquiryToolbar"));
    auto *flow = new ErpFlowLayout(bar, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    m_search = erpSearchField(QStringLiteral("搜单号 / 标题"), QStringLiteral("inquiry"), bar,
                              {.width = kSearchWidth, .clearable = false})
                   .edit;
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) { m_c->search(text); });
    flow->addWidget(m_search);

    m_status = new QComboBox(bar);
    m_status->setObjectName(QStringLiteral("inquiryStatus"));
    m_status->setFixedSize(kStatusWidth, ErpMetrics::toolbarControlHeight);
    m_status->addItem(QStringLiteral("全部状态"));
    for (InquiryStatus s : inquiryStatusChoices())
        m_status->addItem(inquiryStatusLabel(s), int(s));
    connect(m_status, &QComboBox::activated, this, [this](int index) {
        const QVariant v = m_status->itemData(index);
        m_c->setStatus(v.isValid() ? std::optional<InquiryStatus>(InquiryStatus(v.toInt())) : std::nullopt);
    });
    flow->addWidget(m_status);

    // The search text stays in its field: only the filters are cleared.
    m_clearFilters = erpButton(QStringLiteral("清空筛选"), QStringLiteral("filter_alt_off"), ErpButtonKind::text, bar);
    m_clearFilters->setObjectName(QStringLiteral("inquiryClearFilters"));
    m_clearFilters->setFixedHeight(ErpMetrics::toolbarControlHeight);
    connect(m_clearFilters, &QPushButton::clicked, this, [this] { m_c->clearFilters(); });
    flow->addWidget(m_clearFilters);
    return bar;
}

QWidget *InquiriesPage::buildBody()
{
    auto *body = new QWidget(this);
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 12, 0, 0);
    col->setSpacing(12);

    auto stat = [body](const QString &label, const QString &icon, const QString &suffix, const QString &name) {
        return list_parts::statCard(label, icon, std::nullopt, name, body, suffix);
    };
    m_statTotal = stat(QStringLiteral("询价单总数"), QStringLiteral("request_quote"), QString(),
                       QStringLiteral("inquiryStatTotal"));
    m_statPending = stat(QStringLiteral("待比价"), QStringLiteral("compare_arrows"),
                         QStringLiteral("已发送 / 已收报价"), QStringLiteral("inquiryStatPending"));
    m_statDraft = stat(QStringLiteral("未发送草稿"), QStringLiteral("edit_note"), QStringLiteral("供应商还看不到"),
                       QStringLiteral("inquiryStatDraft"));
    col->addWidget(
        list_parts::figureRow({m_statTotal, m_statPending, m_statDraft}, QStringLiteral("inquirySummary"), body));

    m_table = new ErpDataTable<InquiryRow>(columns());
    m_table->setObjectName(QStringLiteral("inquiryTable"));
    m_table->setRowColor([](const InquiryRow &r) -> std::optional<QColor> {
        if (r.status == InquiryStatus::draft)
            return erpWithOpacity(ErpTheme::semantic().infoColor, 0.03);
        return std::nullopt;
    });
    m_table->setOnRowTap([this](const InquiryRow &r) { open(r); });

    ErpPagedListOptions options;
    options.area = QStringLiteral("inquiry");
    options.skeletonRows = kSkeletonRows;
    options.skeletonRowHeight = kSkeletonRowHeight;
    m_body = new ErpPagedListBody(m_table, m_table->verticalScrollBar(), options, body);
    col->addWidget(m_body, 1);
    return body;
}

void InquiriesPage::rebuild()
{
    InquiryListController &c = *m_c;
    m_refresh->setEnabled(!c.loading());
    {
        const QSignalBlocker block(m_status);
        m_status->setCurrentIndex(c.status() ? std::max(0, m_status->findData(int(*c.status()))) : 0);
    }
    m_clearFilters->setVisible(c.hasFilter());

    const bool placeholders = c.loading() && !c.loaded();
    for (ErpStatCard *card : {m_statTotal, m_statPending, m_statDraft})
        card->setLoading(placeholders);
    m_statTotal->setValue(list_parts::figure(c.loaded(), QString::number(c.total())));
    const int pending = c.pendingCount();
    const int drafts = c.draftCount();
    m_statPending->setValue(list_parts::figure(c.loaded(), QString::number(pending)));
    m_statPending->setAccent(pending >= 1 ? std::optional<QColor>(kPendingAccent) : std::nullopt);
    m_statDraft->setValue(list_parts::figure(c.loaded(), QString::number(drafts)));
    m_statDraft->setAccent(drafts >= 1 ? std::optional<QColor>(kDraftAccent) : std::nullopt);

    ErpEmptyState *empty = m_body->emptyState();
    empty->setIcon(ErpIcons::icon(QStringLiteral("request_quote"), ErpTheme::semantic().textFaint, 40));
    if (c.hasFilter()) {
        empty->setTitle(QStringLiteral("没有符合条件的询价单"));
        empty->setMessage(QStringLiteral("换个状态或关键词试试"));
        empty->setAction(QStringLiteral("清空筛选"), [this] { m_c->clearFilters(); });
    } else {
        empty->setTitle(QStringLiteral("还没有询价单"));
        empty->setMessage(QStringLiteral("想比较几家供应商的价格时，先发一张询价单"));
        empty->setAction(QStringLiteral("新建询价"), [this] { create(); });
    }
}

QCoro::Task<void> InquiriesPage::open(InquiryRow row)
{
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
    const bool saved = co_await erpAskAccepted(new InquiryCreateDialog(m_api, *m_c, this));
    if (!self || !saved)
        co_return;
    ErpToast::snack(this, QStringLiteral("询价单已保存为草稿，发送后才能收报价"));
}
