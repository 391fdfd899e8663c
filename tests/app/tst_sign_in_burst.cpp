// The sign-in burst: every page loads at once, the page on screen first.
#include "app/screens/page_table.h"
#include "app/screens/shared/nav_registry.h"
#include "erp_core/api/erp_api_client.h"
#include "shell_fixture.h"

#include <QLabel>

namespace {

struct BurstLog {
    int answered = 0;
    int failed = 0;
    QHash<QString, QString> shownWhenMade; // page key: the lane shown first as the page was made
};

// A list page as far as the server sees it: two list requests as soon as it is created.
class BurstPage : public QWidget
{
public:
    BurstPage(ErpApiClient &api, QString key, BurstLog *log, QWidget *parent)
        : QWidget(parent)
        , m_api(api)
        , m_key(std::move(key))
        , m_log(log)
    {
        m_log->shownWhenMade.insert(m_key, api.shownLane());
        QTimer::singleShot(0, this, [this] { load(); });
    }

private:
    QCoro::Task<void> load()
    {
        QPointer<BurstPage> self(this);
        ErpApiClient *api = &m_api;
        auto list = api->get(QStringLiteral("/burst/%1/list").arg(m_key));
        auto side = api->get(QStringLiteral("/burst/%1/side").arg(m_key));
        const ApiResult a = co_await list;
        const ApiResult b = co_await side;
        if (!self)
            co_return;
        m_log->answered += 2;
        m_log->failed += int(!a.ok()) + int(!b.ok());
    }

    ErpApiClient &m_api;
    QString m_key;
    BurstLog *m_log;
};

} // namespace

class TestSignInBurst : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { replaceQuarnPageTable({}); }
    void shownPageGoesFirst();
};

void TestSignInBurst::shownPageGoesFirst()
{
    BurstLog log;
    QHash<QString, PageFactory> table;
    for (const ErpNavGroup &g : quarnMenuRegistry())
        for (const ErpNavItem &i : g.items) {
            const QString key = i.key;
            table.insert(key, [key, &log](const PageContext &c, QWidget *parent) -> QWidget * {
                return new BurstPage(c.api, key, &log, parent);
            });
        }
    replaceQuarnPageTable(table);

    ShellFixture f;
    f.server.on("GET", "/burst/*", [](const FakeRequest &) { return FakeResponse::json(QJsonObject{}).delayed(40); });
    f.start();
    f.signInThroughUi();
    QTRY_VERIFY_WITH_TIMEOUT(f.shell() && f.shell()->isVisible(), 10000);
    ErpApiClient *api = f.host->api();
    QCOMPARE(api->shownLane(), QStringLiteral("dashboard.home"));
    // The page on screen goes first from the moment it is made, when it asks for its data.
    QCOMPARE(log.shownWhenMade.value(QStringLiteral("dashboard.home")), QStringLiteral("dashboard.home"));

    // Right after the sign-in the user opens the last page of the menu; every page's first load waits.
    const QString opened = f.shell()->menus().last().items.last().key;
    QVERIFY(!f.shell()->builtPageFor(opened));
    f.shell()->select(opened);
    QCOMPARE(api->shownLane(), opened);
    QCOMPARE(log.shownWhenMade.value(opened), opened);
    int pages = 0;
    for (const ErpNavGroup &g : f.shell()->menus())
        pages += int(g.items.size());
    QTRY_COMPARE_WITH_TIMEOUT(log.answered, 2 * pages, 20000);
    QCOMPARE(log.failed, 0);

    QStringList order;
    for (const FakeRequest &r : f.server.requests())
        if (r.path.startsWith(QLatin1String("/burst/")))
            order << r.path.section(QLatin1Char('/'), 2, 2);
    QCOMPARE(order.size(), 2 * pages);
    // Its requests go out as soon as places free up, ahead of the seventy-odd hidden pages made before it.
    const qsizetype firstOpened = order.indexOf(opened);
    const qsizetype lastOpened = order.lastIndexOf(opened);
    QVERIFY2(lastOpened < 2 * ErpApiClient::maxInFlight + 2,
             qPrintable(QStringLiteral("%1 and %2 of %3").arg(firstOpened).arg(lastOpened).arg(order.size())));
    QVERIFY(order.indexOf(QStringLiteral("dashboard.home")) < ErpApiClient::maxInFlight);
}

QTEST_MAIN(TestSignInBurst)
#include "tst_sign_in_burst.moc"
