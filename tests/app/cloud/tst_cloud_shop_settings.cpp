/*
 * Checks the shop settings page: what it shows after a read, when its save button is on, and what
 * survives a failed or late answer. The GET and PUT handlers of init() share m_shop, so a saved
 * introduction comes back with the next read. m_getRaw, m_getStatus, m_getGate and m_putStatus
 * change how the handlers answer; whatever is meant for the first read has to be set before
 * make(), which waits for that read to end. sampleShop() uses no page and puts its requests to the
 * SampleBusiness server.
 */
#include "app/models/cloud_market_extra.h"
#include "app/screens/cloud/cloud_shop_settings_page.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_test_await.h"
#include "erp_ui/components/erp_error_card.h"
#include "erp_ui/tokens/erp_theme.h"
#include "fake_server.h"
#include "sample_business.h"
#include "session_fixture.h"
#include "toast_probe.h"
#include "widget_finders.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

class TestCloudShopSettings : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ErpTheme::apply(*qApp, ErpTheme::light()); }
    void init();
    void cleanup() { m_f.reset(); }

    void rating_data();
    void rating();
    void missingKeysReadAsNothing();
    void answerWithoutTheShopIsAFormatError_data();
    void answerWithoutTheShopIsAFormatError();
    void saveFollowsTheEditsAndReadsAgain();
    void failedSaveKeepsTheText();
    void failedLoadOffersRetry();
    void introIsHeldToItsLimit();
    void readAgainKeepsTheShopAndWhatWasTyped();
    void olderReadAnsweredLastIsDropped();
    void sampleShop();

private:
    CloudShopSettingsPage *make();

    std::unique_ptr<SessionFixture> m_f;
    // What the server holds at the moment: changed by an accepted PUT and by the tests, and read
    // anew for each GET.
    QJsonObject m_shop;
    int m_getStatus = 200;
    int m_putStatus = 200;
    QByteArray m_getRaw;           // when not empty: the body of the read, as it stands ("-" for an empty 204)
    FakeGate *m_getGate = nullptr; // when set: holds the next read's answer until it opens
};

void TestCloudShopSettings::init()
{
    m_f = std::make_unique<SessionFixture>();
    QVERIFY(m_f->signIn());
    // order_count and avg_score are strings here while the other figures are numbers; the page is
    // expected to show 1342 and 4.5 all the same.
    m_shop = QJsonObject{{"shop_name", "塔尔维克商贸"}, {"intro", "主营干果"}, {"on_sale_count", 86},
                         {"order_count", "1342"},       {"avg_score", "4.5"},  {"review_count", 12}};
    m_getStatus = 200;
    m_putStatus = 200;
    m_getRaw.clear();
    m_getGate = nullptr;
    m_f->server.on("GET", "/cloud-market/shop", [this](const FakeRequest &) {
        // The first check that applies wins: the gate, then the status, then the raw body.
        // std::exchange takes the gate away as it is used, so one read is held and the next is
        // answered at once. The held answer carries m_shop as it is now, not as it is when the
        // gate opens.
        if (m_getGate)
            return FakeResponse::json(m_shop).heldBy(std::exchange(m_getGate, nullptr));
        if (m_getStatus != 200)
            return FakeResponse::json(QJsonObject{{"message", "服务繁忙"}}, m_getStatus);
        if (m_getRaw == "-")
            return FakeResponse::empty(204);
        if (!m_getRaw.isEmpty())
            return FakeResponse::raw(m_getRaw, "application/json");
        return FakeResponse::json(m_shop);
    });
    // A refused PUT returns before m_shop is touched, so a later read still gives the old
    // introduction.
    m_f->server.on("PUT", "/cloud-market/shop", [this](const FakeRequest &r) {
        if (m_putStatus != 200)
            return FakeResponse::json(QJsonObject{{"message", "简介含有敏感词"}}, m_putStatus);
        // The server keeps its own form of the text.
        m_shop.insert("intro", r.json().value("intro").toString() + QStringLiteral("（已审核）"));
        return FakeResponse::json(QJsonObject{{"message", "ok"}});
    });
}

