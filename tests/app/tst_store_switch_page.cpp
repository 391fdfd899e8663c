// The store page with a long store list: tiles made as they are scrolled to, a switch that only moves marks.
#include "app/screens/dashboard/store_switch_page.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_core/state/credential_store.h"
#include "erp_core/state/erp_session.h"
#include "erp_core/state/preference_store.h"
#include "fake_server.h"
#include "toast_probe.h"

#include <QJsonArray>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

// Both cases sign in against a FakeServer first and build the page over the signed-in session, so
// the login answer decides which stores the page starts with.
class TestStoreSwitchPage : public QObject
{
    Q_OBJECT
private slots:
    void longListIsMadeAsItIsScrolled();
    void refreshReadsTheStoresAgainAndSaysAFailure();
};

void TestStoreSwitchPage::longListIsMadeAsItIsScrolled()
{
    // Ids run from 1 to 1000 in list order, so the last tile's name can be worked out from the
    // count.
    const int count = 1000;
    FakeServer server;
    QTemporaryDir dir;
    auto api = server.makeClient(5000, 20);
    PreferenceStore prefs(dir.filePath("p.ini"));
    CredentialStore creds(QStringLiteral("tarvic_quarn_test_stores"), CredentialStore::Backend::MemoryOnly);
    ErpSession session(*api, prefs, creds);
    QJsonArray stores;
    for (int i = 1; i <= count; ++i)
        stores.append(QJsonObject{{"id", i}, {"name", QStringLiteral("%1 号店").arg(i)}, {"code", "S"}});
    server.onJson(
        "POST", "/login",
        QJsonObject{{"token", "t"}, {"user", QJsonObject{{"id", 1}, {"name", "阿依古丽"}}}, {"stores", stores}});
    QVERIFY(QCoro::waitFor(session.login("demo", QString(), "pw")));

    // Declared after the session and the client, the window is destroyed before them and takes the
    // page, its child, along while both still exist.
    QWidget window;
    window.resize(1200, 800);
    auto *page = new StoreSwitchPage(*api, session, &window);
    page->resize(window.size());
    window.show();
    QTRY_VERIFY(page->tileCount() > 0);
    // The check above passes at the first tile; this pause gives surplus batches time to appear,
    // so that the exact count below would catch them.
    QTest::qWait(50);
    // What fills the view and a little more, not a thousand tiles.
    QCOMPARE(page->tileCount(), qsizetype(StoreSwitchPage::kTileBatch));

    // A switch moves the marks on the tiles that are there; it makes none anew.
    QPointer<QWidget> first = page->findChild<QWidget *>("store_tile_1");
    // QPointer turns null when its widget is deleted, so checking both again after the switch
    // proves that the same two tiles survived it.
    QPointer<QWidget> second = page->findChild<QWidget *>("store_tile_2");
    QVERIFY(first && second);
    QVERIFY(first->property("current").toBool());
    QTest::mouseClick(second, Qt::LeftButton);
    // The switch ends asynchronously; the marks are read only once no store id is pending.
    QTRY_VERIFY(!page->switchingId());
    QVERIFY(first && second);
    QVERIFY(second->property("current").toBool());
    QVERIFY(!first->property("current").toBool());
    QVERIFY(first->property("tappable").toBool());
    QCOMPARE(session.currentStore()->id, 2);

    // Scrolling to the end makes the rest, in the order of the list.
    QScrollBar *bar = page->findChild<QScrollArea *>("store_scroll")->verticalScrollBar();
    // New tiles lengthen the scroll range, so the maximum is read afresh on each pass. The limit
    // of 20 passes ends the loop if the list stops growing, and the count check then fails.
    for (int i = 0; i < 20 && page->tileCount() < count; ++i) {
        bar->setValue(bar->maximum());
        QTest::qWait(10);
    }
    QCOMPARE(page->tileCount(), qsizetype(count));
    // Direct children only, since widgets nested inside a tile would inflate the count. Qt lists
    // children in the order they were added, so the last one should be store_tile_1000.
    const QList<QWidget *> tiles =
        page->findChild<QWidget *>("store_tiles")->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(tiles.size(), count);
    QCOMPARE(tiles.last()->objectName(), QStringLiteral("store_tile_%1").arg(count));
}

void TestStoreSwitchPage::refreshReadsTheStoresAgainAndSaysAFailure()
{
    FakeServer server;
    QTemporaryDir dir;
    auto api = server.makeClient(5000, 20);
    PreferenceStore prefs(dir.filePath("p.ini"));
    CredentialStore creds(QStringLiteral("tarvic_quarn_test_stores"), CredentialStore::Backend::MemoryOnly);
    ErpSession session(*api, prefs, creds);
    const QJsonObject first{{"id", 1}, {"name", "一号店"}};
    const QJsonObject second{{"id", 2}, {"name", "二号店"}};
    // Sign-in knows one store only, so a second tile can come from nowhere but the refresh.
    server.onJson("POST", "/login",
                  QJsonObject{{"token", "t"},
                              {"user", QJsonObject{{"id", 1}, {"name", "阿依古丽"}}},
                              {"stores", QJsonArray{first}}});
    QVERIFY(QCoro::waitFor(session.login("demo", QString(), "pw")));
    QWidget window;
    window.resize(1200, 800);
    new ErpToastHost(&window);
    auto *page = new StoreSwitchPage(*api, session, &window);
    page->resize(window.size());
    window.show();
    QTRY_COMPARE(page->tileCount(), qsizetype(1));
    // A store opened since the sign-in shows after "刷新".
    server.onJson("GET", "/desktop/bootstrap",
                  QJsonObject{{"data", QJsonObject{{"stores", QJsonArray{first, second}}}}});
    auto *refresh = page->findChild<QPushButton *>("storeRefresh");
    QVERIFY(refresh && refresh->isEnabled());
    // Counted after the sign-in and the first display, so that only reads caused by the two clicks
    // below are measured.
    const int reads = server.count("/desktop/bootstrap");
    QTest::mouseClick(refresh, Qt::LeftButton);
    // Checked straight after the click, before any waiting: the button is disabled while its read
    // runs.
    QVERIFY(!refresh->isEnabled());
    QTRY_COMPARE(page->tileCount(), qsizetype(2));
    // A disabled button ignores clicks, so the second click has to wait for this.
    QTRY_VERIFY(refresh->isEnabled());
    // A read that fails keeps the tiles and says why.
    server.onJson("GET", "/desktop/bootstrap", QJsonObject{{"message", "服务繁忙"}}, 400);
    QTest::mouseClick(refresh, Qt::LeftButton);
    QTRY_COMPARE(ToastProbe::lastText(page), QStringLiteral("服务繁忙"));
    QCOMPARE(page->tileCount(), qsizetype(2));
    QVERIFY(refresh->isEnabled());
    // One read for each click: the failed one counts too and is not repeated.
    QCOMPARE(server.count("/desktop/bootstrap"), reads + 2);
}

QTEST_MAIN(TestStoreSwitchPage)
#include "tst_store_switch_page.moc"
