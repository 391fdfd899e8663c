/*
 * Opens a PurchaseReturnCreatePage in a window against a fake server and works it through its
 * fields, buttons and dialogs. A test sets the answers it wants in the member variables, calls
 * openPage(), and usually pick(), which loads the returnable lines of one purchase without the
 * picker dialog. The server's handlers read those members when a request comes in, so a test may
 * change an answer while the page is open. Results are read from the widgets, from the request log
 * and from m_probe, which holds what the page answered when it closed.
 */
#include "app/screens/purchases/purchase_picker_dialog.h"
#include "app/screens/purchases/purchase_return_create_page.h"
#include "app/state/purchases/purchase_list_controller.h"
#include "erp_ui/components/erp_money_edit.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_error_card.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/layout/erp_page_route.h"
#include "fake_paged_resource.h"
#include "route_probe.h"
#include "session_fixture.h"
#include "widget_finders.h"
#include "widget_input.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

class TestPurchaseReturnCreatePage : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pickerListIsAskedOnCreationAndAfterTheFirstFrame();
    void linesStartAtTheirMaximum();
    void overTheLimitBlocksTheSubmit();
    void bannerPrecedence_data();
    void bannerPrecedence();
    void confirmedSubmitSendsTheReturnAndCloses();
    void declinedConfirmationSendsNothing();
    void failedCreateKeepsEveryInput();
    void createWithoutAnAnswerReadsTheLinesAgain();
    void failedEligibilityIsAskedAgainForTheSamePurchase();
    void newPickDropsThePreviousPurchaseAtOnce();
    void unreadableQuantitiesAndFreightAreRefused();
    void emptyQuantityAndFreightMeanNothing();
    void linesSharingAnIdStayTwoLines();
    void pickerShowsItsFailureWithRetry();
    void pickerSearchOpensWithTheKeywordInForce();
    void pageCannotBeLeftWhileSubmitting();
    void mainInputFitsTheWindow_data();
    void mainInputFitsTheWindow();

private:
    void openPage(QSize size = QSize(1280, 800));
    void pick(qint64 purchaseId);
    // Finds a button by its object name, so those names are part of what the tests rely on.
    QPushButton *button(const char *name) const { return erpChild<QPushButton>(m_page, name); }
    // Gives null when the page shows no such line, which tests use to see that a purchase's lines
    // are gone.
    QLineEdit *qty(qint64 line) const { return m_page->quantityField(line); }
    void setText(QLineEdit *edit, const QString &text);
    ErpConfirmDialog *confirmation() const;

    // Built in openPage() and not in init(), so a test can prepare its answers before the page
    // sends its first request.
    std::unique_ptr<SessionFixture> m_f;
    FakePagedResource m_purchases;
    // Eligibility body by purchase id. A test may replace the body of 9 or add a purchase, as long
    // as it does so before that id is loaded.
    QHash<qint64, QJsonObject> m_eligibility;
    int m_eligibilityDelay = 0;
    // While set, a 404 is given for every purchase id, ahead of the table and the delay.
    bool m_eligibilityFails = false;
    FakeResponse m_createAnswer;
    // Not owned by this pointer. Once the page has closed, tests look at the probe, the log and
    // the toasts, and no longer at the page.
    PurchaseReturnCreatePage *m_page = nullptr;
    // The answer is empty while the page is open. It holds true after a return was created, and an
    // invalid QVariant after the page was cancelled.
    PushProbe m_probe;
};

namespace {
QJsonObject item(int id, const char *name, const char *unit, const char *unitName, double rate, double price,
                 double bought, double cap, double onHand, double returned = 0)
{
    return QJsonObject{{"purchase_item_id", id},
                       {"product_id", 100 + id},
                       {"variant_id", id == 2 ? 5 : 0},
                       {"product_name", name},
                       {"unit", unit},
                       {"unit_name", unitName},
                       {"unit_rate", rate},
                       {"unit_price", price},
                       {"purchased_quantity", bought},
                       {"returned_pieces", returned},
                       {"on_hand_pieces", onHand},
                       {"cap_pieces", cap}};
}

// Purchase 9: oil by the box of 12 (2 boxes back at most), flour by the bag, rice whose stock is below one box,
// and a line already returned in full.
QJsonObject eligibilityOf9()
{
    // Sent bare, with no "data" around it, while purchase 10 is sent wrapped, so the page is tried
    // with both forms. The 20 days left are too many for the deadline banner, which leaves the
    // page without one unless a test changes the body.
    return QJsonObject{{"purchase", QJsonObject{{"id", 9},
                                                {"order_no", "CG202611050009"},
                                                {"warehouse_id", 1},
                                                {"warehouse_name", "米东总仓"},
                                                {"supplier_id", 4},
                                                {"supplier_name", "伊犁粮油贸易公司"},
                                                {"total_amount", "5880.00"}}},
                       {"can_return", true},
                       {"deadline", "2026-12-31"},
                       {"days_left", 20},
                       {"items", QJsonArray{item(1, "红花籽油", "瓶", "箱", 12, 98, 2, 24, 30),
                                            item(2, "天山雪花粉", "袋", "袋", 1, 42, 40, 40, 40),
                                            item(3, "察布查尔大米", "袋", "箱", 12, 31, 1, 5, 5),
                                            item(4, "孜然粉", "袋", "袋", 1, 6.8, 24, 0, 30, 24)}}};
}

QJsonObject eligibilityOf10()
{
    return QJsonObject{
        {"data", QJsonObject{{"purchase", QJsonObject{{"id", 10}, {"order_no", "CG10"}, {"supplier_name", "喀什干果"}}},
                             {"can_return", true},
                             {"items", QJsonArray{item(7, "莎车巴旦木", "袋", "袋", 1, 38, 30, 30, 30)}}}}};
}

QJsonObject purchaseRow(int id, const char *supplier)
{
    return QJsonObject{{"id", id},
                       {"order_no", QStringLiteral("CG%1").arg(id)},
                       {"supplier_name", supplier},
                       {"warehouse_name", "米东总仓"},
                       {"total_amount", 100 * id},
                       {"item_count", 2},
                       {"status", "completed"},
                       {"created_at", "2026-11-05 09:30:00"}};
}
} // namespace

