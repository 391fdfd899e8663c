/*
 * Drives the tax screen and its controller against a fake server and checks what comes out: parsed
 * records, requests sent, cards, table cells, empty and error states, toasts. The handlers set up
 * by serve() read the member fields when a request arrives, so a test steers an answer by setting
 * fields first and then opening the page, calling load() or clicking refresh. Answers arrive
 * through the event loop, which is why checks wait with the QTRY macros or ERP_AWAIT. The last
 * test leaves this hand-made data aside and compares the sample business's summary with sums over
 * its own invoices.
 */
#include "app/screens/finance/tax_page.h"
#include "app/screens/list/list_page_scaffold.h"
#include "app/state/finance/tax_controller.h"
#include "erp_ui/components/erp_chip.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_theme.h"
#include "fake_paged_resource.h"
#include "sample_business.h"
#include "session_fixture.h"
#include "widget_finders.h"
#include "widget_input.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

// The invoices and the tax summary: both asked at once and shown together, the invoices narrowed by type and by
// a keyword over number, code and partner, the net payable's label and colour, a summary that could not be read
// said in its cards, the rate without decimals and the cap said.
class TestTaxes : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs init() before and cleanup() after each test function, and again for each row of
    // a data-driven one, so a row starts with a new session and the default answers.
    void init();
    void cleanup();

    void recordsAreReadLeniently();
    void bothRequestsLeaveAtOnce();
    void invoicesAndSummaryAreShownTogether();
    void keywordAndTypeNarrowTheInvoices_data();
    void keywordAndTypeNarrowTheInvoices();
    void netPayableLabelAndColour_data();
    void netPayableLabelAndColour();
    void failedSummaryIsSaidNotZero();
    void tableShowsTypesRatesAndTax();
    void capIsSaid();
    void failuresAreSaid();
    void sampleBusinessTaxes();

private:
    void serve();
    // Waits until rows are shown, so it suits tests whose list answers with at least one invoice.
    // Tests of a failing list or of the loading phase call show() themselves.
    TaxPage *makePage(QSize size = QSize(1440, 900));

    std::unique_ptr<SessionFixture> m_f;
    QList<QJsonObject> m_rows;
    QJsonObject m_summary;
    int m_total = -1;
    int m_listStatus = 200;
    // Holds back the list answer, good or failing. The summary has no delay, which lets a test
    // have it arrive first.
    int m_listDelayMs = 0;
    // Wins over the status and the delay: the request then gets no answer at all.
    bool m_listSilent = false;
    int m_summaryStatus = 200;
    QJsonValue m_summaryData; // undefined: m_summary
};

namespace {
// Builds one invoice as JSON. Amount and tax go out as strings with two decimals, the rate in
// whatever form the caller gave it. The tax uses the exact rate: 8420 at 13 gives "1094.60", 9860
// at 13.4 gives "1321.24".
QJsonObject invoice(int id, const QJsonValue &type, const QString &no, const QString &code, const QJsonValue &supplier,
                    const QJsonValue &customer, double amount, const QJsonValue &rate)
{
    QJsonObject o{
        {"id", id},
        {"invoice_no", no},
        {"invoice_code", code},
        {"amount", QString::number(amount, 'f', 2)},
        {"tax_amount",
         QString::number(amount * (rate.isString() ? rate.toString().toDouble() : rate.toDouble()) / 100, 'f', 2)},
        {"tax_rate", rate},
        {"invoice_date", "2026-12-" + QString::number(10 + id)},
        {"supplier", supplier},
        {"customer", customer}};
    // A default QJsonValue() is null, not undefined, so invoice 2 of init() goes out with "type":
    // null. An undefined type would leave the key out.
    if (!type.isUndefined())
        o.insert("type", type);
    return o;
}

QJsonObject named(const QString &name)
{
    return QJsonObject{{"name", name}};
}

// Column positions in the invoice table. The date in column 0 and the amount in column 4 are
// addressed by plain numbers where they are checked.
constexpr int kType = 1;
constexpr int kNo = 2;
constexpr int kPartner = 3;
constexpr int kRate = 5;
constexpr int kTax = 6;
} // namespace

