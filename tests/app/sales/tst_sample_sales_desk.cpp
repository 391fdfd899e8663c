// The quotations, sales returns and online-shop orders of the sample business, read and written through the
// controllers as their pages do.
#include "app/state/sales/h5_order_list_controller.h"
#include "app/state/orders/quote_draft_controller.h"
#include "app/state/sales/sales_quote_list_controller.h"
#include "app/state/sales/sales_return_list_controller.h"
#include "erp_core/api/erp_api_client.h"
#include "fake_server.h"
#include "sample_business.h"

#include <QtTest>

// Each test starts from a freshly installed sample business, so the totals are exact and a
// quotation saved in one test is not counted in another.
class TestSampleSalesDesk : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void quotationsListSaveAndCancel();
    void returnsAndTheirFigures();
    void onlineOrders();

private:
    std::unique_ptr<FakeServer> m_server;
    std::shared_ptr<SampleBusiness::State> m_business;
    std::unique_ptr<ErpApiClient> m_client;
};

void TestSampleSalesDesk::init()
{
    m_server = std::make_unique<FakeServer>();
    m_business = SampleBusiness::install(*m_server);
    m_client = SampleBusiness::signedInClient(*m_server);
    // QtTest skips the test function when init() fails, so a missing client stops here instead of
    // being dereferenced as null.
    QVERIFY(m_client);
}

void TestSampleSalesDesk::quotationsListSaveAndCancel()
{
    SalesQuoteListController list(*m_client);
    ERP_AWAIT(list.load());
    QVERIFY2(!list.error(), qPrintable(list.error().value_or("")));
    QCOMPARE(list.total(), 8);
    QCOMPARE(list.openCount(), 4);
    // One open quotation is past its date, one has no limit.
    int late = 0;
    // Past due counts only together with the open status, so the date of a converted or cancelled
    // quotation does not matter.
    for (const SalesQuote &q : list.items())
        late += q.status == QuoteStatus::open && q.isPastDue() ? 1 : 0;
    QCOMPARE(late, 1);
    list.setStatus(QuoteStatus::converted);
    QTRY_VERIFY_WITH_TIMEOUT(!list.loading() && list.total() == 2, 3000);

    QuoteDraftController draft(*m_client);
    ERP_AWAIT(draft.loadOptions());
    QVERIFY(draft.customerOptions().size() >= 3);
    // The source is a converted quotation, as the list is filtered, yet the draft must be saved as
    // a new open one with as many lines. The draft does not touch the list, so at(0) is still the
    // source below.
    draft.prefillFrom(list.at(0));
    const QuoteSaveOutcome saved = ERP_AWAIT(draft.submit());
    QVERIFY(saved.saved());
    QVERIFY(saved.quote && saved.quote->status == QuoteStatus::open && saved.quote->canCancel);
    QCOMPARE(saved.quote->items.size(), list.at(0).items.size());

    // nullopt lifts the status filter: the 8 quotations of the start plus the saved one make 9.
    list.setStatus(std::nullopt);
    QTRY_VERIFY_WITH_TIMEOUT(!list.loading() && list.total() == 9, 3000);
    QCOMPARE(list.at(0).id, saved.quote->id);
    // cancel() yields the error text, so an empty result means success.
    QVERIFY(!ERP_AWAIT(list.cancel(saved.quote->id)));
    QCOMPARE(list.at(0).status, QuoteStatus::cancelled);
    // Cancelled once, it is refused the second time.
    QCOMPARE(ERP_AWAIT(list.cancel(saved.quote->id)).value_or(QString()), QStringLiteral("只有报价中的报价单可以作废"));
}

void TestSampleSalesDesk::returnsAndTheirFigures()
{
    SalesReturnListController list(*m_client);
    ERP_AWAIT(list.load());
    QCOMPARE(list.total(), 7);
    QVERIFY(list.statsLoaded());
    QCOMPARE(list.stats().count, 7);
    int full = 0;
    for (const SalesReturnRow &r : list.items())
        full += r.isFullReturn() ? 1 : 0;
    QCOMPARE(full, 3);
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    // Both ends are the same day as ISO text. The figures must follow the range as the rows do,
    // from 7 down to 1.
    list.setRange(today, today);
    QTRY_VERIFY_WITH_TIMEOUT(!list.loading() && list.total() == 1, 3000);
    QCOMPARE(list.stats().count, 1);
}

void TestSampleSalesDesk::onlineOrders()
{
    H5OrderListController list(*m_client);
    ERP_AWAIT(list.load());
    QCOMPARE(list.total(), 9);
    QCOMPARE(list.pendingOnPage(), 2);
    // The filter takes the status word "shipped", while the row shows its Chinese label.
    list.setStatus("shipped");
    QTRY_VERIFY_WITH_TIMEOUT(!list.loading() && list.total() == 1, 3000);
    QCOMPARE(list.at(0).label(), QStringLiteral("已发货"));
}

QTEST_MAIN(TestSampleSalesDesk)
#include "tst_sample_sales_desk.moc"
