/*
 * Lists the invoices under three tax figures and narrows them on the client. The scaffold is
 * configured with functions that read the controller when asked, so no figure is copied at
 * construction. When the controller changes, rebuild() puts the filtered invoices into the table
 * first and then has the scaffold refresh, since the count it shows is the table's row count. The
 * summary has its own error and signal, so it can be missing while invoices are listed.
 */
#include "tax_page.h"

#include "app/screens/finance/finance_colors.h"
#include "app/screens/list/list_page_parts.h"
#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/state/finance/tax_controller.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QPushButton>
#include <QScrollBar>

#include <cmath>

namespace {
// Used for the type badge and for the tax amount, so both cells of an invoice agree. Whatever is
// not input takes the output colour.
QColor typeColor(const TaxInvoice &t)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    return t.isInput() ? c.successColor : c.infoColor;
}

// The rate without decimals and "%" (13.4 gives "13%"); "—" for none.
QString rateText(double rate)
{
    // The rate is already a percentage and is not multiplied: 13 gives "13%". Only exactly 0
    // counts as no rate.
    return rate == 0 ? QStringLiteral("—") : ErpMoney::formatNumber(rate, 0) + QLatin1Char('%');
}
} // namespace

TaxPage::TaxPage(ErpApiClient &api, ErpSession &, QWidget *parent)
    : ErpPage(QStringLiteral("发票与税额"), QStringLiteral("进项抵扣 · 销项开票"), parent)
    , m_controller(new TaxController(api, this))
{
    using namespace finance_colors;
    setObjectName(QStringLiteral("taxPage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("财务"), QStringLiteral("发票与税额")});
    const TaxController *c = m_controller;
    // Starts from a shared configuration; what is not set below stays as bookPageConfig() gives
    // it.
    ListPageConfig config = bookPageConfig(QStringLiteral("tax"));
    // The figures are the server's summary of the period, not counted over the invoices read: never read, or not
    // readable, no figure is a zero. A failure is said in the net's card (its cause in the tip; the toast said it
    // in full).
    config.cappedFigureLabels = false;
    config.figuresLoaded = [c] { return c->summary().has_value(); };
    // The order matters, as rebuild() fetches the net's card by index 2. Each function tests the
    // summary before using it, because reading an empty optional is undefined behaviour.
    config.figures = {
        {.label = QStringLiteral("进项税额（可抵扣）"),
         .icon = QStringLiteral("call_received"),
         .accent = tone(kIncome),
         .name = QStringLiteral("taxStatInput"),
         .value = [c] { return c->summary() ? ErpMoney::formatNumber(c->summary()->inputTax) : QString(); },
         .suffixOf = [c] { return c->summary() ? QStringLiteral("%1 张").arg(c->summary()->inputCount) : QString(); }},
        {.label = QStringLiteral("销项税额（应开票）"),
         .icon = QStringLiteral("call_made"),
         .accent = tone(kBlue),
         .name = QStringLiteral("taxStatOutput"),
         .value = [c] { return c->summary() ? ErpMoney::formatNumber(c->summary()->outputTax) : QString(); },
         .suffixOf = [c] { return c->summary() ? QStringLiteral("%1 张").arg(c->summary()->outputCount) : QString(); }},
        {.label = QStringLiteral("本期应缴"),
         .icon = QStringLiteral("account_balance"),
         .accent = tone(kExpense),
         .name = QStringLiteral("taxStatNet"),
         .value = [c] { return c->summary() ? ErpMoney::formatNumber(std::abs(c->summary()->netPayable)) : QString(); },
         .accentOf =
             [c] {
                 // The card prints the absolute amount, so a net of -500 reads as 500. The
                 // direction is told only by this tone and by the label rebuild() sets, both
                 // decided by payable().
                 if (const std::optional<TaxSummary> s = c->summary())
                     return std::optional<QColor>(tone(s->payable() ? kExpense : kIncome));
                 // Without a summary the card is grey after a failure and keeps the expense tone
                 // as long as no failure is known.
                 return std::optional<QColor>(tone(c->summaryError() ? kGrey : kExpense));
             },
         .suffixOf =
             [c] {
                 if (const std::optional<TaxSummary> s = c->summary())
                     return QStringLiteral("%1 年 %2 月").arg(s->year).arg(s->month);
                 // Reached only when no summary is held, so figures read earlier keep their month
                 // even after a later failure.
                 return c->summaryError() ? QStringLiteral("未能读取") : QString();
             }}};
    config.chips = {{QString(), QStringLiteral("全部")},
                    {QStringLiteral("input"), QStringLiteral("进项")},
                    {QStringLiteral("output"), QStringLiteral("销项")}};
    config.chipChosen = [this](const QString &code) { m_controller->setTypeFilter(code); };
    config.chipOf = [c] { return c->typeFilter(); };
    config.countUnit = QStringLiteral("张");
    // The table does not exist yet, so the function captures the page and reads m_table when
    // called. It must not be called before m_table is set below.
    config.countOf = [this] { return m_table->rowCount(); };
    // The book is narrowed on the client: every edit, Enter and the clear hand the text on at once, no request.
    config.searchHint = QStringLiteral("搜发票号 / 往来单位");
    config.searchWidth = 200;
    config.searchAfterChips = true;
    config.typed = [this](const QString &text) { m_controller->search(text); };
    config.entered = config.typed;
    const QString icon = QStringLiteral("receipt");
    config.empty = {icon, QStringLiteral("还没有发票记录"),
                    QStringLiteral("采购取得进项票、销售开出销项票后，会在这里形成台账")};
    config.emptyFiltered = {icon, QStringLiteral("没有符合条件的发票"), QStringLiteral("换个类型或关键词试试")};
    // The configuration is moved into the scaffold and must not be read after this.
    m_parts = new ListPageScaffold(this, m_controller, std::move(config));
    setActions({m_parts->refreshButton()});

    m_table = new ErpDataTable<TaxInvoice>(columns());
    m_table->setObjectName(QStringLiteral("taxTable"));
    // A summary that could not be read is said in full while the page is shown (the cards say it in any case);
    // figures read before stay.
    connect(m_controller, &TaxController::summaryFailed, this, [this](const QString &message) {
        if (isVisible())
            ErpToast::error(this, QStringLiteral("税额汇总未能读取：") + message);
    });
    m_body = new ErpPagedListBody(
        m_table, m_table->verticalScrollBar(),
        {.area = QStringLiteral("tax"), .hasFooter = false, .skeletonRows = 8, .skeletonRowHeight = 40});
    setBody(m_parts->column(m_body));
    // Bound last, because rebuild() uses the table, the scaffold and its cards and may be called
    // from here on.
    bindWholeList(
        this, m_body, m_controller, [this] { return m_table->rowCount(); }, [this] { rebuild(); });
}

QList<ErpColumn<TaxInvoice>> TaxPage::columns()
{
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    QList<ErpColumn<TaxInvoice>> cols;
    cols.append({QStringLiteral("开票日期"), 110,
                 [](const TaxInvoice &t) { return ErpCell::mono(t.invoiceDate, ErpTheme::semantic().textFaint); },
                 left});
    cols.append({QStringLiteral("类型"), 70,
                 [](const TaxInvoice &t) { return ErpCell::badge(t.typeLabel(), typeColor(t)); }, Qt::AlignCenter});
    cols.append({QStringLiteral("发票号"), 170,
                 [](const TaxInvoice &t) { return ErpCell::mono(erpOrDash(t.invoiceNo)); }, left});
    cols.append({QStringLiteral("往来单位"), 180,
                 [](const TaxInvoice &t) { return ErpCell::plain(erpOrDash(t.partnerName)); }, left, true});
    cols.append({QStringLiteral("金额"), 120,
                 [](const TaxInvoice &t) { return ErpCell::mono(ErpMoney::formatNumber(t.amount), {}, 13); }, right});
    cols.append({QStringLiteral("税率"), 70,
                 [](const TaxInvoice &t) { return ErpCell::mono(rateText(t.taxRate), ErpTheme::semantic().textFaint); },
                 right});
    cols.append({QStringLiteral("税额"), 110,
                 [](const TaxInvoice &t) {
                     // Takes the badge's colour and a heavier weight, which sets the tax apart
                     // from the plain amount two columns before.
                     ErpCell cell = ErpCell::mono(ErpMoney::formatNumber(t.taxAmount), typeColor(t), 13);
                     cell.weight = 600;
                     return cell;
                 },
                 right});
    return cols;
}

void TaxPage::rebuild()
{
    const TaxController &c = *m_controller;
    // Goes before the scaffold's rebuild, whose count asks the table: in the other order a book
    // narrowed from 40 invoices to 7 would still say 40.
    m_table->setRows(c.filtered());
    m_parts->rebuild();
    ErpStatCard *net = m_parts->figureCard(2);
    const std::optional<TaxSummary> s = c.summary();
    // Set after the scaffold's own pass so that this label has the last word. Without a summary it
    // falls back to the payable wording the card was configured with.
    net->setLabel(!s || s->payable() ? QStringLiteral("本期应缴") : QStringLiteral("留抵税额"));
    // The tip holds the cause only while there is no summary; an empty text removes it once one
    // arrives. Before the first answer there may be neither summary nor error, hence value_or().
    net->setToolTip(s ? QString() : c.summaryError().value_or(QString()));
}