void TestTaxes::init()
{
    m_f = std::make_unique<SessionFixture>(1500);
    // The rows differ in what the tests lean on: 2 has a null type, 3 an empty supplier name
    // beside a customer and a rate sent as text, 4 neither number nor partner and a fractional
    // rate, 5 the type code "refund" and a zero rate. Numbers 28051216 and 28051214 share seven
    // digits, and 2 and 4 share a code. Changing a row shifts the expectations of several tests.
    m_rows = {invoice(1, "input", "40283628", "065002300100", named("天润乳业乌鲁木齐经销部"), QJsonValue(), 8420, 13),
              invoice(2, QJsonValue(), "28051216", "065002300111", QJsonValue(), named("新疆大学第二食堂"), 18600, 13),
              invoice(3, "input", "4042Ab42", "065002300122", named(""), named("若羌红枣合作社"), 12800, "3"),
              invoice(4, "output", "", "065002300111", QJsonValue(), QJsonValue(), 9860, 13.4),
              invoice(5, "refund", "28051214", "ZX-9001", QJsonValue(), named("红山宾馆"), 3480, 0)};
    // These figures do not follow from the rows above: the two input invoices carry 1094.60 +
    // 384.00 = 1478.60 of tax, the summary says 3949.17 over 5 invoices. A card that added up the
    // rows would therefore fail. Net payable does fit the other two: 4926.60 - 3949.17 = 977.43.
    m_summary = QJsonObject{{"year", 2026},     {"month", 12},         {"input_tax", "3949.17"}, {"output_tax", 4926.6},
                            {"input_count", 5}, {"output_count", "5"}, {"net_payable", "977.43"}};
    // One test object serves the whole run, so whatever a test changed has to be put back here or
    // it would leak into the next one.
    m_total = -1;
    m_listStatus = 200;
    m_listDelayMs = 0;
    m_listSilent = false;
    m_summaryStatus = 200;
    m_summaryData = QJsonValue(QJsonValue::Undefined);
    serve();
    QVERIFY(m_f->signIn());
}

void TestTaxes::cleanup()
{
    // The server goes with the fixture, so request counts start from zero in the next test.
    m_f.reset();
}

void TestTaxes::serve()
{
    m_f->server.on("GET", "/taxes", [this](const FakeRequest &r) {
        if (m_listSilent)
            return FakeResponse::silent();
        if (m_listStatus != 200)
            return FakeResponse::json(QJsonObject{{"message", "发票服务繁忙"}}, m_listStatus).delayed(m_listDelayMs);
        return FakeResponse::json(FakePagedResource::firstItems(r, m_rows, m_total)).delayed(m_listDelayMs);
    });
    // Normally wraps m_summary in "data". m_summaryData, once defined, takes the place of that
    // whole value, so a test can send a list or a null there.
    m_f->server.on("GET", "/taxes/summary", [this](const FakeRequest &) {
        if (m_summaryStatus != 200)
            return FakeResponse::json(QJsonObject{{"message", "汇总服务繁忙"}}, m_summaryStatus);
        return FakeResponse::json(
            QJsonObject{{"data", m_summaryData.isUndefined() ? QJsonValue(m_summary) : m_summaryData}});
    });
}

TaxPage *TestTaxes::makePage(QSize size)
{
    TaxPage *page = m_f->show<TaxPage>(size);
    // QTRY_COMPARE leaves the function with a bare return when it fails, which does not compile
    // where a pointer is returned. The lambda takes that return instead; the failure is still
    // recorded and the page is handed back either way.
    [&] { QTRY_COMPARE(page->listBody()->view(), ErpPagedView::rows); }();
    return page;
}

