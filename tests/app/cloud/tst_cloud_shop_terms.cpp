/*
 * Covers the terms a shop trades on in the cloud market, freight templates and coupons, on the
 * seller's pages and on the buyer's coupon page. init() fills the row lists from which the
 * handlers answer, and the status, delay and m_storeThenFail members decide how a request ends.
 * make() shows a page and keeps it in m_page, which openFreightForm() and openCouponForm() use, so
 * it has to run before them. The tests then compare bodies, counts of reads and what is on screen.
 * A few check only models, layouts or a form, and sampleShopTerms() puts its requests to the
 * SampleBusiness server without a page.
 */
#include "app/models/cloud_market_extra.h"
#include "app/screens/cloud/cloud_coupon_form_dialog.h"
#include "app/screens/cloud/cloud_coupons_page.h"
#include "app/screens/cloud/cloud_freight_page.h"
#include "cloud_test_support.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/tokens/erp_theme.h"
#include "fake_server.h"
#include "sample_business.h"
#include "session_fixture.h"
#include "toast_probe.h"
#include "widget_finders.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {
// An active template by weight: 10 for the first kg, 5 for each further one. It has no fixed_fee,
// free_amount or ship_provinces, so a test that needs them passes them in extra.
QJsonObject freightRow(int id, const QJsonObject &extra = {})
{
    QJsonObject o{{"id", id},
                  {"name", QStringLiteral("模板%1").arg(id)},
                  {"charge_type", "weight"},
                  {"charge_type_label", "按重量"},
                  {"first_weight", 1},
                  {"first_fee", 10},
                  {"extra_weight", 1},
                  {"extra_fee", 5},
                  {"is_active", true}};
    // insert() overwrites a key that is already there, which is how extra replaces a default.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// An active coupon of 10 off from 100. The offers in init() are not built with it, since they
// carry coupon_id and received in place of id and status.
QJsonObject couponRow(int id, const QJsonObject &extra = {})
{
    QJsonObject o{{"id", id},           {"name", QStringLiteral("优惠券%1").arg(id)},
                  {"type", "amount"},   {"type_label", "满减券"},
                  {"value", 10},        {"min_amount", 100},
                  {"status", "active"}, {"status_label", "进行中"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// Wraps rows as the whole list: last_page 1 says that no further page exists.
QJsonObject itemsAnswer(const QList<QJsonObject> &rows)
{
    QJsonArray items;
    for (const QJsonObject &o : rows)
        items.append(o);
    return QJsonObject{{"items", items}, {"last_page", 1}};
}

// make() takes a page type and nothing about the side, so false, the buyer's side, is fixed here.
// This page reads two lists, the buyer's own coupons and the offers.
struct BuyerCoupons : CloudCouponsPage {
    BuyerCoupons(ErpApiClient &a, ErpSession &s, QWidget *p)
        : CloudCouponsPage(false, a, s, p)
    {
    }
};
// The seller's side of the same page: one list, the shop's coupons, with status chips and a create
// button.
struct SellerCoupons : CloudCouponsPage {
    SellerCoupons(ErpApiClient &a, ErpSession &s, QWidget *p)
        : CloudCouponsPage(true, a, s, p)
    {
    }
};

// Replaces the whole text of the edit. A failed QVERIFY leaves only this helper: the test is
// marked as failed, but the caller runs on.
void setText(QWidget *scope, const QString &name, const QString &text)
{
    auto *edit = erpChild<QLineEdit>(scope, name);
    QVERIFY(edit);
    edit->setText(text);
}

// Looks for the nearest ErpField above the edit and returns its error, empty for none. The marker
// at the end keeps an edit that is in no field from counting as one without an error.
QString fieldError(QWidget *scope, const QString &editName)
{
    auto *edit = erpChild<QLineEdit>(scope, editName);
    for (QWidget *w = edit; w; w = w->parentWidget())
        if (auto *f = qobject_cast<ErpField *>(w))
            return f->error().value_or(QString());
    return QStringLiteral("<no field>");
}

// Same climb as in fieldError(). Here an empty string can stand for "no field", since each label
// the tests expect has text.
QString fieldLabel(QWidget *scope, const QString &editName)
{
    auto *edit = erpChild<QLineEdit>(scope, editName);
    for (QWidget *w = edit; w; w = w->parentWidget())
        if (auto *f = qobject_cast<ErpField *>(w))
            return f->label();
    return QString();
}
} // namespace

class TestCloudShopTerms : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ErpTheme::apply(*qApp, ErpTheme::light()); }
    void init();
    void cleanup();

    void freightRule_data();
    void freightRule();
    void provincesAndTheCardsLines();
    void couponFaces_data();
    void couponFaces();
    void couponWithOddDatesStillReads();

    void freightCreateWithOnlyAName();
    void freightFixedSendsTheHiddenAmountsAndChecksOnlyTheShown();
    void freightRefusalKeepsTheFormOpen();
    void freightEditKeepsAnUnofferedChargeType();
    void freightDeleteAsksFirst();

    void buyerNeverSendsAStatusAndHidesAnEmptySection();
    void buyerWithoutCouponsSeesTheOffersAndReceives();
    void receiveIsOneRequestUntilTheOffersAreReadAgain();
    void oneRefreshAndNamedCreateActions();
    void receiveStoredWithoutAClearAnswerIsNotOfferedAgain();
    void switchStoredWithoutAClearAnswerIsReadAgain();
    void failedOffersLoadIsSaidWithRetry();

    void sellerChipsSendTheirStatus();
    void switchActsOnceUntilTheReload();
    void couponFormDefaultsAndEndOfDay();
    void couponFormChecks_data();
    void couponFormChecks();
    void couponRefusalKeepsTheFormOpen();

    void sampleShopTerms();

private:
    template <typename P> P *make(int expected);
    // A row of -1 opens the empty form for a new template; from 0 on it is the card whose template
    // is edited.
    FreightFormDialog *openFreightForm(int row = -1);
    CouponFormDialog *openCouponForm();

    std::unique_ptr<SessionFixture> m_f;
    QList<QJsonObject> m_freight;
    // The buyer's own coupons. Receiving an offer does not add to this list, it only marks the
    // offer in m_offers.
    QList<QJsonObject> m_mine;
    QList<QJsonObject> m_offers;
    QList<QJsonObject> m_shop;
    // Governs every write of the page under test; a value other than 200 goes out with the refusal
    // 名称已存在.
    int m_writeStatus = 200;
    // The server stores the write and then fails its answer (500).
    bool m_storeThenFail = false;
    int m_writeDelay = 0;
    // The offers have a status and a delay apart from those of the writes, so a test can fail or
    // slow down this one read while the rest answers normally.
    int m_offersStatus = 200;
    int m_offersDelay = 0;
    // The page last shown by make(), not owned here; cleanup() clears it before the fixture goes.
    CloudListScaffoldBase *m_page = nullptr;
};

void TestCloudShopTerms::init()
{
    m_f = std::make_unique<SessionFixture>();
    QVERIFY(m_f->signIn());
    m_freight = {freightRow(1), freightRow(2, {{"charge_type", "fixed"}, {"fixed_fee", 6}, {"is_active", false}})};
    m_mine = {couponRow(11, {{"status", "unused"}, {"status_label", "未使用"}})};
    // Offer 71 can still be received, offer 72 is already taken, so the page has one card with a
    // button and one without.
    m_offers = {
        QJsonObject{
            {"coupon_id", 71}, {"name", "满 300 减 20"}, {"type", "amount"}, {"value", 20}, {"received", false}},
        QJsonObject{{"coupon_id", 72}, {"name", "8.5 折"}, {"type", "discount"}, {"value", 8.5}, {"received", true}}};
    m_shop = {couponRow(21), couponRow(22, {{"status", "inactive"}, {"status_label", "已停用"}})};
    m_writeStatus = 200;
    m_storeThenFail = false;
    m_writeDelay = 0;
    m_offersStatus = 200;
    m_offersDelay = 0;
    FakeServer &s = m_f->server;
    // The handlers below capture this lambda by value: it is a local of init() and gone when they
    // run. Its copies reach the current members through this.
    const auto write = [this](const QString &message) {
        // Comes before the check of m_writeStatus, so a stored write that fails its answer is a
        // 500 whatever that status says.
        if (m_storeThenFail)
            return FakeResponse::json(QJsonObject{{"message", "Server Error"}}, 500).delayed(m_writeDelay);
        if (m_writeStatus != 200)
            return FakeResponse::json(QJsonObject{{"message", "名称已存在"}}, m_writeStatus).delayed(m_writeDelay);
        return FakeResponse::json(QJsonObject{{"message", message}}).delayed(m_writeDelay);
    };
    s.on("GET", "/cloud-market/freight-templates",
         [this](const FakeRequest &) { return FakeResponse::json(itemsAnswer(m_freight)); });
    s.on("POST", "/cloud-market/freight-templates", [write](const FakeRequest &) { return write("ok"); });
    s.on("PUT", "/cloud-market/freight-templates/*", [write](const FakeRequest &) { return write("ok"); });
    s.on("DELETE", "/cloud-market/freight-templates/*", [this, write](const FakeRequest &r) {
        // The last part of the path is the id: /cloud-market/freight-templates/2 gives 2. A
        // refused delete leaves the row in place.
        const int id = r.path.section('/', -1).toInt();
        if (m_writeStatus == 200)
            m_freight.removeIf([id](const QJsonObject &o) { return o.value("id").toInt() == id; });
        return write("ok");
    });
    s.on("GET", "/cloud-market/coupons/mine",
         [this](const FakeRequest &) { return FakeResponse::json(itemsAnswer(m_mine)); });
    s.on("GET", "/cloud-market/coupons/available", [this](const FakeRequest &) {
        if (m_offersStatus != 200)
            return FakeResponse::json(QJsonObject{{"message", "服务器繁忙"}}, m_offersStatus).delayed(m_offersDelay);
        return FakeResponse::json(itemsAnswer(m_offers)).delayed(m_offersDelay);
    });
    s.on("POST", "/cloud-market/coupons/receive", [this, write](const FakeRequest &r) {
        const int id = r.json().value("coupon_id").toInt();
        // The offer is marked in both cases where the server has stored the receipt, a plain
        // success and a failed answer after it. A refusal changes nothing.
        if (m_writeStatus == 200 || m_storeThenFail)
            for (QJsonObject &o : m_offers)
                if (o.value("coupon_id").toInt() == id)
                    o.insert("received", true);
        return write("ok");
    });
    s.on("GET", "/cloud-market/shop-coupons",
         [this](const FakeRequest &) { return FakeResponse::json(itemsAnswer(m_shop)); });
    s.on("POST", "/cloud-market/shop-coupons/*", [this, write](const FakeRequest &r) {
        // Only here does a toggle change m_shop. After a plain success the rows stay as they were,
        // so the tests of that path look at the toast and the counts, not at the new status.
        if (m_storeThenFail) // the switch is turned, then the answer fails
            for (QJsonObject &o : m_shop)
                if (r.path.contains("/" + QString::number(o.value("id").toInt()) + "/"))
                    o.insert("status", o.value("status").toString() == "active" ? "inactive" : "active");
        return write("ok");
    });
    s.on("POST", "/cloud-market/shop-coupons", [write](const FakeRequest &) { return write("ok"); });
}

void TestCloudShopTerms::cleanup()
{
    m_page = nullptr;
    m_f.reset();
}

// expected is the number of items the list starts with, 0 for an empty one. The page is returned
// in its own type and kept in m_page as the base.
template <typename P> P *TestCloudShopTerms::make(int expected)
{
    P *page = showWithItems<P>(*m_f, expected);
    m_page = page;
    return page;
}

void TestCloudShopTerms::freightRule_data()
{
    QTest::addColumn<QJsonObject>("row");
    QTest::addColumn<QString>("rule");
    QTest::newRow("weight with a further step")
        << freightRow(1) << QStringLiteral("首kg 1.0 → ¥10.00，续kg 1.0 → ¥5.00");
    // The further step is left out because its fee is 0, although extra_weight is still 1.
    QTest::newRow("qty without a further fee")
        << freightRow(1, {{"charge_type", "qty"}, {"first_weight", 2}, {"first_fee", 8}, {"extra_fee", 0}})
        << QStringLiteral("首件 2.0 → ¥8.00");
    // The fee comes as the string "6" and has to read like the number.
    QTest::newRow("fixed") << freightRow(1, {{"charge_type", "fixed"}, {"fixed_fee", "6"}})
                           << QStringLiteral("固定 ¥6.00");
    // A charge type the client does not know is worded like one by pieces, not by kg.
    QTest::newRow("unknown type counts pieces")
        << freightRow(1, {{"charge_type", "volume"}, {"extra_fee", 0}}) << QStringLiteral("首件 1.0 → ¥10.00");
}

void TestCloudShopTerms::freightRule()
{
    QFETCH(QJsonObject, row);
    QFETCH(QString, rule);
    QCOMPARE(CloudFreightItem::fromJson(row).ruleText(), rule);
}

// Up to six provinces are named in full. A seventh is not named but counted, and the count is the
// total: 7, not the 1 left out.
void TestCloudShopTerms::provincesAndTheCardsLines()
{
    const QStringList seven{"新疆", "甘肃", "青海", "宁夏", "陕西", "西藏", "内蒙古"};
    QCOMPARE(CloudFreightPage::provincesText(seven),
             QStringLiteral("配送区域：新疆、甘肃、青海、宁夏、陕西、西藏 等 7 个"));
    QCOMPARE(CloudFreightPage::provincesText(seven.mid(0, 6)),
             QStringLiteral("配送区域：新疆、甘肃、青海、宁夏、陕西、西藏"));
    // Provinces only from an array; a free line only above 0; an inactive template has its second tag.
    CloudFreightItem plain = CloudFreightItem::fromJson(freightRow(1, {{"ship_provinces", "新疆"}}));
    // A bare string is not taken as a list of one; the list stays empty, and with it the line on
    // the card.
    QVERIFY(plain.shipProvinces.isEmpty());
    const QRect rect(0, 0, 600, 0);
    CloudFreightPage::CardLayout l = CloudFreightPage::layoutOf(plain, rect);
    QVERIFY(!l.free.isValid() && !l.provinces.isValid());
    QCOMPARE(l.tags.size(), 1);
    // The 7 in the array is turned into text instead of being dropped, and the number 0 reads as
    // inactive.
    const CloudFreightItem full = CloudFreightItem::fromJson(
        freightRow(1, {{"free_amount", 199}, {"ship_provinces", QJsonArray{"新疆", 7}}, {"is_active", 0}}));
    QCOMPARE(full.shipProvinces, (QStringList{"新疆", "7"}));
    l = CloudFreightPage::layoutOf(full, rect);
    QVERIFY(l.free.isValid() && l.provinces.isValid());
    QCOMPARE(l.tags.size(), 2);
    // The two extra lines have to add to the height, or they would overlap what is below them.
    QVERIFY(l.height > CloudFreightPage::layoutOf(plain, rect).height);
}

// A discount shows one decimal, 9 as "9.0 折". An amount shows none when whole, ¥10, and two when
// not, ¥5.50. A minimum of 0 reads as no threshold.
void TestCloudShopTerms::couponFaces_data()
{
    QTest::addColumn<QJsonObject>("row");
    QTest::addColumn<QString>("face");
    QTest::addColumn<QString>("threshold");
    QTest::addColumn<QString>("cap");
    QTest::newRow("discount with a cap")
        << couponRow(1, {{"type", "discount"}, {"type_label", "折扣券"}, {"value", 8.5}, {"max_discount", 20}})
        << "8.5 折"
        << "满 100 可用"
        << "最高优惠 ¥20.00";
    // A cap of 0 means no cap, so the line falls back to the type label.
    QTest::newRow("discount without a cap")
        << couponRow(1, {{"type", "discount"}, {"type_label", "折扣券"}, {"value", 9}, {"max_discount", 0}}) << "9.0 折"
        << "满 100 可用"
        << "折扣券";
    // The max_discount of 50 has no effect on an amount coupon: the line shows the type label, not
    // a cap.
    QTest::newRow("whole amount") << couponRow(1, {{"min_amount", 200}, {"max_discount", 50}}) << "¥10"
                                  << "满 200 可用"
                                  << "满减券";
    QTest::newRow("fractional amount, no threshold") << couponRow(1, {{"value", 5.5}, {"min_amount", 0}}) << "¥5.50"
                                                     << "无门槛"
                                                     << "满减券";
}

void TestCloudShopTerms::couponFaces()
{
    QFETCH(QJsonObject, row);
    QFETCH(QString, face);
    QFETCH(QString, threshold);
    QFETCH(QString, cap);
    const CloudCouponItem c = CloudCouponItem::fromJson(row);
    QCOMPARE(c.faceValue(), face);
    QCOMPARE(coupon_ticket::thresholdText(c), threshold);
    QCOMPARE(coupon_ticket::capText(c), cap);
}

// A number or a boolean in a date key leaves that date unset and the rest of the coupon readable.
// Without a date the ticket has no validity line; the end alone is enough to get one, but an empty
// string is not.
void TestCloudShopTerms::couponWithOddDatesStillReads()
{
    const CloudCouponItem c = CloudCouponItem::fromJson(couponRow(1, {{"start_at", 20261201}, {"end_at", true}}));
    QCOMPARE(c.id, 1);
    QVERIFY(!c.startAt && !c.endAt);
    const QRect rect(0, 0, 500, 0);
    QVERIFY(!coupon_ticket::layoutOf(c, rect, QSize(40, 20)).validity.isValid());
    const CloudCouponItem dated = CloudCouponItem::fromJson(couponRow(1, {{"end_at", "2027-01-31 23:59:59"}}));
    QVERIFY(coupon_ticket::layoutOf(dated, rect, QSize(40, 20)).validity.isValid());
    QVERIFY(!coupon_ticket::layoutOf(CloudCouponItem::fromJson(couponRow(1, {{"end_at", ""}})), rect, QSize(40, 20))
                 .validity.isValid());
}

FreightFormDialog *TestCloudShopTerms::openFreightForm(int row)
{
    // The cast is unchecked, so the test must have called make<CloudFreightPage>() before.
    auto *page = static_cast<CloudFreightPage *>(m_page);
    if (row < 0)
        QTest::mouseClick(erpChild<QPushButton>(page, "cloudFreightAdd"), Qt::LeftButton);
    else
        clickCard(page->cards(), row, 0);
    FreightFormDialog *form = nullptr;
    // The wait sits in a lambda because a failing QTRY macro returns without a value. The form is
    // then null, so the caller has to check it.
    [&] { QTRY_VERIFY_WITH_TIMEOUT((form = erpShownDialog<FreightFormDialog>()) != nullptr, 3000); }();
    return form;
}

void TestCloudShopTerms::freightCreateWithOnlyAName()
{
    make<CloudFreightPage>(2);
    // The templates are read without any parameter, unlike the buyer's coupons, which ask for a
    // page and a page size.
    QCOMPARE(m_f->server.requestsTo("/cloud-market/freight-templates").first().query.size(), 0);
    FreightFormDialog *form = openFreightForm();
    QVERIFY(form);
    QCOMPARE(form->titleLabel()->text(), QStringLiteral("新建运费模板"));
    // The first step starts at 1.0 and the fees at 0.0, so a name alone makes a complete template.
    QCOMPARE(erpChild<QLineEdit>(form, "cloudFreightFirstWeight")->text(), QStringLiteral("1.0"));
    QCOMPARE(erpChild<QLineEdit>(form, "cloudFreightFirstFee")->text(), QStringLiteral("0.0"));
    QCOMPARE(fieldLabel(form, "cloudFreightFirstWeight"), QStringLiteral("首重 (kg)"));
    // A blank name is refused under its field, and nothing is sent.
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    QCOMPARE(fieldError(form, "cloudFreightName"), QStringLiteral("请填写模板名称"));
    setText(form, "cloudFreightName", "  华东标准  ");
    setText(form, "cloudFreightFreeAmount", ""); // empty is 0
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<FreightFormDialog>(), 3000);
    const QJsonObject body = m_f->server.requestsTo("/cloud-market/freight-templates", "POST").first().json();
    // Every amount is sent, also the fixed_fee that a template by weight does not use, and the
    // name goes out trimmed.
    QCOMPARE(body, (QJsonObject{{"name", "华东标准"},
                                {"charge_type", "weight"},
                                {"first_weight", 1.0},
                                {"first_fee", 0.0},
                                {"extra_weight", 0.0},
                                {"extra_fee", 0.0},
                                {"fixed_fee", 0.0},
                                {"free_amount", 0.0},
                                {"is_active", true}}));
    QTRY_COMPARE_WITH_TIMEOUT(ToastProbe::lastText(m_page), QStringLiteral("模板已创建"), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/cloud-market/freight-templates", "GET"), 2, 3000);
}

// Walks one form through all three charge types. A switch changes labels and which fields show,
// but keeps what was typed: the 2.5 entered under weight is still sent with the fixed template.
void TestCloudShopTerms::freightFixedSendsTheHiddenAmountsAndChecksOnlyTheShown()
{
    make<CloudFreightPage>(2);
    FreightFormDialog *form = openFreightForm();
    setText(form, "cloudFreightName", "同城");
    setText(form, "cloudFreightFirstFee", "abc"); // will be hidden
    setText(form, "cloudFreightExtraWeight", "2.5");
    form->setChargeType(QStringLiteral("qty"));
    QCOMPARE(fieldLabel(form, "cloudFreightFirstWeight"), QStringLiteral("首件数"));
    QCOMPARE(fieldLabel(form, "cloudFreightExtraWeight"), QStringLiteral("续件数"));
    // Under qty the first fee is still on screen, so its "abc" stops the submit.
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    QCOMPARE(fieldError(form, "cloudFreightFirstFee"), QStringLiteral("请输入数字"));
    // The free amount applies to a fixed template too, so -1 is refused even after the switch.
    setText(form, "cloudFreightFreeAmount", "-1");
    form->setChargeType(QStringLiteral("fixed"));
    setText(form, "cloudFreightFixedFee", "6");
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    QCOMPARE(fieldError(form, "cloudFreightFreeAmount"), QStringLiteral("不能为负数"));
    // Two submits so far, both stopped in the form.
    QCOMPARE(m_f->server.count("/cloud-market/freight-templates", "POST"), 0);
    setText(form, "cloudFreightFreeAmount", "99");
    // The "abc" is still in the hidden first fee, yet it no longer stops the submit; it goes out
    // as 0.
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<FreightFormDialog>(), 3000);
    const QJsonObject body = m_f->server.requestsTo("/cloud-market/freight-templates", "POST").first().json();
    QCOMPARE(body.value("charge_type").toString(), QStringLiteral("fixed"));
    QCOMPARE(body.value("fixed_fee").toDouble(), 6.0);
    QCOMPARE(body.value("first_weight").toDouble(), 1.0);
    QCOMPARE(body.value("first_fee").toDouble(), 0.0); // hidden and unreadable
    QCOMPARE(body.value("extra_weight").toDouble(), 2.5);
    QCOMPARE(body.value("free_amount").toDouble(), 99.0);
}

