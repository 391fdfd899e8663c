// The store page with a long store list: tiles made as they are scrolled to, a switch that only moves marks.
#include "app/screens/dashboard/store_switch_page.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_core/state/credential_store.h"
#include "erp_core/state/erp_session.h"
#include "erp_core/state/preference_store.h"
#include "fake_server.h"

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

class TestStoreSwitchPage : public QObject
{
    Q_OBJECT
private slots:
    void longListIsMadeAsItIsScrolled();
};

void TestStoreSwitchPage::longListIsMadeAsItIsScrolled()
{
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

    QWidget window;
    window.resize(1200, 800);
    auto *page = new StoreSwitchPage(*api, session, &window);
    page->resize(window.size());
    window.show();
    QTRY_VERIFY(page->tileCount() > 0);
    QTest::qWait(50);
    // What fills the view and a little more, not a thousand tiles.
    QCOMPARE(page->tileCount(), qsizetype(StoreSwitchPage::kTileBatch));

    // A switch moves the marks on the tiles that are there; it makes none anew.
    QPointer<QWidget> first = page->findChild<QWidget *>("store_tile_1");
    QPointer<QWidget> second = page->findChild<QWidget *>("store_tile_2");
    QVERIFY(first && second);
    QVERIFY(first->property("current").toBool());
    QTest::mouseClick(second, Qt::LeftButton);
    QTRY_VERIFY(!page->switchingId());
    QVERIFY(first && second);
    QVERIFY(second->property("current").toBool());
    QVERIFY(!first->property("current").toBool());
    QVERIFY(first->property("tappable").toBool());
    QCOMPARE(session.currentStore()->id, 2);

    // Scrolling to the end makes the rest, in the order of the list.
    QScrollBar *bar = page->findChild<QScrollArea *>("store_scroll")->verticalScrollBar();
    for (int i = 0; i < 20 && page->tileCount() < count; ++i) {
        bar->setValue(bar->maximum());
        QTest::qWait(10);
    }
    QCOMPARE(page->tileCount(), qsizetype(count));
    const QList<QWidget *> tiles =
        page->findChild<QWidget *>("store_tiles")->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(tiles.size(), count);
    QCOMPARE(tiles.last()->objectName(), QStringLiteral("store_tile_%1").arg(count));
}

QTEST_MAIN(TestStoreSwitchPage)
#include "tst_store_switch_page.moc"