void TestTaxes::recordsAreReadLeniently()
{
    // An empty object still gives a usable invoice, with the missing type read as output.
    const TaxInvoice bare = TaxInvoice::fromJson({});
    QCOMPARE(bare.type, QStringLiteral("output"));
    QCOMPARE(bare.typeLabel(), QStringLiteral("销项"));
    QVERIFY(!bare.isInput());
    // The supplier's name first; the customer's only when that is empty.
    QCOMPARE(TaxInvoice::fromJson(m_rows.at(0)).partnerName, QStringLiteral("天润乳业乌鲁木齐经销部"));
    QCOMPARE(TaxInvoice::fromJson(m_rows.at(2)).partnerName, QStringLiteral("若羌红枣合作社"));
    QCOMPARE(TaxInvoice::fromJson(m_rows.at(2)).taxRate, 3.0);
    QCOMPARE(TaxInvoice::fromJson(m_rows.at(3)).partnerName, QString());
    QVERIFY(TaxInvoice::fromJson(m_rows.at(0)).isInput());
    QCOMPARE(TaxInvoice::fromJson(m_rows.at(4)).typeLabel(), QStringLiteral("销项")); // any code but "input"

    // input_tax, net_payable and output_count come as strings, the other figures as numbers; both
    // forms have to end up as numbers.
    const TaxSummary s = TaxSummary::fromJson(m_summary);
    QCOMPARE(s.year, 2026);
    QCOMPARE(s.month, 12);
    QCOMPARE(s.inputTax, 3949.17);
    QCOMPARE(s.outputCount, 5);
    QCOMPARE(s.netPayable, 977.43);
    QVERIFY(s.payable());
    // The sign alone does not decide: -0.5 is fifty cents of credit and so not payable, while the
    // -0.001 below is less than one cent and still counts as payable.
    QVERIFY(!TaxSummary::fromJson({{"net_payable", -0.5}}).payable());
    QVERIFY(TaxSummary::fromJson({{"net_payable", -0.001}}).payable()); // no whole cent of credit
}

void TestTaxes::bothRequestsLeaveAtOnce()
{
    // The invoices never answer: the summary is asked all the same, without waiting for them.
    m_listSilent = true;
    TaxController c(*m_f->api);
    // Kept rather than awaited. Awaiting here would hold the test until the load was over, and the
    // state halfway through could not be looked at.
    auto loading = c.load();
    QTRY_COMPARE(m_f->server.count("/taxes/summary"), 1);
    QCOMPARE(m_f->server.count("/taxes"), 1);
    QCOMPARE(m_f->server.requestsTo("/taxes").at(0).query.value("per_page"), QStringLiteral("200"));
    // No year or month is sent; the period shown on the page comes from the answer.
    QVERIFY(m_f->server.requestsTo("/taxes/summary").at(0).query.isEmpty());
    // Nothing of the load is applied while half of it is out.
    QVERIFY(c.loading());
    QVERIFY(!c.summary());
    // A second load while one runs asks nothing.
    ERP_AWAIT(c.load());
    QCOMPARE(m_f->server.count("/taxes/summary"), 1);
    // The invoices' retry after the time limit brings them; both are then in.
    m_listSilent = false;
    ERP_AWAIT(std::move(loading));
    QVERIFY(!c.loading());
    QCOMPARE(c.items().size(), 5);
    QVERIFY(c.summary());
    // Only the unanswered half was asked again; the summary that had already arrived is still
    // used, so its count stays at one.
    QCOMPARE(m_f->server.count("/taxes/summary"), 1);
}