void TestPurchaseReturnCreatePage::init()
{
    m_purchases = FakePagedResource{};
    m_purchases.rows = {purchaseRow(9, "伊犁粮油贸易公司"), purchaseRow(10, "喀什干果商行")};
    // Without a search the value is an empty string, which every name contains, so both purchases
    // come back.
    m_purchases.filter = [](const QJsonObject &row, const FakeRequest &r) {
        return row.value("supplier_name").toString().contains(r.query.value("search"));
    };
    m_eligibility = {{9, eligibilityOf9()}, {10, eligibilityOf10()}};
    m_eligibilityDelay = 0;
    m_eligibilityFails = false;
    // The default is a successful create. Tests of refusals, delays and silence put their own
    // answer here.
    m_createAnswer =
        FakeResponse::json(QJsonObject{{"message", "退货单已创建"}, {"data", QJsonObject{{"id", 31}}}}, 201);
    // Clears the answer of the previous test, which would otherwise make a wait for the page to
    // close end at once.
    m_probe = PushProbe{};
}

void TestPurchaseReturnCreatePage::cleanup()
{
    // The page was put into the fixture's window, so the pointer is dropped before the fixture
    // goes.
    m_page = nullptr;
    m_f.reset();
}

// Sets up server, session, window and page in that order. The page sends requests as soon as it is
// created, so the handlers and the sign-in must be in place first. It returns once both opening
// requests for the purchase list have arrived and the list has settled.
void TestPurchaseReturnCreatePage::openPage(QSize size)
{
    m_f = std::make_unique<SessionFixture>(600);
    m_purchases.install(m_f->server, "/purchases");
    m_f->server.on("GET", "/purchase-returns/eligible/*", [this](const FakeRequest &r) {
        if (m_eligibilityFails)
            return FakeResponse::json(QJsonObject{{"message", "采购单不存在"}}, 404);
        // Takes the id from the last part of the path: "/purchase-returns/eligible/10" gives 10.
        // An id that is not in the table is answered with an empty object.
        const qint64 id = r.path.section(QLatin1Char('/'), -1).toLongLong();
        return FakeResponse::json(m_eligibility.value(id)).delayed(m_eligibilityDelay);
    });
    // Reads the member at the time of the request, so a test can have a first submit refused and
    // the next one accepted.
    m_f->server.on("POST", "/purchase-returns", [this](const FakeRequest &) { return m_createAnswer; });
    QVERIFY(m_f->signIn());
    m_f->window = std::make_unique<QWidget>();
    m_f->window->resize(size);
    // Owned by the window through its parent, like other Qt children, so it needs no delete here.
    new ErpToastHost(m_f->window.get());
    m_f->window->show();
    m_page = new PurchaseReturnCreatePage(*m_f->api);
    runPush(m_f->window.get(), m_page, &m_probe);
    // Waiting for the second request keeps it from arriving in the middle of a test. Later counts
    // of "/purchases" therefore start from 2.
    QTRY_COMPARE(m_f->server.count("/purchases"), 2);
    // An error counts as settled as well, because the picker's failure test opens the page with a
    // list that cannot be read.
    QTRY_VERIFY((m_page->purchases()->loaded() || m_page->purchases()->error()) && !m_page->purchases()->loading());
}

void TestPurchaseReturnCreatePage::pick(qint64 purchaseId)
{
    // Waits for the answer, so the lines and their fields exist when this returns. Tests that
    // expect a failure or want to look during the load call loadEligibility() themselves.
    ERP_AWAIT(m_page->loadEligibility(purchaseId));
    QVERIFY(m_page->eligibility());
}