// Shows the page and waits until the first read has ended, well or badly; the caller has to check
// which face came up.
CloudShopSettingsPage *TestCloudShopSettings::make()
{
    auto *page = m_f->show<CloudShopSettingsPage>(QSize(1280, 800));
    // On a timeout the QTRY macros return without a value, which a function with a return type
    // does not allow, so the wait sits in a lambda. The test is then marked as failed, but the
    // page is still returned.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(page->face() != CloudShopSettingsPage::loadingFace, 5000); }();
    return page;
}

// With a review_count of 0 the score of 4.8 is not shown at all. Otherwise the score has one
// decimal, also when whole: 4.0 and 3 give "4.0（3）".
void TestCloudShopSettings::rating_data()
{
    QTest::addColumn<double>("score");
    QTest::addColumn<int>("reviews");
    QTest::addColumn<QString>("text");
    QTest::newRow("no reviews") << 4.8 << 0 << "暂无";
    QTest::newRow("4.5 of 12") << 4.5 << 12 << "4.5（12）";
    QTest::newRow("a whole score") << 4.0 << 3 << "4.0（3）";
}

void TestCloudShopSettings::rating()
{
    QFETCH(double, score);
    QFETCH(int, reviews);
    QFETCH(QString, text);
    QCOMPARE(CloudShopInfo::fromJson(QJsonObject{{"avg_score", score}, {"review_count", reviews}}).ratingText(), text);
}

// A single known key is enough for the answer to count as a shop; the rest reads as 0 or as empty
// text. An object with no key at all is an error, as the next test shows.
void TestCloudShopSettings::missingKeysReadAsNothing()
{
    m_shop = QJsonObject{{"review_count", 0}};
    auto *page = make();
    QCOMPARE(page->face(), CloudShopSettingsPage::contentFace);
    QCOMPARE(erpChild<QLabel>(page, "cloudShopName")->text(), QString());
    QCOMPARE(erpChild<QLabel>(page, "cloudShopOnSale")->text(), QStringLiteral("0"));
    QCOMPARE(erpChild<QLabel>(page, "cloudShopOrders")->text(), QStringLiteral("0"));
    QCOMPARE(erpChild<QLabel>(page, "cloudShopRating")->text(), QStringLiteral("暂无"));
    QCOMPARE(page->introEdit()->toPlainText(), QString());
}

// The "-" is turned into an empty 204 by the GET handler, the other rows are sent as they stand. A
// shop wrapped in a list is refused too, even though its keys are there.
void TestCloudShopSettings::answerWithoutTheShopIsAFormatError_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("empty 204") << QByteArray("-");
    QTest::newRow("empty object") << QByteArray("{}");
    QTest::newRow("null data") << QByteArray(R"({"data":null})");
    QTest::newRow("a list") << QByteArray(R"([{"shop_name":"x"}])");
    QTest::newRow("data a list") << QByteArray(R"({"data":[]})");
}

