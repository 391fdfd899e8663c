// The membership pages' lists against the sample business, as they run when photographed, and its writes kept
// across a restart.
#include "app/state/members/membership_controllers.h"
#include "erp_core/api/erp_api_client.h"
#include "fake_server.h"
#include "sample_business.h"

#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

// Qt Test runs the private slots in the order they are declared, and the cases share one server,
// business and client. The case that writes therefore stands last: it moves points, adds a level
// and puts a new server in place.
class TestMembersSample : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void levelsAgreeWithTheCustomerList();
    void pointProductsOverTheCatalogue();
    void severalPagesOfMovementsAndExchanges();
    void writesAreKeptAcrossARestart();

private:
    // Destruction runs from the bottom up: client, business, server, then the directory, so the
    // folder with the state file outlasts the objects started over it.
    QTemporaryDir m_dir;
    std::unique_ptr<FakeServer> m_server;
    std::shared_ptr<SampleBusiness::State> m_business;
    std::unique_ptr<ErpApiClient> m_client;
};

void TestMembersSample::initTestCase()
{
    m_server = std::make_unique<FakeServer>();
    // The directory is new and empty, so this first start finds no earlier writes in state.json.
    m_business = SampleBusiness::install(*m_server, m_dir.filePath("state.json"));
    m_client = SampleBusiness::signedInClient(*m_server);
    // A failure here fails initTestCase(), and Qt Test then runs none of the cases, so they may
    // use the client without checking it.
    QVERIFY(m_client);
}

void TestMembersSample::levelsAgreeWithTheCustomerList()
{
    MemberLevelController levels(*m_client);
    ERP_AWAIT(levels.load());
    // The rate is a percentage of the full price: 95 means the member pays 95 of every 100.
    const QList<std::tuple<qint64, QString, double>> named{
        {1, "普通会员", 98}, {2, "黄金会员", 95}, {3, "钻石会员", 90}};
    for (const auto &[id, name, rate] : named) {
        // Both iterators of the search must come from one list, hence the local copy.
        const QList<MemberLevel> all = levels.levels();
        // A structured binding cannot be captured by name in C++17, so the lambda takes its own
        // copy of id.
        const auto it = std::find_if(all.cbegin(), all.cend(), [id = id](const MemberLevel &l) { return l.id == id; });
        QVERIFY(it != all.cend());
        QCOMPARE(it->name, name);
        QCOMPARE(it->discountRate, rate);
    }
    bool fractional = false, disabled = false;
    for (const MemberLevel &l : levels.levels()) {
        // A rate with a fraction differs from its floor: 87.5 against 87.
        fractional = fractional || l.discountRate != std::floor(l.discountRate);
        disabled = disabled || !l.status;
    }
    QVERIFY(fractional && disabled);
    QCOMPARE(levels.entryLevel()->name, QStringLiteral("普通会员"));
}

void TestMembersSample::pointProductsOverTheCatalogue()
{
    PointProductListController points(*m_client);
    ERP_AWAIT(points.load());
    QVERIFY(points.count() >= 5);
    QVERIFY(points.soldOutCount() >= 2);
    const QList<QJsonObject> catalogue = SampleBusiness::sampleCatalogue();
    bool offShelf = false, noPrice = false;
    for (const PointProduct &p : points.items()) {
        // A sold-out product does not count here: the sample needs one that is off the shelf while
        // it still has stock.
        offShelf = offShelf || (!p.status && !p.soldOut());
        noPrice = noPrice || p.price <= 0;
        const auto it = std::find_if(catalogue.cbegin(), catalogue.cend(),
                                     [&p](const QJsonObject &o) { return o.value("id").toInteger() == p.productId; });
        // Each point product has to refer to a catalogue product by id and carry that product's
        // name.
        QVERIFY(it != catalogue.cend());
        QCOMPARE(p.name, it->value("name").toString());
    }
    QVERIFY(offShelf && noPrice);
    // Changing the status filter reads the list anew, so the rows are looked at once loading has
    // ended.
    points.setStatus(false);
    QTRY_VERIFY(!points.loading());
    for (const PointProduct &p : points.items())
        QVERIFY(!p.status);
}