// Types as a user would, so validation and editing signals take part, which QLineEdit::setText()
// would pass by. An empty text just leaves the field cleared.
void TestPurchaseReturnCreatePage::setText(QLineEdit *edit, const QString &text)
{
    QVERIFY(edit);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

ErpConfirmDialog *TestPurchaseReturnCreatePage::confirmation() const
{
    // Gives null while no confirmation is open. The dialog appears some time after the click, so
    // callers poll for it.
    return erpShownDialog<ErpConfirmDialog>();
}

void TestPurchaseReturnCreatePage::pickerListIsAskedOnCreationAndAfterTheFirstFrame()
{
    openPage();
    const auto asked = m_f->server.requestsTo("/purchases");
    // Both opening requests carry the same query: first page, completed purchases and no search.
    for (const FakeRequest &r : asked)
        QCOMPARE(r.queryPairs(), (QStringList{"page=1", "per_page=20", "status=completed"}));
    QVERIFY(!button("purchaseReturnSubmit")->isEnabled());
    QVERIFY(!button("purchaseReturnSubmitTop")->isEnabled());

    // The picker shows the rows already loaded, without asking again.
    m_page->pickPurchase();
    PurchasePickerDialog *picker = nullptr;
    // pickPurchase() returns while the dialog is still to come, so the pointer is assigned inside
    // the polled condition and is set once the dialog is found.
    QTRY_VERIFY((picker = erpShownDialog<PurchasePickerDialog>()) != nullptr);
    QCOMPARE(picker->face(), QStringLiteral("rows"));
    QCOMPARE(picker->table()->rowCount(), 2);
    QCOMPARE(m_f->server.count("/purchases"), 2);
    // Choosing a row leads to one eligibility request for that purchase, and the button that
    // opened the picker then offers to change the choice.
    picker->choose(m_page->purchases()->at(0));
    QTRY_VERIFY(m_page->eligibility().has_value());
    QCOMPARE(m_f->server.requestsTo("/purchase-returns/eligible/9").size(), 1);
    QCOMPARE(button("purchaseReturnPick")->text(), QStringLiteral("更换"));
    QCOMPARE(erpChild<QLabel>(m_page, "purchaseReturnSourceSupplier")->text(), QStringLiteral("伊犁粮油贸易公司"));
}

void TestPurchaseReturnCreatePage::linesStartAtTheirMaximum()
{
    openPage();
    pick(9);
    QCOMPARE(qty(1)->text(), QStringLiteral("2"));
    QCOMPARE(qty(2)->text(), QStringLiteral("40"));
    QCOMPARE(erpChild<QLabel>(m_page, "purchaseReturnCap_1")->text(), QStringLiteral("2 箱"));
    // Below one box of stock: open, at 0, and it says why.
    QVERIFY(qty(3)->isEnabled());
    QCOMPARE(qty(3)->text(), QStringLiteral("0"));
    QCOMPARE(erpChild<QLabel>(m_page, "purchaseReturnCapReason_3")->text(), QStringLiteral("受现存 5 袋 限制"));
    // Returned in full: listed, closed, at 0.
    QVERIFY(!qty(4)->isEnabled());
    QCOMPARE(qty(4)->text(), QStringLiteral("0"));
    QCOMPARE(erpChild<QLabel>(m_page, "purchaseReturnCapReason_4")->text(), QStringLiteral("已全部退货"));

    QCOMPARE(m_page->selectedItems().size(), 2);
    QCOMPARE(m_page->itemsTotal(), 2 * 98.0 + 40 * 42.0);
    QCOMPARE(erpChild<QLabel>(m_page, "purchaseReturnCount")->text(), QStringLiteral("2 种"));
    QCOMPARE(erpChild<QLabel>(m_page, "purchaseReturnAmount")->text(), QStringLiteral("¥ 1,876.00"));
    QCOMPARE(erpChild<QLabel>(m_page, "purchaseReturnSubtotal_2")->text(), QStringLiteral("1,680.00"));
    QVERIFY(button("purchaseReturnSubmit")->isEnabled());
    QVERIFY(button("purchaseReturnSubmitTop")->isEnabled());
}

void TestPurchaseReturnCreatePage::overTheLimitBlocksTheSubmit()
{
    openPage();
    pick(9);
    // 2.5 boxes are 30 pieces. The stock of 30 would cover them, but the cap of 24 does not, so
    // the cap is what refuses this.
    setText(qty(1), "2.5");
    QVERIFY(qty(1)->property("overLimit").toBool());
    ErpBanner *notice = erpChild<ErpBanner>(m_page, "purchaseReturnOverLimit");
    QVERIFY(notice->isShowing());
    QCOMPARE(notice->text(), QStringLiteral("1 行超出可退上限：红花籽油"));
    QVERIFY(!button("purchaseReturnSubmit")->isEnabled());
    QVERIFY(!button("purchaseReturnSubmitTop")->isEnabled());

    // Any amount above nothing is too much where not one box may go.
    setText(qty(3), "0.01");
    QCOMPARE(notice->text(), QStringLiteral("2 行超出可退上限：红花籽油、察布查尔大米"));
    setText(qty(3), "0");

    // Part of a box is allowed as long as it is within the limit: 1.5 boxes are 18 pieces of 24,
    // worth 147 yuan.
    setText(qty(1), "1.5");
    QVERIFY(!qty(1)->property("overLimit").toBool());
    QVERIFY(!notice->isShowing());
    QCOMPARE(m_page->itemsTotal(), 1.5 * 98 + 40 * 42.0);
    QVERIFY(button("purchaseReturnSubmit")->isEnabled());

    // Nothing chosen at all: nothing to send, though the purchase may be returned.
    setText(qty(1), "0");
    setText(qty(2), "0");
    QVERIFY(m_page->selectedItems().isEmpty());
    QCOMPARE(erpChild<QLabel>(m_page, "purchaseReturnAmount")->text(), QStringLiteral("¥ 0.00"));
    QVERIFY(!button("purchaseReturnSubmit")->isEnabled());
}

// Fixes which banner wins when several could apply: a refusal first, then a deadline of 0 to 7
// days, then nothing left to return. An empty text means no banner is expected. The days are a
// QJsonValue so that a row can send null, which is not the same as 0.
void TestPurchaseReturnCreatePage::bannerPrecedence_data()
{
    QTest::addColumn<bool>("canReturn");
    QTest::addColumn<QJsonValue>("daysLeft");
    QTest::addColumn<bool>("returnable");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tone");
    QTest::newRow("7 days") << true << QJsonValue(7) << true << ""
                            << "退货期限临近"
                            << "还剩 7 天（截止 2026-12-31），逾期将无法退货。"
                            << "warning";
    QTest::newRow("0 days") << true << QJsonValue(0) << true << ""
                            << "退货期限临近"
                            << "还剩 0 天（截止 2026-12-31），逾期将无法退货。"
                            << "warning";
    QTest::newRow("8 days") << true << QJsonValue(8) << true << ""
                            << ""
                            << ""
                            << "";
    // A count below zero brings no deadline banner. Whether the return is still allowed is taken
    // from can_return, which is true here.
    QTest::newRow("-1 days") << true << QJsonValue(-1) << true << ""
                             << ""
                             << ""
                             << "";
    QTest::newRow("no days") << true << QJsonValue() << true << ""
                             << ""
                             << ""
                             << "";
    QTest::newRow("nothing returnable") << true << QJsonValue(20) << false << ""
                                        << "没有可退的商品"
                                        << "这些商品已全部退回，或仓库里已经没有库存可以退。"
                                        << "info";
    // Both the deadline and the lack of stock apply, and the deadline is the one shown.
    QTest::newRow("deadline over nothing returnable") << true << QJsonValue(3) << false << ""
                                                      << "退货期限临近"
                                                      << "还剩 3 天（截止 2026-12-31），逾期将无法退货。"
                                                      << "warning";
    // Two days left would bring the deadline banner, but the refusal takes its place and shows the
    // server's own reason. The next row sends an empty reason and expects the page's own wording.
    QTest::newRow("refused, days aside") << false << QJsonValue(2) << true << "已超过退货期限"
                                         << "这张采购单不能退货"
                                         << "已超过退货期限"
                                         << "danger";
    QTest::newRow("refused without reason") << false << QJsonValue() << true << ""
                                            << "这张采购单不能退货"
                                            << "不满足退货条件"
                                            << "danger";
}

void TestPurchaseReturnCreatePage::bannerPrecedence()
{
    QFETCH(bool, canReturn);
    QFETCH(QJsonValue, daysLeft);
    QFETCH(bool, returnable);
    QFETCH(QString, reason);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, tone);
    QJsonObject e = eligibilityOf9();
    e.insert("can_return", canReturn);
    e.insert("days_left", daysLeft);
    e.insert("reason", reason);
    // Reading from a QJsonArray gives copies, so the lines are rebuilt with a cap of 0 and put
    // back as a whole.
    if (!returnable) {
        QJsonArray items;
        for (const QJsonValue &v : e.value("items").toArray()) {
            QJsonObject line = v.toObject();
            line.insert("cap_pieces", 0);
            items.append(line);
        }
        e.insert("items", items);
    }
    // Must come before pick(9), which is what fetches this body.
    m_eligibility.insert(9, e);
    openPage();
    pick(9);
    ErpBanner *banner = erpChild<ErpBanner>(m_page, "purchaseReturnBanner");
    QCOMPARE(banner->isShowing(), !text.isEmpty());
    if (!text.isEmpty()) {
        QCOMPARE(banner->title(), title);
        QCOMPARE(banner->text(), text);
        QCOMPARE(banner->toneName(), tone);
    }
    // The label follows can_return alone, so it stays hidden when the return is allowed but no
    // line has anything left.
    QCOMPARE(erpShownIn(erpChild<QLabel>(m_page, "purchaseReturnCannotReturn"), m_page), !canReturn);
    if (!canReturn)
        QVERIFY(!button("purchaseReturnSubmit")->isEnabled());
    if (!returnable) {
        QVERIFY(!qty(1)->isEnabled());
        QCOMPARE(qty(1)->text(), QStringLiteral("0"));
    }
}

