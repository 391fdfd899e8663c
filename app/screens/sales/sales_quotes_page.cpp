/*
 * Shows quotations in a paged table and lets the user start one, reuse a listed one or cancel it.
 * The search and status boxes feed the controller, and the callback given to bindPagedTable()
 * carries its state back into the scaffold, the status box and the table. Cancelling and opening
 * the entry page are coroutines that own a copy of the quotation and check a QPointer before they
 * touch the page again. An event filter on the scrolling body switches the list between a fixed
 * and a free height as the window changes.
 */
#include "sales_quotes_page.h"

#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/screens/sales/quote_create_page.h"
#include "app/screens/sales/quote_table.h"
#include "app/screens/sales/sales_list_parts.h"
#include "app/state/sales/sales_quote_list_controller.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/layout/erp_page_route.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QComboBox>
#include <QEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace {
// Written as 0xAARRGGBB and fully opaque; QColor::fromRgba() reads the alpha byte as well.
constexpr QRgb kAmber = 0xFFB45309;
constexpr QRgb kBlue = 0xFF0369A1;
} // namespace

SalesQuotesPage::SalesQuotesPage(ErpApiClient &api, ErpSession &, QWidget *parent)
    : ErpPage(QStringLiteral("销售报价"), QStringLiteral("销售管理"), parent)
    , m_api(api)
    , m_controller(new SalesQuoteListController(api, this))
{
    setObjectName(QStringLiteral("salesQuotesPage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("销售管理"), QStringLiteral("销售报价")});

    const SalesQuoteListController *c = m_controller;
    // Typing already stores the keyword through setKeyword(), so the entered callback can ignore
    // its text and just refresh.
    m_parts = new ListPageScaffold(
        this, m_controller,
        {.area = QStringLiteral("quote"),
         .searchHint = QStringLiteral("搜索单号 / 客户"),
         .typed = [this](const QString &text) { m_controller->setKeyword(text); },
         .entered = [this](const QString &) { m_controller->refresh(); },
         .filters =
             [this](ErpFlowLayout *flow, QWidget *toolbar) {
                 QList<std::pair<QVariant, QString>> statuses;
                 for (QuoteStatus s : quoteFilterStatuses())
                     statuses.append({int(s), quoteStatusLabel(s)});
                 // An invalid QVariant stands for "no status" and becomes std::nullopt. The
                 // callback at the end of the constructor uses the same convention in the other
                 // direction, so both must change together.
                 m_status = salesStatusBox(QStringLiteral("quoteStatus"), statuses, toolbar, [this](const QVariant &v) {
                     m_controller->setStatus(v.isValid() ? std::optional<QuoteStatus>(QuoteStatus(v.toInt()))
                                                         : std::nullopt);
                 });
                 flow->addWidget(m_status);
             },
         .figures = {{QStringLiteral("报价单总数"), QStringLiteral("request_quote"), std::nullopt,
                      QStringLiteral("quoteStatTotal"), [c] { return QString::number(c->total()); }},
                     {QStringLiteral("本页报价中"), QStringLiteral("timelapse"), QColor::fromRgba(kAmber),
                      QStringLiteral("quoteStatOpen"), [c] { return QString::number(c->openCount()); }},
                     {QStringLiteral("本页报价金额"), QStringLiteral("payments"), QColor::fromRgba(kBlue),
                      QStringLiteral("quoteStatAmount"), [c] { return ErpMoney::formatNumber(c->loadedTotal(), 2); },
                      QStringLiteral("未成交，不计入销售额")}},
         .figureSteps = {{900, 3}, {620, 2}},
         .empty = {QStringLiteral("request_quote"), QStringLiteral("还没有销售报价"),
                   QStringLiteral("给客户报价时先建报价单，成交后再转成销售单"), QStringLiteral("新建报价"),
                   [this] { openCreate(std::nullopt); }},
         .emptyFiltered = {QStringLiteral("request_quote"), QStringLiteral("没有符合条件的报价单"),
                           QStringLiteral("放宽状态或清空关键词再试"), QStringLiteral("清空筛选")}});
    m_create = erpButton(QStringLiteral("新建报价"), QStringLiteral("request_quote"), ErpButtonKind::filled,
                         QStringLiteral("quoteCreate"), this);
    // std::nullopt opens an empty entry page, whereas the table's first callback passes a
    // quotation to prefill it.
    connect(m_create, &QPushButton::clicked, this, [this] { openCreate(std::nullopt); });
    setActions({m_parts->refreshButton(), m_create});
    setToolbar(m_parts->toolbar());

    // The busy state stays in the controller and the table asks for it by id, so a change shows up
    // only once the rows are repainted.
    m_table = new QuoteTable([this](const SalesQuote &q) { openCreate(q); },
                             [this](const SalesQuote &q) { confirmCancel(q); },
                             [this](qint64 id) { return m_controller->isBusy(id); });
    m_body = new ErpPagedListBody(m_table, m_table->verticalScrollBar(), salesListOptions(QStringLiteral("quote")));
    setBody(m_parts->column(m_body));
    setBodyScrollsWhenShort(true);
    // Found by object name; without such a child no filter is installed. The viewport is watched
    // because its height is the room on offer, while the height of the content depends on the list
    // itself.
    if (auto *scroll = findChild<QScrollArea *>(QStringLiteral("erpPageBodyScroll")))
        scroll->viewport()->installEventFilter(this);

    bindPagedTable(this, m_controller, m_table, m_body, [this] {
        m_parts->rebuild();
        salesShowStatus(m_status, m_controller->status() ? QVariant(int(*m_controller->status())) : QVariant());
        // The row steps follow the busy quotations.
        m_table->viewport()->update();
    });
}

SalesQuotesPage::~SalesQuotesPage()
{
    // Done while the page is still whole, as the controller itself is deleted later with the other
    // child objects.
    m_controller->dispose();
}

ListFigureRow *SalesQuotesPage::summary() const
{
    return m_parts->figureRow();
}

QString SalesQuotesPage::cancelQuestion(const SalesQuote &quote)
{
    return QStringLiteral("确定作废 ") + quote.quoteNo + QStringLiteral("（") + quote.displayCustomer() +
           QStringLiteral("）吗？\n作废后不能再转销售单，但记录会保留以便追溯。");
}

bool SalesQuotesPage::eventFilter(QObject *watched, QEvent *event)
{
    // isWidgetType() makes the static_cast valid. The event still goes on to the base class, so
    // this only observes the resize.
    if (event->type() == QEvent::Resize && watched->isWidgetType())
        placeHeight(static_cast<QWidget *>(watched)->height());
    return ErpPage::eventFilter(watched, event);
}

// At a height of 519 the list is fixed at 380; from 520 on, std::nullopt lets it take the space
// that is left.
void SalesQuotesPage::placeHeight(int available)
{
    // A short window scrolls the whole column and keeps the list at a readable height.
    m_body->setListHeight(available < kTallFrom ? std::optional<int>(kShortListHeight) : std::nullopt);
}

QCoro::Task<void> SalesQuotesPage::confirmCancel(SalesQuote quote)
{
    QPointer<SalesQuotesPage> self(this);
    // A quotation with a request under way gets no second question.
    if (m_controller->isBusy(quote.id))
        co_return;
    auto *question =
        new ErpConfirmDialog(QStringLiteral("作废报价单"), cancelQuestion(quote), QStringLiteral("确认作废"), this);
    question->setObjectName(QStringLiteral("quoteCancelDialog"));
    const bool yes = co_await erpAskAccepted(question);
    // The page may have gone while the question was open, so that is tested before the answer is
    // acted on.
    if (!self || !yes)
        co_return;
    // An empty result means success; otherwise it holds the message to show. The page is checked
    // again, since this wait can outlast it too.
    const std::optional<QString> failure = co_await m_controller->cancel(quote.id);
    if (!self)
        co_return;
    if (!failure)
        ErpToast::snack(this, QStringLiteral("报价单 ") + quote.quoteNo + QStringLiteral(" 已作废"));
    else
        ErpToast::snack(this, *failure, {.color = ErpTheme::current().error});
}

// Takes the quotation by value because the table's row need not survive the wait; it is then moved
// into the entry page.
QCoro::Task<void> SalesQuotesPage::openCreate(std::optional<SalesQuote> quote)
{
    QPointer<SalesQuotesPage> self(this);
    co_await ErpPageRoute::push(this, new QuoteCreatePage(m_api, std::move(quote)));
    // However the entry page closed, the list shows what the server holds now.
    if (self)
        co_await m_controller->refresh();
}