void TestCloudShopTerms::freightRefusalKeepsTheFormOpen()
{
    make<CloudFreightPage>(2);
    // The delay leaves a stretch in which the form is saving, long enough to try to close it.
    m_writeStatus = 422;
    m_writeDelay = 300;
    FreightFormDialog *form = openFreightForm();
    setText(form, "cloudFreightName", "华东标准");
    setText(form, "cloudFreightFirstFee", "12.5");
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(form->isBusy(), 3000);
    form->reject(); // refused while it saves
    QTRY_COMPARE_WITH_TIMEOUT(form->banner()->text(), QStringLiteral("名称已存在"), 3000);
    QVERIFY(erpShownDialog<FreightFormDialog>() == form);
    QCOMPARE(erpChild<QLineEdit>(form, "cloudFreightName")->text(), QStringLiteral("华东标准"));
    QCOMPARE(erpChild<QLineEdit>(form, "cloudFreightFirstFee")->text(), QStringLiteral("12.5"));
    // No second read and no toast: a refusal is told in the form's banner, and the list behind it
    // has not changed.
    QCOMPARE(m_f->server.count("/cloud-market/freight-templates", "GET"), 1);
    QCOMPARE(ToastProbe::lastText(m_page), QString());
}

// The form does not offer "volume", but an edit must not turn such a template into another type:
// it is labelled by pieces and saved back with the type it came with.
void TestCloudShopTerms::freightEditKeepsAnUnofferedChargeType()
{
    m_freight = {freightRow(5, {{"charge_type", "volume"}, {"first_weight", 12.5}, {"name", "按体积"}})};
    make<CloudFreightPage>(1);
    FreightFormDialog *form = openFreightForm(0);
    QVERIFY(form);
    QCOMPARE(form->titleLabel()->text(), QStringLiteral("编辑运费模板"));
    QCOMPARE(fieldLabel(form, "cloudFreightFirstWeight"), QStringLiteral("首件数"));
    QCOMPARE(erpChild<QLineEdit>(form, "cloudFreightFirstWeight")->text(), QStringLiteral("12.5"));
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<FreightFormDialog>(), 3000);
    // value(0) gives an empty request when none was recorded, so a missing PUT fails in the
    // comparison below instead of stopping the program as first() could.
    const FakeRequest put = m_f->server.requestsTo("/cloud-market/freight-templates/5", "PUT").value(0);
    QCOMPARE(put.json().value("charge_type").toString(), QStringLiteral("volume"));
    QCOMPARE(put.json().value("name").toString(), QStringLiteral("按体积"));
    QTRY_COMPARE_WITH_TIMEOUT(ToastProbe::lastText(m_page), QStringLiteral("模板已更新"), 3000);
}