// Follows one return from the fields through the question to the request body. With 2 boxes at 98
// and 3 bags at 42 the amount is 196 + 126 = 322, and both the question and the body must show it.
void TestPurchaseReturnCreatePage::confirmedSubmitSendsTheReturnAndCloses()
{
    openPage();
    pick(9);
    setText(qty(2), "3");
    setText(m_page->freightField(), "8");
    m_page->notesField()->setPlainText(QStringLiteral("  外包装破损 "));
    button("purchaseReturnSubmit")->click();
    ErpConfirmDialog *question = nullptr;
    QTRY_VERIFY((question = confirmation()) != nullptr);
    const auto labels = question->findChildren<QLabel *>();
    // The title is looked for among all labels of the dialog by its text, so the test does not
    // depend on where it is placed.
    QVERIFY(std::any_of(labels.cbegin(), labels.cend(),
                        [](const QLabel *l) { return l->text() == QStringLiteral("确认提交退货单？"); }));
    QCOMPARE(question->messageLabel()->text(),
             QStringLiteral("将向「伊犁粮油贸易公司」退 2 种商品，退货金额 322.00 元。\n\n"
                            "提交后库存立即扣减、应付立即冲减，无法直接删除。"));
    QCOMPARE(question->cancelButton()->text(), QStringLiteral("再想想"));
    QCOMPARE(question->confirmButton()->text(), QStringLiteral("确认退货"));
    question->confirmButton()->click();

    // The page closes by itself once the server has accepted the return, and it answers true to
    // whoever opened it.
    QTRY_VERIFY(m_probe.answer.has_value());
    QCOMPARE(*m_probe.answer, QVariant(true));
    const auto posts = m_f->server.requestsTo("/purchase-returns", "POST");
    QCOMPARE(posts.size(), 1);
    const QJsonObject body = posts.first().json();
    // QJsonObject gives its keys sorted, so the expected names are listed alphabetically and not
    // in the order they were set.
    QCOMPARE(QStringList(body.keys()), (QStringList{"freight", "items", "notes", "original_purchase_id", "supplier_id",
                                                    "total_amount", "warehouse_id"}));
    QCOMPARE(body.value("warehouse_id").toInteger(), 1);
    QCOMPARE(body.value("supplier_id").toInteger(), 4);
    QCOMPARE(body.value("original_purchase_id").toInteger(), 9);
    // The freight is settled apart: not in the amount.
    QCOMPARE(body.value("total_amount").toDouble(), 322.0);
    QCOMPARE(body.value("freight").toDouble(), 8.0);
    // The spaces typed around the note are trimmed before it is sent.
    QCOMPARE(body.value("notes").toString(), QStringLiteral("外包装破损"));
    const QJsonArray items = body.value("items").toArray();
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(0).toObject(), (QJsonObject{{"product_id", 101},
                                                  {"variant_id", 0},
                                                  {"quantity", 2},
                                                  {"unit_price", 98},
                                                  {"subtotal", 196},
                                                  {"unit_name", "箱"},
                                                  {"unit_rate", 12}}));
    QCOMPARE(items.at(1).toObject().value("variant_id").toInteger(), 5);
    QCOMPARE(items.at(1).toObject().value("subtotal").toDouble(), 126.0);
    // The toast belongs to the window's host and not to the page, so it can still be read after
    // the page has closed.
    QCOMPARE(m_f->toasts()->currentText(), QStringLiteral("退货单已提交，库存与应付已更新"));
}