void TestTaxes::invoicesAndSummaryAreShownTogether()
{
    // The summary answers at once, the invoices later: no change shows one without the other, and the cards keep
    // their placeholders until both are in.
    m_listDelayMs = 300;
    // makePage() would return after the load had finished. Here the listener must be connected
    // while the invoices are still held back by the 300 ms.
    TaxPage *page = m_f->show<TaxPage>(QSize(1440, 900));
    TaxController *c = page->controller();
    struct Seen {
        qsizetype items;
        bool summary;
        bool loading;
        bool cardLoading;
    };
    // One entry for each changed() signal, taken at the moment it is emitted. Looking at the page
    // after the load would miss a short-lived state in between.
    QList<Seen> seen;
    connect(c, &TaxController::changed, page, [&seen, c, page] {
        seen.append(
            {c->items().size(), c->summary().has_value(), c->loading(), page->parts()->figureCard(2)->isLoading()});
    });
    QTRY_COMPARE(page->listBody()->view(), ErpPagedView::rows);
    QVERIFY(!seen.isEmpty());
    // Valid pairs are no items without a summary, or 5 items with one. A summary beside 0 items
    // would mean that the faster answer had been applied alone.
    for (const Seen &s : seen) {
        QCOMPARE(s.summary, s.items > 0);
        QCOMPARE(s.cardLoading, s.loading);
    }
    QCOMPARE(page->parts()->figureCard(2)->value(), QStringLiteral("977.43"));
    QCOMPARE(page->table()->rowCount(), 5);
}

void TestTaxes::keywordAndTypeNarrowTheInvoices_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QList<qint64>>("ids");
    QTest::newRow("all") << QString() << QString() << QList<qint64>{1, 2, 3, 4, 5};
    // Seven digits common to invoices 2 and 5; the last digit tells them apart.
    QTest::newRow("number") << QString() << "2805121" << QList<qint64>{2, 5};
    // The blanks around the word are cut, then "ab4" is found inside "4042Ab42".
    QTest::newRow("number ignoring case, blanks dropped") << QString() << "  ab4 " << QList<qint64>{3};
    QTest::newRow("code, which the hint does not name") << QString() << "zx-90" << QList<qint64>{5};
    // Invoice 3 has an empty supplier name, so this matches through the customer's name, the same
    // fallback the table shows.
    QTest::newRow("partner") << QString() << "红枣" << QList<qint64>{3};
    QTest::newRow("input") << "input" << QString() << QList<qint64>{1, 3};
    // An invoice without a type is an output one; an unknown code is shown as one but is not of the chip's code.
    QTest::newRow("output") << "output" << QString() << QList<qint64>{2, 4};
    QTest::newRow("output and a shared code") << "output"
                                              << "065002300111" << QList<qint64>{2, 4};
    // Invoice 5 alone has this partner, and its type is "refund", so type and keyword together
    // leave nothing. Both conditions must hold at once.
    QTest::newRow("input and nothing matching") << "input"
                                                << "红山" << QList<qint64>{};
}

void TestTaxes::keywordAndTypeNarrowTheInvoices()
{
    QFETCH(QString, type);
    QFETCH(QString, keyword);
    QFETCH(QList<qint64>, ids);
    TaxPage *page = makePage();
    // Taken after the first load, so that the comparison further down catches a request caused by
    // the chip or by typing.
    const int reads = m_f->server.count("/taxes");
    // The row's empty type stands for no filter, and the chip for that is named "all".
    QTest::mouseClick(erpChild<ErpChip>(page, "taxChip_" + (type.isEmpty() ? QString("all") : type)), Qt::LeftButton);
    QLineEdit *search = erpChild<QLineEdit>(page, "taxSearch");
    QCOMPARE(search, page->parts()->searchEdit());
    QCOMPARE(search->placeholderText(), QStringLiteral("搜发票号 / 往来单位"));
    erpTypeText(search, keyword);
    // No delay: every key narrows at once.
    QCOMPARE(page->controller()->keyword(), keyword.trimmed());
    QList<qint64> shown;
    for (const TaxInvoice &t : page->table()->rows())
        shown.append(t.id);
    QCOMPARE(shown, ids);
    // The label counts the narrowed rows, not the ones loaded.
    QCOMPARE(page->parts()->countLabel()->text(), QStringLiteral("共 %1 张").arg(ids.size()));
    if (ids.isEmpty()) {
        QCOMPARE(page->listBody()->view(), ErpPagedView::empty);
        QCOMPARE(page->listBody()->emptyState()->title(), QStringLiteral("没有符合条件的发票"));
        QCOMPARE(page->listBody()->emptyState()->message(), QStringLiteral("换个类型或关键词试试"));
    }
    QCOMPARE(m_f->server.count("/taxes"), reads); // narrowing never reads
    // Both survive a reload.
    QTest::mouseClick(page->parts()->refreshButton(), Qt::LeftButton);
    QTRY_VERIFY(!page->controller()->loading());
    // The new answer holds all five invoices again, so this count is right only if type and
    // keyword are applied to it as well.
    QCOMPARE(page->table()->rowCount(), ids.size());
}

