/*
 * Runs the batch list page against a fake HTTP server and checks what reaches the screen: rows,
 * band figures, search, the cap notice, and the error and retry paths. A fresh signed-in fixture
 * is made before each test function, with a GET /batches handler that answers from m_rows. A test
 * therefore changes the handler first and calls makePage() after it, and a later registration for
 * the same path takes over from the earlier one. Reading a row from JSON and naming its band are
 * tested on ProductBatchRow alone, without a page. Loading is asynchronous, so page tests wait
 * with the QTRY macros before they read the table or the cards.
 */
#include "app/screens/batch/batch_page.h"
#include "app/screens/page_table.h"
#include "app/state/batch/batch_controller.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_stat_card.h"
#include "session_fixture.h"
#include "toast_probe.h"
#include "widget_finders.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// Test data columns are stored by metatype, so the enum must be declared here before addColumn and
// QFETCH can carry it.
Q_DECLARE_METATYPE(BatchExpiryBand)

class TestBatchPage : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void expiryBands_data();
    void expiryBands();
    void readerFallbacks();
    void loadsOnceWholeAndCountsBands();
    void searchIsLocalAndLeavesTheFigures();
    void capIsSaid_data();
    void capIsSaid();
    void failedFirstLoadOffersRetryAndAFailedReloadKeepsRows();

private:
    BatchPage *makePage();

    std::unique_ptr<SessionFixture> m_f;
    // Read by the handler when a request arrives, not when the handler is registered, so the rows
    // must still be in place at reload time.
    QJsonArray m_rows;
    BatchPage *m_page = nullptr;
};

namespace {
QJsonObject batch(const QString &no, const QJsonValue &days, const QString &name = QStringLiteral("新疆灰枣"))
{
    QJsonObject o{{"batch_no", no}, {"product_name", name}, {"quantity", 10}, {"expiry_date", "2025-01-31"}};
    // Undefined leaves the key out altogether, which is a different input from a key that is
    // present and null.
    if (!days.isUndefined())
        o.insert("days_to_expiry", days);
    return o;
}
} // namespace

void TestBatchPage::init()
{
    m_f = std::make_unique<SessionFixture>();
    // The rows sit on the band edges: 0 and 30 are near, 31 is normal, -1 is expired and the row
    // without days is undated. The figures tested below follow from this: 5 in total, 2 near, 1
    // expired. Changing a row here changes those numbers.
    m_rows = QJsonArray{batch("ab-7", 0), batch("B-2", 30), batch("B-3", 31, "葡萄干"), batch("B-4", -1),
                        batch("B-5", QJsonValue::Undefined, "巴旦木")};
    m_f->server.on("GET", "/batches", [this](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"data", m_rows}, {"total", m_rows.size()}});
    });
    // When this check fails in init(), Qt Test skips the test function instead of running it
    // without a session.
    QVERIFY(m_f->signIn());
}

void TestBatchPage::cleanup()
{
    // The page is never deleted by the tests. The pointer is cleared first so that it cannot
    // outlive the fixture that showed the page.
    m_page = nullptr;
    m_f.reset();
}

BatchPage *TestBatchPage::makePage()
{
    m_page = m_f->show<BatchPage>();
    return m_page;
}

void TestBatchPage::expiryBands_data()
{
    QTest::addColumn<QJsonObject>("json");
    QTest::addColumn<BatchExpiryBand>("band");
    QTest::addColumn<QString>("text");
    QTest::newRow("0 days") << QJsonObject{{"days_to_expiry", 0}} << BatchExpiryBand::near << "还剩 0 天";
    QTest::newRow("30 days") << QJsonObject{{"days_to_expiry", 30}} << BatchExpiryBand::near << "还剩 30 天";
    QTest::newRow("31 days") << QJsonObject{{"days_to_expiry", 31}} << BatchExpiryBand::normal << "正常";
    QTest::newRow("-1") << QJsonObject{{"days_to_expiry", -1}} << BatchExpiryBand::expired << "已过期";
    // A null days_to_expiry counts as missing, so days_left is read in its place and 12 gives the
    // near band.
    QTest::newRow("null, days_left 12") << QJsonObject{{"days_to_expiry", QJsonValue::Null}, {"days_left", 12}}
                                        << BatchExpiryBand::near << "还剩 12 天";
    QTest::newRow("neither") << QJsonObject{} << BatchExpiryBand::undated << "—";
    // Text is present and not null, so there is no fallback: it reads as 0, and 0 days is near,
    // not undated.
    QTest::newRow("text that is no number")
        << QJsonObject{{"days_to_expiry", "soon"}} << BatchExpiryBand::near << "还剩 0 天";
}