// Declines in two ways, with the cancel button and with reject(), which is also what QDialog does
// on Escape. Neither may send a return or close the page.
void TestPurchaseReturnCreatePage::declinedConfirmationSendsNothing()
{
    openPage();
    pick(9);
    button("purchaseReturnSubmitTop")->click();
    ErpConfirmDialog *question = nullptr;
    QTRY_VERIFY((question = confirmation()) != nullptr);
    question->cancelButton()->click();
    // The first dialog must be gone before the second click, or confirmation() could find the old
    // one.
    QTRY_VERIFY(!confirmation());
    button("purchaseReturnSubmit")->click();
    QTRY_VERIFY((question = confirmation()) != nullptr);
    question->reject();
    QTRY_VERIFY(!confirmation());
    // Leaves time for a request sent by mistake to arrive before the count is taken.
    QTest::qWait(50);
    QCOMPARE(m_f->server.count("/purchase-returns", "POST"), 0);
    QVERIFY(!m_probe.answer);
    QCOMPARE(qty(1)->text(), QStringLiteral("2"));
}

void TestPurchaseReturnCreatePage::failedCreateKeepsEveryInput()
{
    // A 422 is a plain refusal: the server's message is shown as it came, and the form stays as
    // typed so that it can be corrected.
    m_createAnswer = FakeResponse::json(QJsonObject{{"message", "供应商已停用，不能退货"}}, 422);
    openPage();
    pick(9);
    setText(qty(1), "1");
    setText(m_page->freightField(), "12.5");
    m_page->notesField()->setPlainText(QStringLiteral("破损"));
    button("purchaseReturnSubmit")->click();
    QTRY_VERIFY(confirmation());
    confirmation()->confirmButton()->click();
    QTRY_VERIFY(m_page->submitError().has_value());
    ErpBanner *error = erpChild<ErpBanner>(m_page, "purchaseReturnSubmitError");
    QCOMPARE(error->text(), QStringLiteral("供应商已停用，不能退货"));
    QCOMPARE(qty(1)->text(), QStringLiteral("1"));
    // This line was not touched, so it shows that the lines were not rebuilt either.
    QCOMPARE(qty(2)->text(), QStringLiteral("40"));
    QCOMPARE(m_page->freightField()->text(), QStringLiteral("12.5"));
    QCOMPARE(m_page->notesField()->toPlainText(), QStringLiteral("破损"));
    QVERIFY(!m_probe.answer);
    QVERIFY(button("purchaseReturnSubmit")->isEnabled());

    // The next submit clears the message before it is sent.
    m_createAnswer = FakeResponse::json(QJsonObject{{"message", "ok"}}).delayed(300);
    button("purchaseReturnSubmit")->click();
    QTRY_VERIFY(confirmation());
    confirmation()->confirmButton()->click();
    QTRY_VERIFY(m_page->isSubmitting());
    QVERIFY(!error->isShowing());
    QTRY_VERIFY(m_probe.answer.has_value());
    // Two confirmed submits make two requests, so the refused one was not sent again by itself.
    QCOMPARE(m_f->server.count("/purchase-returns", "POST"), 2);
}

// Unlike a refusal, silence does not tell whether the return was created. The limits may have
// changed with it, so the page reads the lines again, and what was typed into them is lost.
void TestPurchaseReturnCreatePage::createWithoutAnAnswerReadsTheLinesAgain()
{
    FakeResponse never;
    never.neverAnswer = true;
    m_createAnswer = never;
    openPage();
    pick(9);
    setText(qty(1), "1");
    // pick() has already asked for this purchase once. With the log empty, a count of 1 below can
    // only be the second reading.
    m_f->server.clearLog();
    button("purchaseReturnSubmit")->click();
    QTRY_VERIFY(confirmation());
    confirmation()->confirmButton()->click();
    // The return may stand on the server: the lines are read again, and it is said.
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/purchase-returns/eligible/9"), 1, 5000);
    // The count rises when the request arrives, which is before the page has its answer, so the
    // end of the load is awaited separately.
    QTRY_VERIFY(!m_page->isLoading() && m_page->eligibility());
    QCOMPARE(m_f->server.count("/purchase-returns", "POST"), 1);
    QVERIFY(m_page->submitError().has_value());
    QVERIFY(m_page->submitError()->contains(QStringLiteral("已重新读取该采购单的可退明细")));
    QVERIFY(erpChild<ErpBanner>(m_page, "purchaseReturnSubmitError")->isShowing());
    // The typed 1 is gone and the line is back at its maximum of 2, because the fields were built
    // anew.
    QCOMPARE(qty(1)->text(), QStringLiteral("2"));
    QVERIFY(!m_probe.answer);
}