void TestTaxes::netPayableLabelAndColour_data()
{
    // The column is a QJsonValue so that rows can send the figure as a number or as a string.
    QTest::addColumn<QJsonValue>("net");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QRgb>("accent");
    QTest::newRow("payable") << QJsonValue("977.43") << "本期应缴"
                             << "977.43" << QRgb(0xFFC62828);
    // Zero belongs to the payable side and keeps its red accent.
    QTest::newRow("nothing to pay") << QJsonValue(0) << "本期应缴"
                                    << "0.00" << QRgb(0xFFC62828);
    // The sign moves into the label: -12.5 is shown as "12.50" under "留抵税额", in green, with no
    // minus.
    QTest::newRow("carried forward") << QJsonValue(-12.5) << "留抵税额"
                                     << "12.50" << QRgb(0xFF15803D);
    QTest::newRow("a large credit") << QJsonValue("-12345.6") << "留抵税额"
                                    << "12,345.60" << QRgb(0xFF15803D);
}

void TestTaxes::netPayableLabelAndColour()
{
    QFETCH(QJsonValue, net);
    QFETCH(QString, label);
    QFETCH(QString, value);
    QFETCH(QRgb, accent);
    // Has to come before makePage(), because the handler copies m_summary into its answer when the
    // page asks.
    m_summary.insert("net_payable", net);
    TaxPage *page = makePage();
    QCOMPARE(page->parts()->figureCard(2)->label(), label);
    QCOMPARE(page->parts()->figureCard(2)->value(), value);
    QCOMPARE(page->parts()->figureCard(2)->accent(), QColor::fromRgba(accent));
    QCOMPARE(page->parts()->figureCard(2)->suffix(), QStringLiteral("2026 年 12 月"));
    // The other two cards must stay the same for each net figure, which shows that label and
    // accent change on the third card alone.
    QCOMPARE(page->parts()->figureCard(0)->label(), QStringLiteral("进项税额（可抵扣）"));
    QCOMPARE(page->parts()->figureCard(0)->value(), QStringLiteral("3,949.17"));
    QCOMPARE(page->parts()->figureCard(0)->suffix(), QStringLiteral("5 张"));
    QCOMPARE(page->parts()->figureCard(0)->accent(), QColor::fromRgba(0xFF15803D));
    QCOMPARE(page->parts()->figureCard(1)->label(), QStringLiteral("销项税额（应开票）"));
    QCOMPARE(page->parts()->figureCard(1)->value(), QStringLiteral("4,926.60"));
    QCOMPARE(page->parts()->figureCard(1)->suffix(), QStringLiteral("5 张"));
    QCOMPARE(page->parts()->figureCard(1)->accent(), QColor::fromRgba(0xFF0369A1));
}

