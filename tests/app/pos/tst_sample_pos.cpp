// The till's held orders and shifts against the sample business, as the till pages run against it when
// photographed.
#include "app/state/pos/pos_ops_controllers.h"
#include "erp_core/api/erp_api_client.h"
#include "fake_server.h"
#include "sample_business.h"

#include <QtTest>

// Both tests share one server and one client, set up once, so what a test changes on the server
// stays changed for the next.
class TestSamplePos : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void heldOrdersAndTheirRelease();
    void runningShiftClosesThenOpensOnce();

private:
    FakeServer m_server;
    std::shared_ptr<SampleBusiness::State> m_business;
    // Declared after the server, so it is destroyed before it.
    std::unique_ptr<ErpApiClient> m_client;
};

void TestSamplePos::initTestCase()
{
    m_business = SampleBusiness::install(m_server);
    m_client = SampleBusiness::signedInClient(m_server);
    QVERIFY(m_client);
}

void TestSamplePos::heldOrdersAndTheirRelease()
{
    // A new controller starts without data, so load() comes first. release() returns an optional
    // error: no value means success.
    PosHoldController holds(*m_client);
    ERP_AWAIT(holds.load());
    QVERIFY(holds.loaded() && !holds.error());
    QCOMPARE(holds.items().size(), 4);
    QCOMPARE(holds.staleCount(), 1);
    QVERIFY(holds.totalAmount() > 0);
    for (const PosHold &h : holds.items()) {
        QVERIFY(!h.items.isEmpty());
        QVERIFY(h.heldMinutes() >= 0);
    }
    // A key holding "/" goes as one path segment and is found.
    QVERIFY(!ERP_AWAIT(holds.release(QStringLiteral("POS-2/07"))));
    // The list is already down to 3 before the next load(), which then confirms that the server
    // dropped the order too.
    QCOMPARE(holds.items().size(), 3);
    QVERIFY(ERP_AWAIT(holds.release(QStringLiteral("POS-2/07"))).has_value()); // gone now
    ERP_AWAIT(holds.load());
    QCOMPARE(holds.items().size(), 3);
}

void TestSamplePos::runningShiftClosesThenOpensOnce()
{
    ShiftController shifts(*m_client);
    ERP_AWAIT(shifts.load());
    QVERIFY(!shifts.error());
    QVERIFY(shifts.status().hasOpenShift && shifts.status().shift);
    QVERIFY(shifts.liveAmount() > 0);
    QCOMPARE(shifts.warehouses().size(), 2);
    const QList<StaffShift> before = shifts.history();
    QCOMPARE(before.size(), 5);
    QStringList differences;
    // Skips the first entry, the running shift, which has no final difference yet.
    for (const StaffShift &s : before.mid(1))
        differences << QString::number(s.cashDifference(), 'f', 2);
    QCOMPARE(differences, (QStringList{"0.00", "12.50", "-3.00", "0.00"}));

    // A copy, because closing changes the controller's status while these figures are still in
    // use.
    const StaffShift running = *shifts.status().shift;
    QVERIFY(!ERP_AWAIT(shifts.closeShift(running.totalCash, running.onlineTakings(), QString())));
    QVERIFY(!shifts.status().hasOpenShift);
    // Still 5: closing turns the running entry into a closed one and adds none.
    QCOMPARE(shifts.history().size(), 5);
    QVERIFY(shifts.history().first().isClosed());
    // Closed with the figures the dialog offers, the shift's money adds up.
    QCOMPARE(shifts.history().first().cashDifference(), 0.0);
    QVERIFY(ERP_AWAIT(shifts.closeShift(0, 0, QString())).has_value()); // nothing open to close

    QVERIFY(!ERP_AWAIT(shifts.openShift(shifts.warehouses().at(0).id, 300, 0, 0)));
    QVERIFY(shifts.status().hasOpenShift);
    QCOMPARE(shifts.status().shift->displayWarehouse(), QStringLiteral("米东总仓"));
    // The shift opened just above blocks a second one, and the caller gets the refusal as text.
    QCOMPARE(ERP_AWAIT(shifts.openShift(1, 0, 0, 0)),
             std::optional<QString>(QStringLiteral("已有进行中的班次，请先交班")));
}

// Controllers need an event loop but no widgets, so no GUI application is created.
QTEST_GUILESS_MAIN(TestSamplePos)
#include "tst_sample_pos.moc"