void TestPurchaseReturnCreatePage::failedEligibilityIsAskedAgainForTheSamePurchase()
{
    openPage();
    pick(9);
    setText(m_page->freightField(), "6");
    // Switched on after pick(), so purchase 9 loads and 10 then fails. loadEligibility() is called
    // directly because pick() insists on a result.
    m_eligibilityFails = true;
    ERP_AWAIT(m_page->loadEligibility(10));
    QVERIFY(!m_page->eligibility());
    // The page shows its own wording here, not the message of the 404.
    QCOMPARE(m_page->loadError(), std::optional<QString>(QStringLiteral("无法读取该采购单的可退明细，请重试")));
    auto *card = erpChild<ErpErrorCard>(m_page, "purchaseReturnLoadError");
    QVERIFY(erpShownIn(card, m_page));
    QCOMPARE(card->message(), QStringLiteral("无法读取该采购单的可退明细，请重试"));
    // The lines of purchase 9 went when 10 was asked for, and the failure does not bring them
    // back.
    QVERIFY(!qty(1));
    QVERIFY(!button("purchaseReturnSubmit")->isEnabled());

    m_eligibilityFails = false;
    card->retryButton()->click();
    QTRY_VERIFY(m_page->eligibility().has_value());
    // The failed request and the retry both went to purchase 10, so the page remembers which
    // purchase was asked for even without a result.
    QCOMPARE(m_f->server.count("/purchase-returns/eligible/10"), 2);
    QCOMPARE(m_page->eligibility()->purchase.orderNo, QStringLiteral("CG10"));
    QVERIFY(!erpShownIn(card, m_page));
    // Freight belongs to the form and not to the purchase, so it outlives the change and the
    // failure.
    QCOMPARE(m_page->freightField()->text(), QStringLiteral("6"));
}

void TestPurchaseReturnCreatePage::newPickDropsThePreviousPurchaseAtOnce()
{
    openPage();
    pick(9);
    m_page->notesField()->setPlainText(QStringLiteral("备注"));
    QVERIFY(button("purchaseReturnSubmit")->isEnabled());
    // Holds the answer back long enough for the checks below to run while the load is still open.
    m_eligibilityDelay = 400;
    // Deliberately not awaited. The page must have dropped purchase 9 by the time this call
    // returns, before the event loop has run again.
    m_page->loadEligibility(10);
    // Nothing of purchase 9 may be sent while 10 loads.
    QVERIFY(m_page->isLoading());
    QVERIFY(!m_page->eligibility());
    QVERIFY(!qty(1));
    QVERIFY(m_page->selectedItems().isEmpty());
    QVERIFY(!m_page->canSubmit());
    QVERIFY(!button("purchaseReturnSubmit")->isEnabled());
    QVERIFY(!button("purchaseReturnSubmitTop")->isEnabled());
    // With the button closed, a second pick cannot start while this one is loading.
    QVERIFY(!button("purchaseReturnPick")->isEnabled());
    QCOMPARE(erpChild<QLabel>(m_page, "purchaseReturnAmount")->text(), QStringLiteral("¥ 0.00"));

    QTRY_VERIFY(!m_page->isLoading());
    QCOMPARE(m_page->eligibility()->purchase.id, qint64(10));
    QCOMPARE(qty(7)->text(), QStringLiteral("30"));
    QVERIFY(!qty(1));
    QCOMPARE(m_page->notesField()->toPlainText(), QStringLiteral("备注"));
    // Nothing was typed here, so this is the value the freight field starts with.
    QCOMPARE(m_page->freightField()->text(), QStringLiteral("0"));
    QVERIFY(button("purchaseReturnSubmit")->isEnabled());
}

void TestPurchaseReturnCreatePage::unreadableQuantitiesAndFreightAreRefused()
{
    openPage();
    pick(9);
    // The field accepts a lone point because it may be the start of ".5", so refusing it is left
    // to the check on submit.
    setText(qty(2), ".");
    // A lone point is no quantity: it is named, and nothing is sent without it.
    ErpBanner *notice = erpChild<ErpBanner>(m_page, "purchaseReturnUnreadable");
    QVERIFY(notice->isShowing());
    QCOMPARE(notice->text(), QStringLiteral("1 行退货数量无法识别：天山雪花粉"));
    QVERIFY(!m_page->canSubmit());
    QVERIFY(!button("purchaseReturnSubmit")->isEnabled());
    QCOMPARE(m_page->unreadableItems().size(), 1);

    // A pasted "1..2" keeps one point and reads.
    qty(2)->selectAll();
    qty(2)->insert(QStringLiteral("1..2"));
    QCOMPARE(qty(2)->text(), QStringLiteral("1.2"));
    QVERIFY(!notice->isShowing());
    QVERIFY(button("purchaseReturnSubmit")->isEnabled());

    // The same notice serves quantities and freight. An unreadable freight gives an empty
    // optional, not 0, so it cannot pass for no freight.
    setText(m_page->freightField(), ".");
    QVERIFY(notice->isShowing());
    QVERIFY(notice->text().contains(QStringLiteral("退货运费无法识别")));
    QVERIFY(!m_page->freight());
    QVERIFY(!button("purchaseReturnSubmit")->isEnabled());
    // A point at the end is read as a finished number, 5.
    setText(m_page->freightField(), "5.");
    QCOMPARE(m_page->freight(), std::optional<double>(5.0));
    QVERIFY(button("purchaseReturnSubmit")->isEnabled());
}