void TestTaxes::failedSummaryIsSaidNotZero()
{
    // Never read: the cards say why instead of "本期应缴 0.00"; the invoices show all the same.
    m_summaryStatus = 503;
    TaxPage *page = makePage();
    QCOMPARE(page->table()->rowCount(), 5);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(page->parts()->figureCard(i)->value(), QStringLiteral("—"));
    // The count of invoices is part of the summary too, so without one there is no "0 张" either.
    QCOMPARE(page->parts()->figureCard(0)->suffix(), QString());
    QCOMPARE(page->parts()->figureCard(2)->label(), QStringLiteral("本期应缴"));
    QCOMPARE(page->parts()->figureCard(2)->suffix(), QStringLiteral("未能读取"));
    // The 503 body carries "汇总服务繁忙", yet the user sees the general text for an unavailable
    // service.
    QCOMPARE(page->parts()->figureCard(2)->toolTip(), QStringLiteral("服务暂时不可用，请稍后重试"));
    QTRY_COMPARE(m_f->toasts()->currentText(), QStringLiteral("税额汇总未能读取：服务暂时不可用，请稍后重试"));
    QCOMPARE(page->controller()->summaryError().value_or(QString()), QStringLiteral("服务暂时不可用，请稍后重试"));

    // Read: the figures.
    m_summaryStatus = 200;
    QTest::mouseClick(page->parts()->refreshButton(), Qt::LeftButton);
    QTRY_VERIFY(!page->controller()->loading());
    QCOMPARE(page->parts()->figureCard(2)->value(), QStringLiteral("977.43"));
    QVERIFY(!page->controller()->summaryError());

    // A failed reload keeps the figures of before and says so.
    m_summaryStatus = 503;
    QTest::mouseClick(page->parts()->refreshButton(), Qt::LeftButton);
    QTRY_COMPARE(m_f->toasts()->currentText(), QStringLiteral("税额汇总未能读取：服务暂时不可用，请稍后重试"));
    QTRY_VERIFY(!page->controller()->loading());
    QCOMPARE(page->parts()->figureCard(2)->value(), QStringLiteral("977.43"));
    QCOMPARE(page->parts()->figureCard(2)->suffix(), QStringLiteral("2026 年 12 月"));

    // An answer that holds no summary is no zero either.
    m_summaryStatus = 200;
    m_summaryData = QJsonArray{};
    // A new controller, as the page's own one still keeps the figures read before and would go on
    // showing them.
    TaxController c(*m_f->api);
    ERP_AWAIT(c.load());
    QVERIFY(!c.summary());
    QCOMPARE(c.summaryError().value_or(QString()), QStringLiteral("数据格式错误：应为一条记录，收到的是列表"));
    // Nor are a null "data" and an empty 204: an answer without the summary is never every figure 0.00.
    m_summaryData = QJsonValue(QJsonValue::Null);
    // The same controller loads again: still no summary, and the error text now tells of the
    // missing record instead of the list.
    ERP_AWAIT(c.load());
    QVERIFY(!c.summary());
    QCOMPARE(c.summaryError().value_or(QString()), QStringLiteral("数据格式错误：响应中没有记录"));
    // Relies on a later registration for the same path taking over from the one made in serve().
    m_f->server.on("GET", "/taxes/summary", [](const FakeRequest &) { return FakeResponse::empty(204); });
    {
        TaxPage *fresh = m_f->show<TaxPage>(QSize(1280, 800));
        // loading() is also false while no load has run, so readOnce() is asked for as well;
        // otherwise the wait could end too early.
        QTRY_VERIFY(fresh->controller()->readOnce() && !fresh->controller()->loading());
        QVERIFY(!fresh->controller()->summary());
        for (int i = 0; i < 3; ++i)
            QCOMPARE(fresh->parts()->figureCard(i)->value(), QStringLiteral("—"));
        QCOMPARE(fresh->parts()->figureCard(2)->suffix(), QStringLiteral("未能读取"));
    }
    // A bare summary (no "data") is read as well.
    m_f->server.onJson("GET", "/taxes/summary", QJsonObject{{"year", 2026}, {"month", 11}, {"net_payable", -3}});
    ERP_AWAIT(c.load());
    // The fallback keeps the comparison defined when there is no summary; the test then fails on
    // the month instead of reading an empty optional.
    QCOMPARE(c.summary().value_or(TaxSummary{}).month, 11);
    QVERIFY(!c.summaryError());
}

