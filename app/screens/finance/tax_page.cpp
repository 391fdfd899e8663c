#include "tax_page.h"

#include "app/screens/finance/finance_colors.h"
#include "app/screens/list/list_page_parts.h"
#include "app/state/tax_controller.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <cmath>

namespace {
FinanceBookConfig config()
{
    using namespace finance_colors;
    FinanceBookConfig c;
    c.area = QStringLiteral("tax");
    c.title = QStringLiteral("发票与税额");
    c.subtitle = QStringLiteral("进项抵扣 · 销项开票");
    c.breadcrumbs = {QStringLiteral("首页"), QStringLiteral("财务"), QStringLiteral("发票与税额")};
    c.cards = {
        {QStringLiteral("进项税额（可抵扣）"), QStringLiteral("call_received"), kIncome,
         QStringLiteral("taxStatInput")},
        {QStringLiteral("销项税额（应开票）"), QStringLiteral("call_made"), kBlue, QStringLiteral("taxStatOutput")},
        {QStringLiteral("本期应缴"), QStringLiteral("account_balance"), kExpense, QStringLiteral("taxStatNet")}};
    // The figures are the server's summary of the period, not counted over the invoices read.
    c.cardsCountRows = false;
    c.chips = {{QString(), QStringLiteral("全部")},
               {QStringLiteral("input"), QStringLiteral("进项")},
               {QStringLiteral("output"), QStringLiteral("销项")}};
    c.countUnit = QStringLiteral("张");
    c.emptyIcon = QStringLiteral("receipt");
    c.skeletonRows = 8;
    c.skeletonRowHeight = 40;
    return c;
}

QColor typeColor(const TaxInvoice &t)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    return t.isInput() ? c.successColor : c.infoColor;
}

// The rate without decimals and "%" (13.4 gives "13%"); "—" for none.
QString rateText(double rate)
{
    return rate == 0 ? QStringLiteral("—") : ErpMoney::formatNumber(rate, 0) + QLatin1Char('%');
}
} // namespace

TaxPage::TaxPage(ErpApiClient &api, ErpSession &, QWidget *parent)
    : FinanceBookPage(
          config(), new TaxController(api), [this](const QString &code) { m_controller->setTypeFilter(code); }, [] {},
          parent)
    , m_controller(findChild<TaxController *>())
{
    setObjectName(QStringLiteral("taxPage"));
    addSearch(QStringLiteral("搜发票号 / 往来单位"), 200, [this](const QString &text) { m_controller->search(text); });
    m_table = new ErpDataTable<TaxInvoice>(columns());
    m_table->setObjectName(QStringLiteral("taxTable"));
    // A summary that could not be read is said in full while the page is shown (the cards say it in any case);
    // figures read before stay.
    connect(m_controller, &TaxController::summaryFailed, this, [this](const QString &message) {
        if (isVisible())
            ErpToast::error(this, QStringLiteral("税额汇总未能读取：") + message);
    });
    setTable(m_table, [this] { return m_table->rowCount(); });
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
                     ErpCell cell = ErpCell::mono(ErpMoney::formatNumber(t.taxAmount), typeColor(t), 13);
                     cell.weight = 600;
                     return cell;
                 },
                 right});
    return cols;
}

void TaxPage::rebuild()
{
    using namespace finance_colors;
    const TaxController &c = *m_controller;
    const QList<TaxInvoice> rows = c.filtered();
    m_table->setRows(rows);
    syncFrame(c.typeFilter(), int(rows.size()));
    ErpStatCard *input = card(0);
    ErpStatCard *output = card(1);
    ErpStatCard *net = card(2);
    if (const std::optional<TaxSummary> s = c.summary()) {
        input->setValue(ErpMoney::formatNumber(s->inputTax));
        input->setSuffix(QStringLiteral("%1 张").arg(s->inputCount));
        output->setValue(ErpMoney::formatNumber(s->outputTax));
        output->setSuffix(QStringLiteral("%1 张").arg(s->outputCount));
        const bool payable = s->payable();
        net->setLabel(payable ? QStringLiteral("本期应缴") : QStringLiteral("留抵税额"));
        net->setValue(ErpMoney::formatNumber(std::abs(s->netPayable)));
        net->setSuffix(QStringLiteral("%1 年 %2 月").arg(s->year).arg(s->month));
        net->setAccent(tone(payable ? kExpense : kIncome));
    } else {
        // Never read, or not readable: no figure is a zero. A failure is said in the net's card (its cause in the
        // tip; the toast said it in full).
        for (ErpStatCard *card : {input, output, net}) {
            card->setValue(QStringLiteral("—"));
            card->setSuffix(QString());
        }
        const std::optional<QString> failure = c.summaryError();
        net->setLabel(QStringLiteral("本期应缴"));
        net->setAccent(tone(failure ? kGrey : kExpense));
        net->setSuffix(failure ? QStringLiteral("未能读取") : QString());
    }
    net->setToolTip(c.summary() ? QString() : c.summaryError().value_or(QString()));
    setEmptyTexts(!c.items().isEmpty(), QStringLiteral("没有符合条件的发票"), QStringLiteral("换个类型或关键词试试"),
                  QStringLiteral("还没有发票记录"),
                  QStringLiteral("采购取得进项票、销售开出销项票后，会在这里形成台账"));
}