void TestCloudShopSettings::answerWithoutTheShopIsAFormatError()
{
    QFETCH(QByteArray, body);
    m_getRaw = body;
    auto *page = make();
    // No 0 goods on sale, no blank introduction, and no save that would write a blank over the real one.
    QCOMPARE(page->face(), CloudShopSettingsPage::errorFace);
    auto *error = erpChild<ErpErrorCard>(page, "cloudShopError");
    QVERIFY2(error->message().startsWith(QStringLiteral("数据格式错误")), qPrintable(error->message()));
    QVERIFY(erpShownIn(error->retryButton(), page));
    QVERIFY(!page->saveButton()->isEnabled());
    // With a shop loaded this text would turn the save button on; without one it has to stay off.
    page->introEdit()->setPlainText(QStringLiteral("新简介"));
    QVERIFY(!page->saveButton()->isEnabled());
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    QCOMPARE(m_f->server.count("/cloud-market/shop", "PUT"), 0);

    // The retry gets a whole shop, and its introduction replaces the text typed over the error
    // face.
    m_getRaw.clear();
    QTest::mouseClick(error->retryButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(page->face(), CloudShopSettingsPage::contentFace, 5000);
    QCOMPARE(page->introEdit()->toPlainText(), QStringLiteral("主营干果"));
}

// Follows one save from the edit to the second read. The PUT handler adds （已审核） to the text, so
// the final content of the edit can only come from that read, not from what was typed.
void TestCloudShopSettings::saveFollowsTheEditsAndReadsAgain()
{
    auto *page = make();
    QCOMPARE(erpChild<QLabel>(page, "cloudShopOrders")->text(), QStringLiteral("1342"));
    QCOMPARE(erpChild<QLabel>(page, "cloudShopRating")->text(), QStringLiteral("4.5（12）"));
    QCOMPARE(page->introEdit()->toPlainText(), QStringLiteral("主营干果"));
    QVERIFY(!page->saveButton()->isEnabled()); // nothing touched since the load
    page->introEdit()->setPlainText(QStringLiteral("  主营干果与乳制品  "));
    QVERIFY(page->saveButton()->isEnabled());
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    // The page reads again after the save was answered, so once this second GET is seen the PUT is
    // on record.
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/cloud-market/shop", "GET"), 2, 5000);
    QCOMPARE(m_f->server.requestsTo("/cloud-market/shop", "PUT").first().json(),
             (QJsonObject{{"intro", "主营干果与乳制品"}}));
    QTRY_COMPARE_WITH_TIMEOUT(page->introEdit()->toPlainText(), QStringLiteral("主营干果与乳制品（已审核）"), 5000);
    QVERIFY(!page->edited());
    QVERIFY(!page->saveButton()->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(ToastProbe::lastText(page), QStringLiteral("店铺信息已保存"), 3000);
}

// Three blanks go out as an empty introduction; it is the server that refuses. No read follows, as
// it is the typed text that has to stay for another try.
void TestCloudShopSettings::failedSaveKeepsTheText()
{
    auto *page = make();
    m_putStatus = 422;
    page->introEdit()->setPlainText(QStringLiteral("   "));
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(ToastProbe::lastText(page), QStringLiteral("简介含有敏感词"), 3000);
    QCOMPARE(m_f->server.requestsTo("/cloud-market/shop", "PUT").first().json(), (QJsonObject{{"intro", ""}}));
    QCOMPARE(page->introEdit()->toPlainText(), QStringLiteral("   "));
    QVERIFY(page->edited() && page->saveButton()->isEnabled());
    QCOMPARE(m_f->server.count("/cloud-market/shop", "GET"), 1);
}

void TestCloudShopSettings::failedLoadOffersRetry()
{
    m_getStatus = 500;
    auto *page = make();
    QCOMPARE(page->face(), CloudShopSettingsPage::errorFace);
    QVERIFY(!page->saveButton()->isEnabled());
    m_getStatus = 200;
    QTest::mouseClick(erpChild<QPushButton>(page, "erpErrorRetry"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(page->face(), CloudShopSettingsPage::contentFace, 5000);
    QCOMPARE(erpChild<QLabel>(page, "cloudShopName")->text(), QStringLiteral("塔尔维克商贸"));
}

void TestCloudShopSettings::readAgainKeepsTheShopAndWhatWasTyped()
{
    auto *page = make();
    auto *refresh = erpChild<QPushButton>(page, "cloudShopRefresh");
    QVERIFY(refresh->isEnabled());
    // Read again: the figures follow the server while the shop stays on screen.
    m_shop.insert("order_count", 1350);
    QTest::mouseClick(refresh, Qt::LeftButton);
    QCOMPARE(page->face(), CloudShopSettingsPage::contentFace);
    // Checked before the event loop runs again, so the button has to go off within the click
    // itself.
    QVERIFY(!refresh->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(erpChild<QLabel>(page, "cloudShopOrders")->text(), QStringLiteral("1350"), 5000);
    QTRY_VERIFY(refresh->isEnabled());
    // An introduction typed and not saved survives a read again; it can still be saved.
    page->introEdit()->setPlainText(QStringLiteral("主营干果与坚果礼盒"));
    m_shop.insert("intro", "服务器上的简介");
    QTest::mouseClick(refresh, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/cloud-market/shop", "GET"), 3, 5000);
    // The server counts a request before the page has its answer. The button coming back on marks
    // the end of the read, and only then does the unchanged text prove anything.
    QTRY_VERIFY(refresh->isEnabled());
    QCOMPARE(page->introEdit()->toPlainText(), QStringLiteral("主营干果与坚果礼盒"));
    QVERIFY(page->edited() && page->saveButton()->isEnabled());
    // A failed read again is said over the shop, which stays.
    m_getStatus = 400;
    QTest::mouseClick(refresh, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(ToastProbe::lastText(page), QStringLiteral("服务繁忙"), 5000);
    QCOMPARE(page->face(), CloudShopSettingsPage::contentFace);
    QCOMPARE(erpChild<QLabel>(page, "cloudShopOrders")->text(), QStringLiteral("1350"));
    QCOMPARE(page->introEdit()->toPlainText(), QStringLiteral("主营干果与坚果礼盒"));
}

void TestCloudShopSettings::olderReadAnsweredLastIsDropped()
{
    auto *page = make();
    // The first read again is answered only after a second one: its older shop never comes on screen.
    FakeGate gate;
    m_getGate = &gate;
    m_shop.insert("order_count", 1350);
    // A QCoro task starts at once and runs to its first wait. It is kept here rather than awaited,
    // since it can't finish before the gate opens.
    QCoro::Task<void> older = page->load();
    // The first request must have taken the gate and the count of 1350 before the second one
    // starts, or the wrong read would be held.
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/cloud-market/shop", "GET"), 2, 5000);
    m_shop.insert("order_count", 1400);
    ERP_AWAIT(page->load());
    QCOMPARE(erpChild<QLabel>(page, "cloudShopOrders")->text(), QStringLiteral("1400"));
    gate.open();
    // Only when the older read has run to its end does the 1400 below show that its 1350 was
    // dropped.
    ERP_AWAIT(std::move(older));
    QCOMPARE(erpChild<QLabel>(page, "cloudShopOrders")->text(), QStringLiteral("1400"));
    QCOMPARE(page->shop()->orderCount, qint64(1400));
    QCOMPARE(page->face(), CloudShopSettingsPage::contentFace);
}

// Of 2100 characters 2000 stay, and the counter shows the length after the cut.
void TestCloudShopSettings::introIsHeldToItsLimit()
{
    auto *page = make();
    page->introEdit()->setPlainText(QString(2100, QLatin1Char('a')));
    QCOMPARE(page->introEdit()->toPlainText().size(), CloudShopSettingsPage::kIntroLimit);
    QCOMPARE(erpChild<QLabel>(page, "cloudShopIntroCount")->text(), QStringLiteral("2000 / 2000"));
}

// The server trims the introduction by itself and refuses 2001 characters, one above the limit
// that the page counts to.
void TestCloudShopSettings::sampleShop()
{
    FakeServer server;
    auto business = SampleBusiness::install(server);
    auto client = SampleBusiness::signedInClient(server);
    const CloudShopInfo before = CloudShopInfo::fromJson(QCoro::waitFor(client->get("/cloud-market/shop")).value());
    QVERIFY(!before.shopName.isEmpty() && before.reviewCount > 0);
    QVERIFY(QCoro::waitFor(client->put("/cloud-market/shop", QJsonObject{{"intro", " 新简介 "}})).ok());
    QCOMPARE(CloudShopInfo::fromJson(QCoro::waitFor(client->get("/cloud-market/shop")).value()).intro,
             QStringLiteral("新简介"));
    QVERIFY(!QCoro::waitFor(client->put("/cloud-market/shop", QJsonObject{{"intro", QString(2001, QLatin1Char('x'))}}))
                 .ok());
}

QTEST_MAIN(TestCloudShopSettings)
#include "tst_cloud_shop_settings.moc"