void TestBatchPage::expiryBands()
{
    QFETCH(QJsonObject, json);
    QFETCH(BatchExpiryBand, band);
    QFETCH(QString, text);
    const ProductBatchRow r = ProductBatchRow::fromJson(json);
    QCOMPARE(r.band(), band);
    QCOMPARE(batchBandText(r), text);
}

void TestBatchPage::readerFallbacks()
{
    // An empty product_name is treated like a missing one and the name comes from the nested
    // product. The spec and the warehouse name are read from nested objects too, and qty stands in
    // for the absent quantity.
    ProductBatchRow nested =
        ProductBatchRow::fromJson(QJsonObject{{"product_name", ""},
                                              {"product", QJsonObject{{"name", "枸杞"}, {"spec", "250g"}}},
                                              {"warehouse", QJsonObject{{"name", "米东总仓"}}},
                                              {"qty", 3}});
    QCOMPARE(nested.productName, QStringLiteral("枸杞"));
    QCOMPARE(nested.spec, QStringLiteral("250g"));
    QCOMPARE(nested.warehouseName, QStringLiteral("米东总仓"));
    QCOMPARE(nested.quantity, 3.0);
    // A whole quantity is shown without decimals and a fractional one with two: 3 gives "3", 2.5
    // gives "2.50".
    QCOMPARE(BatchPage::columns()[4].cell(nested).text, QStringLiteral("3"));
    nested.quantity = 2.5;
    QCOMPARE(BatchPage::columns()[4].cell(nested).text, QStringLiteral("2.50"));
    // With both keys present quantity wins, so the answer is 4 and not 9.
    QCOMPARE(ProductBatchRow::fromJson(QJsonObject{{"quantity", 4}, {"qty", 9}}).quantity, 4.0);
    // Neither name: the table says "—".
    QCOMPARE(BatchPage::columns()[1].cell(ProductBatchRow::fromJson(QJsonObject{})).text, QStringLiteral("—"));
}

void TestBatchPage::loadsOnceWholeAndCountsBands()
{
    // The 200 ms delay keeps the first load open long enough for the skeleton, the loading flag
    // and the disabled button to be seen. Without it the rows could arrive before those checks.
    m_f->server.on("GET", "/batches", [this](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"data", m_rows}}).delayed(200);
    });
    const PageFactory factory = quarnPageTable().value(QStringLiteral("batch.batches"));
    QVERIFY(factory);
    makePage();
    auto *refresh = erpChild<QPushButton>(m_page, "batchRefresh");
    // Checked before the event loop has run again: the page must start on the skeleton, not on an
    // empty list.
    QCOMPARE(m_page->listBody()->view(), ErpPagedView::skeleton);
    QTRY_VERIFY(m_page->controller()->loading());
    QVERIFY(!refresh->isEnabled());
    m_page->controller()->load(); // ignored while one runs
    QTRY_COMPARE(m_page->listBody()->view(), ErpPagedView::rows);
    QVERIFY(refresh->isEnabled());
    // One request in all proves that the second load() was dropped and not queued.
    QCOMPARE(m_f->server.count("/batches"), 1);
    QCOMPARE(m_f->server.requestsTo("/batches").first().query.value("per_page"), QStringLiteral("200"));
    QCOMPARE(erpChild<ErpStatCard>(m_page, "batchStatTotal")->value(), QStringLiteral("5"));
    QCOMPARE(erpChild<ErpStatCard>(m_page, "batchStatNear")->value(), QStringLiteral("2"));
    QCOMPARE(erpChild<ErpStatCard>(m_page, "batchStatExpired")->value(), QStringLiteral("1"));
    QVERIFY(!erpChild<QLabel>(m_page, "batchCapped")->isVisibleTo(m_page));
    QCOMPARE(m_page->table()->cellAt(0, 7).text, QStringLiteral("还剩 0 天"));
    QCOMPARE(m_page->table()->cellAt(4, 7).kind, ErpCell::Kind::Text); // undated: plain "—"
}