void TestMembersSample::severalPagesOfMovementsAndExchanges()
{
    PointLogController log(*m_client);
    ERP_AWAIT(log.load(true));
    QCOMPARE(log.count(), 20);
    // At 20 rows a page, a third page means more than 40 movements.
    QVERIFY(log.lastPage() >= 3);
    QVERIFY(log.pointsInCirculation() > 0 && log.membersWithPoints() > 0);
    for (int i = 0; i < log.count(); ++i)
        QVERIFY(SampleBusiness::sampleCustomer(log.at(i).memberId));
    log.setType("exchange");
    QTRY_VERIFY(log.settled());
    QVERIFY(log.count() > 0);
    // An exchange spends points, so its movement is negative.
    for (int i = 0; i < log.count(); ++i)
        QVERIFY(log.at(i).points < 0);

    PointExchangeController exchanges(*m_client);
    ERP_AWAIT(exchanges.load(true));
    QCOMPARE(exchanges.count(), 20);
    QVERIFY(exchanges.lastPage() >= 2);
    QVERIFY(exchanges.total() > 20);
    // load() without true adds the next page. Two pages hold the whole list only while the sample
    // has 21 to 40 exchanges.
    ERP_AWAIT(exchanges.load());
    QCOMPARE(exchanges.count(), exchanges.total());
    QSet<QString> statuses;
    for (int i = 0; i < exchanges.count(); ++i)
        statuses.insert(exchanges.at(i).status);
    QVERIFY(statuses.contains("pending") && statuses.contains("done") && statuses.contains("cancelled"));
}

void TestMembersSample::writesAreKeptAcrossARestart()
{
    PointLogController log(*m_client);
    ERP_AWAIT(log.load(true));
    const qint64 before = log.pointsInCirculation();
    QCOMPARE(ERP_AWAIT(log.adjust(1, 88, "开业回馈")).message, std::nullopt);
    // adjust() has already read the ledger again by the time it returns, so the figure and the
    // newest row can be compared at once.
    QCOMPARE(log.pointsInCirculation(), before + 88);
    QCOMPARE(log.at(0).remark, std::optional<QString>(QStringLiteral("开业回馈")));
    // An unknown member and a deduction beyond the balance are refused.
    QVERIFY(!ERP_AWAIT(log.adjust(4242, 10, QString())).ok());
    QVERIFY(!ERP_AWAIT(log.adjust(1, -100000000, QString())).ok());

    MemberLevelController levels(*m_client);
    ERP_AWAIT(levels.load());
    // Level number 2 is already in use, so the save is refused although the name is new.
    MemberLevelController::LevelInput taken{std::nullopt, "重复", 2, 0, 100, false, true};
    QVERIFY(!ERP_AWAIT(levels.save(taken)).ok());
    MemberLevelController::LevelInput fresh{std::nullopt, "至尊会员", 7, 50000, 87.5, false, true};
    QCOMPARE(ERP_AWAIT(levels.save(fresh)).message, std::nullopt);

    // A second start over the same file makes the writes again.
    m_client.reset();
    m_business.reset();
    m_server = std::make_unique<FakeServer>();
    m_business = SampleBusiness::install(*m_server, m_dir.filePath("state.json"));
    m_client = SampleBusiness::signedInClient(*m_server);
    QVERIFY(m_client);
    PointLogController again(*m_client);
    ERP_AWAIT(again.load(true));
    // Exactly 88 more than at the start: the movement was made again once, neither lost nor
    // doubled.
    QCOMPARE(again.pointsInCirculation(), before + 88);
    QCOMPARE(again.at(0).points, 88);
    MemberLevelController levelsAgain(*m_client);
    ERP_AWAIT(levelsAgain.load());
    QVERIFY(levelsAgain.usedLevels().contains(7));
}

QTEST_GUILESS_MAIN(TestMembersSample)
#include "tst_members_sample.moc"