void TestTaxes::tableShowsTypesRatesAndTax()
{
    TaxPage *page = makePage();
    ErpDataTable<TaxInvoice> *t = page->table();
    const ErpSemanticColors &c = ErpTheme::semantic();
    struct Want {
        int row;
        QString type;
        QColor color;
        QString no;
        QString partner;
        QString rate;
        QString tax;
    };
    // Rows follow the order of m_rows. Type and tax share one colour. A missing number or partner
    // and a zero rate appear as "—", but a zero tax stays "0.00". The tax of row 3 comes from 13.4
    // % of 9860 although its rate reads "13%".
    const QList<Want> wants{
        {0, "进项", c.successColor, "40283628", "天润乳业乌鲁木齐经销部", "13%", "1,094.60"},
        {1, "销项", c.infoColor, "28051216", "新疆大学第二食堂", "13%", "2,418.00"},
        {2, "进项", c.successColor, "4042Ab42", "若羌红枣合作社", "3%", "384.00"},
        {3, "销项", c.infoColor, "—", "—", "13%", "1,321.24"}, // 13.4 % without decimals
        {4, "销项", c.infoColor, "28051214", "红山宾馆", "—", "0.00"},
    };
    for (const Want &w : wants) {
        QCOMPARE(t->cellAt(w.row, kType).text, w.type);
        QCOMPARE(t->cellAt(w.row, kType).color, w.color);
        QCOMPARE(t->cellAt(w.row, kNo).text, w.no);
        QCOMPARE(t->cellAt(w.row, kPartner).text, w.partner);
        QCOMPARE(t->cellAt(w.row, kRate).text, w.rate);
        QCOMPARE(t->cellAt(w.row, kTax).text, w.tax);
        QCOMPARE(t->cellAt(w.row, kTax).color, w.color);
    }
    QCOMPARE(t->cellAt(0, 0).text, QStringLiteral("2026-12-11"));
    QCOMPARE(t->cellAt(0, 4).text, QStringLiteral("8,420.00"));
}

void TestTaxes::capIsSaid()
{
    // 230 invoices are more than the 200 asked for with per_page, so the answer holds the first
    // 200 and the page has to say that it shows a part.
    m_rows.clear();
    for (int i = 1; i <= 230; ++i)
        m_rows.append(
            invoice(i, "input", QString::number(40000000 + i), "065002300100", named("天润乳业"), {}, 100, 13));
    TaxPage *page = makePage();
    QCOMPARE(page->table()->rowCount(), 200);
    QVERIFY(page->parts()->cappedLabel()->isVisible());
    QCOMPARE(page->parts()->cappedLabel()->text(), QStringLiteral("只显示前 200 条"));
    QCOMPARE(page->parts()->countLabel()->text(), QStringLiteral("共 200 张"));
    // The figures are the server's own, not counted over the rows read: their labels say no cap.
    QCOMPARE(page->parts()->figureCard(0)->label(), QStringLiteral("进项税额（可抵扣）"));
    QCOMPARE(page->parts()->figureCard(2)->label(), QStringLiteral("本期应缴"));
    // The handler reads m_rows anew on the next request, so the refresh gets ten rows and the note
    // about the cap must go.
    m_rows = m_rows.mid(0, 10);
    QTest::mouseClick(page->parts()->refreshButton(), Qt::LeftButton);
    QTRY_VERIFY(!page->controller()->loading());
    QVERIFY(!page->parts()->cappedLabel()->isVisible());
}