void TestBatchPage::searchIsLocalAndLeavesTheFigures()
{
    makePage();
    QTRY_COMPARE(m_page->listBody()->view(), ErpPagedView::rows);
    // Forgets the first load, so that the count at the end covers only what happens from here on.
    m_f->server.clearLog();
    auto *search = erpChild<QLineEdit>(m_page, "batchSearch");
    // The keyword is trimmed and compared without regard to case: "  AB " finds "ab-7".
    search->setText(QStringLiteral("  AB "));
    QCOMPARE(m_page->table()->rowCount(), 1);
    QCOMPARE(m_page->table()->rows().first().batchNo, QStringLiteral("ab-7"));
    // The cards count the loaded rows, not the filtered ones, so they stay at 5 and 2 while the
    // table shows one row.
    QCOMPARE(erpChild<ErpStatCard>(m_page, "batchStatTotal")->value(), QStringLiteral("5"));
    QCOMPARE(erpChild<ErpStatCard>(m_page, "batchStatNear")->value(), QStringLiteral("2"));
    search->setText(QStringLiteral("不存在"));
    QCOMPARE(m_page->listBody()->view(), ErpPagedView::empty);
    QCOMPARE(m_page->listBody()->emptyState()->title(), QStringLiteral("没有匹配的批次"));
    // The keyword survives a reload.
    erpChild<QPushButton>(m_page, "batchRefresh")->click();
    QTRY_VERIFY(!m_page->controller()->loading());
    QCOMPARE(m_page->listBody()->view(), ErpPagedView::empty);
    // The single request is the reload; neither change of the search text sent one.
    QCOMPARE(m_f->server.count("/batches"), 1);
}

void TestBatchPage::capIsSaid_data()
{
    QTest::addColumn<int>("sent");
    QTest::addColumn<int>("total");
    QTest::addColumn<bool>("capped");
    // Either sign is enough for a cap: a total above the rows shown (250 against 200), or more
    // than 200 rows sent (201, even with a total of 0). Exactly 200 of 200 is complete.
    QTest::newRow("200 of 250") << 200 << 250 << true;
    QTest::newRow("201 sent") << 201 << 0 << true;
    QTest::newRow("200 of 200") << 200 << 200 << false;
    QTest::newRow("no total") << 12 << 0 << false;
}

void TestBatchPage::capIsSaid()
{
    QFETCH(int, sent);
    QFETCH(int, total);
    QFETCH(bool, capped);
    QJsonArray rows;
    // Odd rows are expired (-3) and even rows are normal (60), so half of the shown rows are
    // expired: 100 of 200, 6 of 12. With 201 sent, the row cut off is number 200, an even one, and
    // the count stays at 100.
    for (int i = 0; i < sent; ++i)
        rows.append(batch(QStringLiteral("P-%1").arg(i), i % 2 ? -3 : 60));
    // The total is sent inside "meta" here, while init() puts it beside "data".
    m_f->server.onJson("GET", "/batches", QJsonObject{{"data", rows}, {"meta", QJsonObject{{"total", total}}}});
    makePage();
    QTRY_COMPARE(m_page->listBody()->view(), ErpPagedView::rows);
    QCOMPARE(m_page->table()->rowCount(), qMin(sent, 200));
    auto *note = erpChild<QLabel>(m_page, "batchCapped");
    QCOMPARE(note->isVisibleTo(m_page), capped);
    // The note carries its text even while hidden; only its visibility follows the cap.
    QCOMPARE(note->text(), QStringLiteral("只显示前 200 条"));
    auto *expired = erpChild<ErpStatCard>(m_page, "batchStatExpired");
    QCOMPARE(expired->value(), QString::number(qMin(sent, 200) / 2));
    // When capped, the suffix says that the figure covers the first 200 rows and not the whole
    // stock.
    QCOMPARE(expired->suffix(), capped ? QStringLiteral("前 200 条中") : QString());
}

void TestBatchPage::failedFirstLoadOffersRetryAndAFailedReloadKeepsRows()
{
    // The server's own message must reach the error view unchanged.
    m_f->server.onJson("GET", "/batches", QJsonObject{{"message", "批次服务维护中"}}, 422);
    makePage();
    QTRY_COMPARE(m_page->listBody()->view(), ErpPagedView::error);
    QCOMPARE(erpChild<QLabel>(m_page, "batchErrorText")->text(), QStringLiteral("批次服务维护中"));
    // The working handler has to be in place before the retry is clicked, or the retry would fail
    // as well.
    m_f->server.on("GET", "/batches", [this](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"data", m_rows}});
    });
    erpChild<QPushButton>(m_page, "batchRetry")->click();
    QTRY_COMPARE(m_page->listBody()->view(), ErpPagedView::rows);

    // From here rows are already on screen, so a failure must not replace them with the error
    // view: the five rows stay and the message goes to a toast.
    m_f->server.onJson("GET", "/batches", QJsonObject{{"message", "批次服务维护中"}}, 422);
    erpChild<QPushButton>(m_page, "batchRefresh")->click();
    QTRY_VERIFY(m_page->controller()->error().has_value());
    QCOMPARE(m_page->listBody()->view(), ErpPagedView::rows);
    QCOMPARE(m_page->table()->rowCount(), 5);
    QTRY_COMPARE(ToastProbe::lastText(m_page), QStringLiteral("批次服务维护中"));
}

QTEST_MAIN(TestBatchPage)
#include "tst_batch_page.moc"