void TestCloudShopTerms::freightDeleteAsksFirst()
{
    auto *page = make<CloudFreightPage>(2);
    // Row 1 is template 2, and its button 1 deletes.
    QVERIFY(clickCard(page->cards(), 1, 1));
    ErpConfirmDialog *ask = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((ask = erpShownDialog<ErpConfirmDialog>()) != nullptr, 3000);
    // The heading is looked for among all labels of the dialog.
    const QList<QLabel *> texts = ask->findChildren<QLabel *>();
    QVERIFY(
        std::any_of(texts.begin(), texts.end(), [](QLabel *l) { return l->text() == QStringLiteral("删除运费模板"); }));
    QCOMPARE(ask->messageLabel()->text(), QStringLiteral("确定删除「模板2」吗？"));
    // Declining must send nothing; the same question is then asked again and accepted.
    QTest::mouseClick(ask->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<ErpConfirmDialog>(), 3000);
    QCOMPARE(m_f->server.count("/cloud-market/freight-templates/2", "DELETE"), 0);
    QVERIFY(clickCard(page->cards(), 1, 1));
    QTRY_VERIFY_WITH_TIMEOUT((ask = erpShownDialog<ErpConfirmDialog>()) != nullptr, 3000);
    QTest::mouseClick(ask->confirmButton(), Qt::LeftButton);
    // The DELETE handler took template 2 out of m_freight, so one row remains.
    QTRY_COMPARE_WITH_TIMEOUT(page->items().size(), qsizetype(1), 5000);
    QCOMPARE(m_f->server.count("/cloud-market/freight-templates/2", "DELETE"), 1);
    QCOMPARE(ToastProbe::lastText(page), QStringLiteral("模板已删除"));
}