void TestTaxes::failuresAreSaid()
{
    // Invoices that never read: the error with "重试" in place of the table; the summary that did read shows.
    m_listStatus = 503;
    // makePage() cannot be used, as it waits for rows that do not come here.
    TaxPage *page = m_f->show<TaxPage>(QSize(1440, 900));
    QTRY_COMPARE(page->listBody()->view(), ErpPagedView::error);
    QVERIFY(!page->findChild<QPushButton *>(QStringLiteral("taxAdd")));
    QCOMPARE(page->parts()->figureCard(2)->value(), QStringLiteral("977.43"));
    m_listStatus = 200;
    QTest::mouseClick(erpChild<QPushButton>(page, "taxRetry"), Qt::LeftButton);
    QTRY_COMPARE(page->listBody()->view(), ErpPagedView::rows);
    // One request from the first load and one from the retry: retrying asks for both halves again,
    // even though the summary had been read.
    QCOMPARE(m_f->server.count("/taxes/summary"), 2);
    // A failed reload keeps the rows and says so.
    m_listStatus = 503;
    QTest::mouseClick(page->parts()->refreshButton(), Qt::LeftButton);
    QTRY_COMPARE(m_f->toasts()->currentText(), QStringLiteral("服务暂时不可用，请稍后重试"));
    QCOMPARE(page->table()->rowCount(), 5);
    // An empty book.
    m_listStatus = 200;
    // No invoices and no filter set: the text differs from the one shown when a type or keyword
    // matches nothing.
    m_rows.clear();
    QTest::mouseClick(page->parts()->refreshButton(), Qt::LeftButton);
    QTRY_VERIFY(!page->controller()->loading());
    QCOMPARE(page->listBody()->view(), ErpPagedView::empty);
    QCOMPARE(page->listBody()->emptyState()->title(), QStringLiteral("还没有发票记录"));
    QCOMPARE(page->listBody()->emptyState()->message(),
             QStringLiteral("采购取得进项票、销售开出销项票后，会在这里形成台账"));
}

void TestTaxes::sampleBusinessTaxes()
{
    // Destroyed in reverse order: the controller first, then the client it refers to, and the
    // server last.
    FakeServer server;
    const auto business = SampleBusiness::install(server);
    std::unique_ptr<ErpApiClient> api = SampleBusiness::signedInClient(server);
    QVERIFY(api);
    TaxController c(*api);
    ERP_AWAIT(c.load());
    QVERIFY(c.items().size() >= 10);
    QVERIFY(c.summary());
    const TaxSummary s = *c.summary();
    QCOMPARE(s.year, QDate::currentDate().year());
    QCOMPARE(s.month, QDate::currentDate().month());
    // The summary agrees with the invoices of the month.
    double input = 0, output = 0;
    int inputs = 0, outputs = 0;
    for (const TaxInvoice &t : c.items()) {
        // Dates are text in year-month-day order, so the prefix "yyyy-MM" picks out the current
        // month. Older invoices are in the list but not in the summary.
        if (!t.invoiceDate.startsWith(QDate::currentDate().toString(QStringLiteral("yyyy-MM"))))
            continue;
        QVERIFY(!t.partnerName.isEmpty());
        (t.isInput() ? input : output) += t.taxAmount;
        ++(t.isInput() ? inputs : outputs);
    }
    QCOMPARE(s.inputCount, inputs);
    QCOMPARE(s.outputCount, outputs);
    // Compared in whole cents, because adding up many doubles can leave a tiny remainder. Net
    // payable is output minus input, so a credit would come out negative on both sides.
    QCOMPARE(std::llround(s.inputTax * 100), std::llround(input * 100));
    QCOMPARE(std::llround(s.netPayable * 100), std::llround((output - input) * 100));
    c.setTypeFilter("input");
    QVERIFY(!c.filtered().isEmpty());
}

// The Q_OBJECT class is declared in a .cpp, so the moc output has to be included below it.
QTEST_MAIN(TestTaxes)
#include "tst_taxes.moc"