void TestPurchaseReturnCreatePage::emptyQuantityAndFreightMeanNothing()
{
    openPage();
    pick(9);
    setText(qty(2), "");
    setText(m_page->freightField(), "");
    QVERIFY(!erpChild<ErpBanner>(m_page, "purchaseReturnUnreadable")->isShowing());
    QCOMPARE(m_page->selectedItems().size(), 1);
    button("purchaseReturnSubmit")->click();
    QTRY_VERIFY(confirmation());
    confirmation()->confirmButton()->click();
    QTRY_VERIFY(m_probe.answer.has_value());
    const QJsonObject body = m_f->server.requestsTo("/purchase-returns", "POST").first().json();
    QCOMPARE(body.value("freight").toDouble(), 0.0);
    QCOMPARE(body.value("items").toArray().size(), 1);
    QCOMPARE(body.value("total_amount").toDouble(), 196.0);
}

void TestPurchaseReturnCreatePage::linesSharingAnIdStayTwoLines()
{
    // Two lines share id 5 but differ in limit and price, so a page that kept its quantities by id
    // would mix them up.
    m_eligibility.insert(11, QJsonObject{{"purchase", QJsonObject{{"id", 11}, {"supplier_name", "若羌红枣合作社"}}},
                                         {"can_return", true},
                                         {"items", QJsonArray{item(5, "若羌灰枣", "袋", "袋", 1, 18.5, 10, 10, 10),
                                                              item(5, "和田骏枣", "袋", "袋", 1, 26, 4, 4, 4)}}});
    openPage();
    pick(11);
    // Searches by object name because qty() gives a single field. The first field found is taken
    // as the first line, as the checks on names and quantities confirm.
    const auto fields = m_page->findChildren<QLineEdit *>(QStringLiteral("purchaseReturnQty_5"));
    QCOMPARE(fields.size(), 2);
    setText(fields.at(1), "6");
    // Over the second line's limit only; the first keeps its own 10.
    QCOMPARE(m_page->overLimitItems().size(), 1);
    QCOMPARE(m_page->overLimitItems().first().productName, QStringLiteral("和田骏枣"));
    setText(fields.at(1), "3");
    QCOMPARE(m_page->payload().items.size(), 2);
    // The quantities stay in the order of the lines, 10 and 3, and each takes its own price: 185 +
    // 78 = 263.
    QCOMPARE(m_page->payload().items.at(0).quantity, 10.0);
    QCOMPARE(m_page->payload().items.at(1).quantity, 3.0);
    QCOMPARE(m_page->itemsTotal(), 10 * 18.5 + 3 * 26.0);
}

void TestPurchaseReturnCreatePage::pickerShowsItsFailureWithRetry()
{
    // Set before the page opens, so that both opening requests fail and the picker has no rows to
    // fall back on.
    m_purchases.failAlways = true;
    openPage();
    QVERIFY(m_page->purchases()->error());
    m_page->pickPurchase();
    PurchasePickerDialog *picker = nullptr;
    QTRY_VERIFY((picker = erpShownDialog<PurchasePickerDialog>()) != nullptr);
    QCOMPARE(picker->face(), QStringLiteral("error"));
    auto *card = erpChild<ErpErrorCard>(picker, "purchaseReturnPickerError");
    QCOMPARE(card->message(), QStringLiteral("服务繁忙"));
    QVERIFY(!erpShownIn(erpChild<QWidget>(picker, "purchaseReturnPickerEmpty"), picker));

    m_purchases.failAlways = false;
    card->retryButton()->click();
    QTRY_COMPARE(picker->face(), QStringLiteral("rows"));
    // Two requests from the opening and one from the retry. The retry keeps the filter on
    // completed purchases.
    QCOMPARE(m_f->server.count("/purchases"), 3);
    QCOMPARE(m_f->server.requestsTo("/purchases").last().query.value("status"), QStringLiteral("completed"));

    // A failed search keeps the rows and says so over them.
    m_purchases.failNext = 1;
    erpTypeText(picker->searchField(), QStringLiteral("伊"));
    QTRY_VERIFY(m_page->purchases()->error().has_value());
    QCOMPARE(picker->face(), QStringLiteral("rows"));
    QCOMPARE(picker->table()->rowCount(), 2);
    auto *over = erpChild<QLabel>(picker, "purchaseReturnPickerRowsError");
    QVERIFY(erpShownIn(over, picker));
    QCOMPARE(over->text(), QStringLiteral("服务繁忙"));

    // Loaded and truly empty: the empty state.
    m_purchases.rows.clear();
    erpTypeText(picker->searchField(), QStringLiteral("无"));
    QTRY_COMPARE(picker->face(), QStringLiteral("empty"));
    // Closes the dialog before cleanup() takes down the window and the server.
    picker->reject();
}