void TestCloudShopTerms::buyerNeverSendsAStatusAndHidesAnEmptySection()
{
    // Has to come before make(), since the page reads its offers when it opens.
    m_offers.clear();
    auto *page = make<BuyerCoupons>(1);
    // The offers are a read of their own, which may still be running when the list is there.
    QTRY_VERIFY_WITH_TIMEOUT(!page->offersLoading(), 3000);
    QVERIFY(!page->chips());
    const FakeRequest r = m_f->server.requestsTo("/cloud-market/coupons/mine").first();
    // The whole query is compared, so a status in it would fail.
    QCOMPARE(r.query, (QMap<QString, QString>{{"page", "1"}, {"per_page", "20"}}));
    // Neither heading with nothing to offer.
    QVERIFY(!erpChild<QWidget>(page, "cloudCouponOffers")->isVisible());
    QCOMPARE(m_f->server.count("/cloud-market/coupons/available"), 1);
}

void TestCloudShopTerms::buyerWithoutCouponsSeesTheOffersAndReceives()
{
    // With offers but no coupons the list shows its empty state, and only the offers keep their
    // heading.
    m_mine.clear();
    auto *page = make<BuyerCoupons>(0);
    QTRY_COMPARE_WITH_TIMEOUT(page->offerCards().size(), qsizetype(2), 3000);
    QTRY_VERIFY_WITH_TIMEOUT(page->listBody()->emptyState()->isVisible(), 3000);
    QVERIFY(erpChild<QLabel>(page, "cloudCouponOffersTitle")->isVisible());
    QVERIFY(!erpChild<QLabel>(page, "cloudCouponMineTitle")->isVisible());
    // An offer already taken has no button; ids come from "coupon_id".
    QCOMPARE(page->offers().at(0).id, 71);
    // The button's name ends in the coupon_id, so the test can ask for the button of one offer.
    QVERIFY(!page->findChild<QPushButton *>("cloudCouponReceive_72"));
    QTest::mouseClick(erpChild<QPushButton>(page, "cloudCouponReceive_71"), Qt::LeftButton);
    // The receipt is followed by a read of both halves, the offers here and the buyer's own
    // coupons below.
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/cloud-market/coupons/available"), 2, 3000);
    QCOMPARE(m_f->server.requestsTo("/cloud-market/coupons/receive").first().json(), (QJsonObject{{"coupon_id", 71}}));
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/cloud-market/coupons/mine"), 2, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(ToastProbe::lastText(page), QStringLiteral("领取成功"), 3000);
    QTRY_VERIFY_WITH_TIMEOUT(!page->isReceiving(71), 3000);
    QVERIFY(!page->findChild<QPushButton *>("cloudCouponReceive_71")); // now taken
}