void TestPurchaseReturnCreatePage::pickerSearchOpensWithTheKeywordInForce()
{
    openPage();
    m_page->pickPurchase();
    PurchasePickerDialog *picker = nullptr;
    QTRY_VERIFY((picker = erpShownDialog<PurchasePickerDialog>()) != nullptr);
    QVERIFY(picker->searchField()->text().isEmpty());
    erpTypeText(picker->searchField(), QStringLiteral("喀什"));
    QTRY_COMPARE(m_f->server.requestsTo("/purchases").last().query.value("search"), QStringLiteral("喀什"));
    // Of the two suppliers one contains the keyword, so the table shrinks from two rows to one.
    QTRY_COMPARE(picker->table()->rowCount(), 1);
    picker->reject();
    // The old dialog has to be gone, or the search for the second one could return it.
    QTRY_VERIFY(!erpShownDialog<PurchasePickerDialog>());
    QVERIFY(!m_page->eligibility());

    // Opened again: the rows stand filtered, and the field says by what.
    m_page->pickPurchase();
    QTRY_VERIFY((picker = erpShownDialog<PurchasePickerDialog>()) != nullptr);
    // The keyword lives on in the page's purchase list, not in the dialog, so a new dialog must
    // take it from there to match its one row.
    QCOMPARE(picker->searchField()->text(), QStringLiteral("喀什"));
    QCOMPARE(picker->table()->rowCount(), 1);
    picker->reject();
}

// Leaving during a submit would lose the answer, so the route, the cancel button and Escape are
// all held until it comes. A refusal then releases them.
void TestPurchaseReturnCreatePage::pageCannotBeLeftWhileSubmitting()
{
    // The delay keeps the page submitting while the checks run, and the refusal keeps it open
    // afterwards.
    m_createAnswer = FakeResponse::json(QJsonObject{{"message", "库存不足"}}, 422).delayed(400);
    openPage();
    pick(9);
    ErpPageRoute *route = ErpPageRoute::routeOf(m_page);
    QVERIFY(route);
    button("purchaseReturnSubmit")->click();
    QTRY_VERIFY(confirmation());
    confirmation()->confirmButton()->click();
    QTRY_VERIFY(m_page->isSubmitting());
    QVERIFY(route->leaveBlocked());
    QVERIFY(!route->goBack());
    QVERIFY(!button("purchaseReturnCancel")->isEnabled());
    QVERIFY(!button("purchaseReturnSubmit")->isEnabled());
    QVERIFY(!button("purchaseReturnSubmitTop")->isEnabled());
    QCOMPARE(button("purchaseReturnSubmit")->text(), QStringLiteral("提交中…"));
    QTest::keyClick(route, Qt::Key_Escape);
    QVERIFY(!m_probe.answer);

    QTRY_VERIFY(!m_page->isSubmitting());
    QVERIFY(!route->leaveBlocked());
    QCOMPARE(m_page->submitError(), std::optional<QString>(QStringLiteral("库存不足")));
    button("purchaseReturnCancel")->click();
    QTRY_VERIFY(m_probe.answer.has_value());
    // Cancelling answers with an invalid QVariant, which the opener can tell apart from the true
    // of a created return.
    QVERIFY(!m_probe.answer->isValid());
}

// One wide and one narrow window, since the summary may stand in a different place in each.
void TestPurchaseReturnCreatePage::mainInputFitsTheWindow_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1440×900") << QSize(1440, 900);
    QTest::newRow("900×700") << QSize(900, 700);
}

void TestPurchaseReturnCreatePage::mainInputFitsTheWindow()
{
    QFETCH(QSize, size);
    openPage(size);
    pick(9);
    // The quantity to return and its subtotal are shown whole, not behind the summary or off the edge (once the
    // picked line is laid out, however slow the machine).
    for (QWidget *w : {static_cast<QWidget *>(qty(1)), erpChild<QWidget>(m_page, "purchaseReturnSubtotal_1")}) {
        QTRY_VERIFY(w->isVisible());
        // visibleRegion() leaves out what is clipped by a parent or covered by another widget. It
        // has the size of the widget only when the widget is shown whole, and the message gives
        // both widths if it is not.
        QTRY_VERIFY2(w->visibleRegion().boundingRect().size() == w->size(),
                     qPrintable(w->objectName() + QStringLiteral(" %1 of %2")
                                                      .arg(w->visibleRegion().boundingRect().width())
                                                      .arg(w->width())));
    }
    // The freight carries "¥ " inside the field, clear of the digits, wherever the summary stands.
    auto *freight = qobject_cast<ErpMoneyEdit *>(m_page->freightField());
    QVERIFY(freight);
    // The sign is drawn in the left margin, so the margin must be wider than the sign in the
    // field's own font.
    QVERIFY(freight->textMargins().left() > freight->fontMetrics().horizontalAdvance(QStringLiteral("¥ ")));
    // So is the summary's figure.
    auto *amount = erpChild<QLabel>(m_page, "purchaseReturnAmount");
    // Mapped to window coordinates, because the label's own position counts from its parent.
    const QRect amountRect(amount->mapTo(m_f->window.get(), QPoint(0, 0)), amount->size());
    QVERIFY(amountRect.right() < m_f->window->width());
    // A label narrower than its size hint would cut off its figure even when it lies inside the
    // window.
    QVERIFY(amount->width() >= amount->sizeHint().width());
}

// Widgets need a QApplication, so this uses QTEST_MAIN and not the guiless form.
QTEST_MAIN(TestPurchaseReturnCreatePage)
#include "tst_purchase_return_create_page.moc"