void TestCloudShopTerms::receiveIsOneRequestUntilTheOffersAreReadAgain()
{
    auto *page = make<BuyerCoupons>(1);
    QTRY_COMPARE_WITH_TIMEOUT(page->offerCards().size(), qsizetype(2), 3000);
    // Two delays open two stretches in which the button must stay off: while the receipt is under
    // way, and between its answer and the new offers. Were it on in the second, the old card could
    // send the receipt again.
    m_writeDelay = 300;
    QPushButton *take = erpChild<QPushButton>(page, "cloudCouponReceive_71");
    QTest::mouseClick(take, Qt::LeftButton);
    QVERIFY(!take->isEnabled());
    QTest::mouseClick(take, Qt::LeftButton); // a second click while it runs
    // Set after the click and read by the handler when the next offers request arrives, so it
    // slows down just the read that follows the receipt.
    m_offersDelay = 300;
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/cloud-market/coupons/available"), 2, 3000);
    // Received, and the offers not yet read again: still off.
    QVERIFY(page->isReceiving(71));
    QTRY_VERIFY_WITH_TIMEOUT(!page->isReceiving(71), 3000);
    QCOMPARE(m_f->server.count("/cloud-market/coupons/receive"), 1);

    // A refusal lets it be tried again.
    m_writeStatus = 422;
    m_writeDelay = 0;
    // The first receipt marked offer 71 as taken; it is put back so that a refresh brings its
    // button again for the refused try.
    m_offers[0].insert("received", false);
    QTest::mouseClick(erpChild<QPushButton>(page, "cloudCouponRefresh"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(page->findChild<QPushButton *>("cloudCouponReceive_71") != nullptr, 3000);
    QTest::mouseClick(erpChild<QPushButton>(page, "cloudCouponReceive_71"), Qt::LeftButton);
    // The refusal's toast follows the one of the first receive.
    QTRY_COMPARE_WITH_TIMEOUT(ToastProbe::lastText(page), QStringLiteral("名称已存在"), 10000);
    QVERIFY(!page->isReceiving(71));
    QVERIFY(erpChild<QPushButton>(page, "cloudCouponReceive_71")->isEnabled());
}

void TestCloudShopTerms::oneRefreshAndNamedCreateActions()
{
    // The buyer's page: one "刷新", which reads both halves of what it shows.
    auto *buyer = make<BuyerCoupons>(1);
    QTRY_COMPARE_WITH_TIMEOUT(buyer->offerCards().size(), qsizetype(2), 3000);
    QCOMPARE(buyer->actions(), (QList<QWidget *>{buyer->refreshButton()}));
    // Counted from here on, so that only what the refresh adds is compared.
    const int mine = m_f->server.count("/cloud-market/coupons/mine");
    const int offers = m_f->server.count("/cloud-market/coupons/available");
    QTest::mouseClick(buyer->refreshButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/cloud-market/coupons/mine"), mine + 1, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/cloud-market/coupons/available"), offers + 1, 3000);

    // The seller's pages: a named, filled create button before "刷新".
    const std::pair<QString, QString> creates[] = {{"cloudShopCouponAdd", "新建优惠券"},
                                                   {"cloudFreightAdd", "新建模板"}};
    // Shows one page after the other on the same fixture. The branches give different page types,
    // so the pointer is to their common base.
    for (const auto &[name, text] : creates) {
        CloudListScaffoldBase *page = nullptr;
        if (name == QLatin1String("cloudFreightAdd"))
            page = make<CloudFreightPage>(2);
        else
            page = make<SellerCoupons>(2);
        auto *add = erpChild<QPushButton>(page, name);
        QCOMPARE(add->text(), text);
        QCOMPARE(erpButtonKind(add), ErpButtonKind::filled);
        QCOMPARE(page->actions(), (QList<QWidget *>{add, page->refreshButton()}));
        QCOMPARE(add->height(), page->refreshButton()->height());
        // Both positions are taken in the page's own coordinates; equal y and equal height put the
        // two buttons on one line.
        QCOMPARE(add->mapTo(page, QPoint(0, 0)).y(), page->refreshButton()->mapTo(page, QPoint(0, 0)).y());
    }
}

void TestCloudShopTerms::receiveStoredWithoutAClearAnswerIsNotOfferedAgain()
{
    // A receive the server stored and answered 500: said as unknown, the offers read again show it taken, and no
    // second press sends it again.
    m_mine.clear();
    auto *page = make<BuyerCoupons>(0);
    QTRY_COMPARE_WITH_TIMEOUT(page->offerCards().size(), qsizetype(2), 3000);
    m_storeThenFail = true;
    QTest::mouseClick(erpChild<QPushButton>(page, "cloudCouponReceive_71"), Qt::LeftButton);
    // Only part of the text is compared. A 500 does not say whether the write was stored, so the
    // toast must claim neither success nor refusal.
    QTRY_VERIFY_WITH_TIMEOUT(ToastProbe::lastText(page).contains("不确定操作是否成功"), 3000);
    // The offer is released only after the offers are read again, so the counts below are final.
    QTRY_VERIFY_WITH_TIMEOUT(!page->isReceiving(71), 3000);
    QCOMPARE(m_f->server.count("/cloud-market/coupons/available"), 2); // read again after it
    QVERIFY(!page->findChild<QPushButton *>("cloudCouponReceive_71")); // taken, as the server holds
    QCOMPARE(m_f->server.count("/cloud-market/coupons/receive"), 1);
}

void TestCloudShopTerms::switchStoredWithoutAClearAnswerIsReadAgain()
{
    // The switch turned on the server and answered 500: the list is read again before the switch is offered, so
    // that a second press does not turn it back unseen.
    auto *page = make<SellerCoupons>(2);
    m_storeThenFail = true;
    // Row 1 is coupon 22, inactive until the handler turns it and answers 500.
    QVERIFY(clickCard(page->cards(), 1, 0));
    QTRY_VERIFY_WITH_TIMEOUT(ToastProbe::lastText(page).contains("不确定操作是否成功"), 3000);
    QTRY_VERIFY_WITH_TIMEOUT(!page->isToggling(22), 3000);
    // One read at the opening and one after the unclear answer; the second brings the status
    // "active" compared next.
    QCOMPARE(m_f->server.count("/cloud-market/shop-coupons", "GET"), 2);
    QCOMPARE(page->items().at(1).status, QStringLiteral("active")); // what the server holds
    QCOMPARE(m_f->server.count("/cloud-market/shop-coupons/22/toggle"), 1);
}

void TestCloudShopTerms::failedOffersLoadIsSaidWithRetry()
{
    auto *page = make<BuyerCoupons>(1);
    QTRY_COMPARE_WITH_TIMEOUT(page->offerCards().size(), qsizetype(2), 3000);
    m_offersStatus = 500;
    QTest::mouseClick(erpChild<QPushButton>(page, "cloudCouponRefresh"), Qt::LeftButton);
    // Taken before the failed answer is in, so the widget has to exist while it is still hidden.
    QWidget *error = erpChild<QWidget>(page, "cloudCouponOffersError");
    QTRY_VERIFY_WITH_TIMEOUT(error->isVisible(), 3000);
    QVERIFY(!error->findChild<QLabel *>()->text().isEmpty());
    // The old card is hidden but still in the list, so asking it for its visibility is valid.
    QVERIFY(!page->offerCards().at(0)->isVisible()); // the old cards are not passed off as current
    m_offersStatus = 200;
    QTest::mouseClick(erpChild<QPushButton>(page, "cloudCouponOffersRetry"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!error->isVisible() && page->offerCards().at(0)->isVisible(), 3000);
}

void TestCloudShopTerms::sellerChipsSendTheirStatus()
{
    auto *page = make<SellerCoupons>(2);
    // Reads the status of the latest request. The marker tells a missing parameter apart from an
    // empty one.
    const auto lastStatus = [this] {
        const FakeRequest r = m_f->server.requestsTo("/cloud-market/shop-coupons").last();
        return r.query.contains("status") ? r.query.value("status") : QStringLiteral("<none>");
    };
    QCOMPARE(lastStatus(), QStringLiteral("<none>"));
    // "all" is a chip of the page and not a status the server knows: choosing it takes the
    // parameter out of the query.
    for (const auto &[chip, sent] : {std::pair{"active", "active"}, {"inactive", "inactive"}, {"all", "<none>"}}) {
        QTest::mouseClick(erpChild<QWidget>(page, QStringLiteral("cloudShopCouponChip_") + chip), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(lastStatus(), QString::fromLatin1(sent), 3000);
    }
}

void TestCloudShopTerms::switchActsOnceUntilTheReload()
{
    auto *page = make<SellerCoupons>(2);
    m_writeDelay = 300;
    QVERIFY(clickCard(page->cards(), 1, 0)); // inactive: switched on
    QVERIFY(page->isToggling(22));
    QVERIFY(!page->cards()->buttonsOf(1).at(0).enabled);
    // clickCard() still reports success for a button that is off, so it is the count of one toggle
    // below that shows the second click had no effect.
    QVERIFY(clickCard(page->cards(), 1, 0));
    QTRY_COMPARE_WITH_TIMEOUT(ToastProbe::lastText(page), QStringLiteral("已启用"), 3000);
    // The coupon stays locked until the list has been read again, so that the next click acts on
    // what the server holds.
    QTRY_VERIFY_WITH_TIMEOUT(!page->isToggling(22), 3000);
    QCOMPARE(m_f->server.count("/cloud-market/shop-coupons/22/toggle"), 1);
    QCOMPARE(m_f->server.count("/cloud-market/shop-coupons", "GET"), 2); // read again after it
    m_writeDelay = 0;
    // Row 0 is active, so this click switches it off.
    QVERIFY(clickCard(page->cards(), 0, 0));
    QTRY_COMPARE_WITH_TIMEOUT(ToastProbe::lastText(page), QStringLiteral("已停用"), 10000); // after the first
}

// Needs a seller's coupon page in m_page, since only that one has the create button. Returns null
// when no form appears in time.
CouponFormDialog *TestCloudShopTerms::openCouponForm()
{
    QTest::mouseClick(erpChild<QPushButton>(m_page, "cloudShopCouponAdd"), Qt::LeftButton);
    CouponFormDialog *form = nullptr;
    [&] { QTRY_VERIFY_WITH_TIMEOUT((form = erpShownDialog<CouponFormDialog>()) != nullptr, 3000); }();
    return form;
}

void TestCloudShopTerms::couponFormDefaultsAndEndOfDay()
{
    make<SellerCoupons>(2);
    CouponFormDialog *form = openCouponForm();
    QVERIFY(form);
    setText(form, "cloudCouponName", " 年货券 ");
    // Each emptied field has its own meaning: no minimum is 0, no total is 0, but no limit per
    // user is 1.
    setText(form, "cloudCouponMin", "");
    setText(form, "cloudCouponTotal", "");
    setText(form, "cloudCouponLimit", "");
    // check() gathers the input without sending it, so the defaults can be compared before the
    // real submit.
    std::optional<CouponFormResult> r = form->check();
    QVERIFY(r);
    // Without an end day the body has no end_at key at all.
    QCOMPARE(r->toJson(), (QJsonObject{{"name", "年货券"},
                                       {"type", "amount"},
                                       {"value", 10.0},
                                       {"min_amount", 0.0},
                                       {"total_qty", 0},
                                       {"per_user_limit", 1}}));
    QCOMPARE(form->endButton()->text(), QStringLiteral("长期有效"));
    // The chosen day is included: it is sent as its last second, 23:59:59, so the coupon still
    // holds on that day.
    form->setEndDay(QDate(2027, 2, 5));
    QCOMPARE(form->endButton()->text(), QStringLiteral("2027-02-05"));
    setText(form, "cloudCouponTotal", "100");
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<CouponFormDialog>(), 3000);
    const QJsonObject body = m_f->server.requestsTo("/cloud-market/shop-coupons", "POST").first().json();
    QCOMPARE(body.value("end_at").toString(), QStringLiteral("2027-02-05T23:59:59.000"));
    QCOMPARE(body.value("total_qty").toInt(), 100);
    QTRY_COMPARE_WITH_TIMEOUT(ToastProbe::lastText(m_page), QStringLiteral("优惠券已创建"), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/cloud-market/shop-coupons", "GET"), 2, 3000);
}

// An empty error means that check() accepts the form. The rows go through the limits of the value
// for each type, then the minimum and the two counts.
void TestCloudShopTerms::couponFormChecks_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    const QString range = QStringLiteral("折扣需在 0.1 ~ 9.9 之间");
    const QString positive = QStringLiteral("请填写大于 0 的数值");
    QTest::newRow("discount 8.5") << "discount"
                                  << "cloudCouponValue"
                                  << "8.5"
                                  << "";
    QTest::newRow("discount 9.95") << "discount"
                                   << "cloudCouponValue"
                                   << "9.95"
                                   << "";
    // The range applies to a discount alone; as an amount even 500 passes.
    QTest::newRow("discount 10") << "discount"
                                 << "cloudCouponValue"
                                 << "10" << range;
    QTest::newRow("discount 0.05") << "discount"
                                   << "cloudCouponValue"
                                   << "0.05" << range;
    // At 0 or below the text asks for a number above 0. The range is named only for a positive
    // value outside it, such as 0.05 or 10.
    QTest::newRow("discount 0") << "discount"
                                << "cloudCouponValue"
                                << "0" << positive;
    QTest::newRow("discount -1") << "discount"
                                 << "cloudCouponValue"
                                 << "-1" << positive;
    QTest::newRow("amount 0") << "amount"
                              << "cloudCouponValue"
                              << "0" << positive;
    QTest::newRow("amount 500") << "amount"
                                << "cloudCouponValue"
                                << "500"
                                << "";
    // An empty value is refused, while an empty minimum counts as 0.
    QTest::newRow("amount empty") << "amount"
                                  << "cloudCouponValue"
                                  << "" << positive;
    QTest::newRow("min letters") << "amount"
                                 << "cloudCouponMin"
                                 << "abc"
                                 << "请输入数字";
    QTest::newRow("min negative") << "amount"
                                  << "cloudCouponMin"
                                  << "-2"
                                  << "不能为负数";
    // The counts take whole numbers only: 1.5 is refused rather than rounded.
    QTest::newRow("total 1.5") << "amount"
                               << "cloudCouponTotal"
                               << "1.5"
                               << "请输入整数";
    QTest::newRow("limit letters") << "amount"
                                   << "cloudCouponLimit"
                                   << "两张"
                                   << "请输入整数";
    QTest::newRow("limit -3") << "amount"
                              << "cloudCouponLimit"
                              << "-3"
                              << "不能为负数";
}

void TestCloudShopTerms::couponFormChecks()
{
    QFETCH(QString, type);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, error);
    // Stands alone, without a page or a request, as check() needs neither.
    CouponFormDialog form;
    // The name is filled in so that the field under test is the only one that can fail.
    setText(&form, "cloudCouponName", "券");
    form.setCouponType(type);
    setText(&form, field, text);
    QCOMPARE(form.check().has_value(), error.isEmpty());
    QCOMPARE(fieldError(&form, field), error);
    if (field == QLatin1String("cloudCouponValue"))
        QCOMPARE(fieldLabel(&form, field), type == QLatin1String("amount")
                                               ? QStringLiteral("减免金额（元）")
                                               : QStringLiteral("折扣（如 8.5 表示 8.5 折）"));
}

void TestCloudShopTerms::couponRefusalKeepsTheFormOpen()
{
    make<SellerCoupons>(2);
    // Already set for the first submit, which never gets that far: the blank name stops it in the
    // form.
    m_writeStatus = 422;
    CouponFormDialog *form = openCouponForm();
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    QCOMPARE(fieldError(form, "cloudCouponName"), QStringLiteral("请填写名称"));
    QCOMPARE(m_f->server.count("/cloud-market/shop-coupons", "POST"), 0);
    setText(form, "cloudCouponName", "开业券");
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(form->banner()->text(), QStringLiteral("名称已存在"), 3000);
    QVERIFY(erpShownDialog<CouponFormDialog>() == form);
    QCOMPARE(erpChild<QLineEdit>(form, "cloudCouponName")->text(), QStringLiteral("开业券"));
    // The refused coupon leaves the list unread; the single GET is that of the opening.
    QCOMPARE(m_f->server.count("/cloud-market/shop-coupons", "GET"), 1);
}

void TestCloudShopTerms::sampleShopTerms()
{
    FakeServer server;
    auto business = SampleBusiness::install(server);
    auto client = SampleBusiness::signedInClient(server);
    // Waits for the answer and returns its body, so each line below sees the state the last one
    // left.
    const auto get = [&client](const QString &path, ApiQuery q = {}) {
        return QCoro::waitFor(client->get(path, q)).value();
    };
    QVERIFY(get("/cloud-market/freight-templates").value("items").toArray().size() >= 3);
    // A template made through the form's body is listed with its label.
    const QJsonObject made{{"name", "南疆标准"}, {"charge_type", "qty"}, {"first_weight", 1.0},
                           {"first_fee", 8.0},   {"extra_weight", 1.0},  {"extra_fee", 3.0},
                           {"fixed_fee", 0.0},   {"free_amount", 0.0},   {"is_active", true}};
    QVERIFY(QCoro::waitFor(client->post("/cloud-market/freight-templates", made)).ok());
    // The new template is expected at the end of the list. Its label was not in the body that was
    // sent, so the server must have added it from "qty".
    const QJsonArray templates = get("/cloud-market/freight-templates").value("items").toArray();
    QCOMPARE(templates.last().toObject().value("charge_type_label").toString(), QStringLiteral("按件数"));
    // Receiving moves an offer into the store's own coupons, once.
    const int before = get("/cloud-market/coupons/mine").value("items").toArray().size();
    qint64 offer = 0;
    // Ends with the last offer that is not yet taken; 0 stands for none, which the check below
    // turns into a failure.
    for (const QJsonValue &v : get("/cloud-market/coupons/available").value("items").toArray())
        if (!v.toObject().value("received").toBool())
            offer = v.toObject().value("coupon_id").toInteger();
    QVERIFY(offer);
    QVERIFY(QCoro::waitFor(client->post("/cloud-market/coupons/receive", QJsonObject{{"coupon_id", offer}})).ok());
    // The same receipt a second time is refused, so the list grows by one and not by two.
    QVERIFY(!QCoro::waitFor(client->post("/cloud-market/coupons/receive", QJsonObject{{"coupon_id", offer}})).ok());
    QCOMPARE(get("/cloud-market/coupons/mine").value("items").toArray().size(), before + 1);
    // The shop's coupons by state, switched and created.
    const int active = get("/cloud-market/shop-coupons", {{"status", "active"}}).value("items").toArray().size();
    const qint64 first =
        get("/cloud-market/shop-coupons").value("items").toArray().at(0).toObject().value("id").toInteger();
    QVERIFY(
        QCoro::waitFor(client->post(QStringLiteral("/cloud-market/shop-coupons/%1/toggle").arg(first), QJsonObject{}))
            .ok());
    // The count falls by one only if the coupon toggled was active, so the first in the list has
    // to be.
    QCOMPARE(get("/cloud-market/shop-coupons", {{"status", "active"}}).value("items").toArray().size(), active - 1);
    CouponFormResult r;
    r.name = QStringLiteral("会员日 9 折");
    r.type = QStringLiteral("discount");
    r.value = 9;
    QVERIFY(QCoro::waitFor(client->post("/cloud-market/shop-coupons", r.toJson())).ok());
    // A new coupon starts as active and makes up for the one switched off, so the count is back at
    // its first value.
    QCOMPARE(get("/cloud-market/shop-coupons", {{"status", "active"}}).value("items").toArray().size(), active);
    // The server keeps the form's limit by itself: 9 was accepted as a discount, 10 is not.
    r.value = 10;
    QVERIFY(!QCoro::waitFor(client->post("/cloud-market/shop-coupons", r.toJson())).ok());
}

QTEST_MAIN(TestCloudShopTerms)
#include "tst_cloud_shop_terms.moc"
