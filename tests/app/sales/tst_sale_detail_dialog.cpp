/*
 * Drives the sale detail dialog as a user would, against a fake server, and checks what it shows,
 * what it sends and in which order. A test registers its answers, opens the dialog on a list row
 * without lines, waits for the full sale to load, then clicks buttons found by object name. The
 * fixture, the list controller and the dialog are rebuilt for each test, and the later ones depend
 * on the earlier. Answers arrive through the event loop, so results are polled for with time
 * limits, and the server's request log shows what was or was not sent.
 */
#include "app/screens/list/erp_data_table.h"
#include "app/screens/sales/quarn_print_receipt_dialog.h"
#include "app/screens/sales/sale_detail_dialog.h"
#include "app/screens/sales/sale_return_dialog.h"
#include "app/state/sales/sales_list_controller.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_status_badge.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_theme.h"
#include "session_fixture.h"
#include "widget_finders.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {
// Runs during static initialisation, before main, so the zone is in place before Qt first asks for
// local time. The sign in a POSIX TZ value is reversed: CST-8 lies eight hours ahead of UTC.
// Without it the expected times would depend on the machine running the test.
[[maybe_unused]] const bool kZoneSet = [] {
    qputenv("TZ", "CST-8");
    return true;
}();

// Written out rather than read from the theme, so the tests notice when a colour on screen
// changes.
const QColor kRed = QColor::fromRgba(0xFFC62828);
const QColor kAmber = QColor::fromRgba(0xFFB45309);

// Sale 7 as its detail answer sends it: two lines of one product in two units, and dates in one line.
QJsonObject detailJson(const QString &status, QJsonObject extra = {})
{
    QJsonObject o{
        {"id", 7},
        {"order_no", "XS20240305-0007"},
        {"status", status},
        {"sale_type", "wholesale"},
        {"total_amount", "1092.00"},
        {"received_amount", 800},
        {"debt_amount", "292.00"},
        {"profit", "218.40"},
        {"customer", QJsonObject{{"id", 3}, {"name", "阿不都热合曼餐厅"}, {"phone", "0991-2856633"}}},
        {"warehouse", QJsonObject{{"id", 1}, {"name", "米东总仓"}}},
        {"notes", "送货上门"},
        {"created_at", "2024-03-05T02:20:30Z"},
        {"items_count", 3},
        {"items",
         QJsonArray{QJsonObject{
                        {"product_id", 20},
                        {"product", QJsonObject{{"name", "乌苏啤酒"}, {"barcode", "6971234500219"}, {"spec", "620ml"}}},
                        {"unit_name", "箱"},
                        {"unit_rate", 12},
                        {"quantity", 2},
                        {"unit_price", "86.00"},
                        {"subtotal", "172.00"},
                        {"cost_price", "4.80"}},
                    QJsonObject{{"product_id", 20},
                                {"product", QJsonObject{{"name", "乌苏啤酒"}}},
                                {"unit_name", "瓶"},
                                {"unit_rate", 0},
                                {"quantity", 6},
                                {"unit_price", 8},
                                {"subtotal", 48},
                                {"cost_price", 4.8}},
                    QJsonObject{{"product_id", 13},
                                {"combo_name", "天山雪花粉"},
                                {"unit_name", "袋"},
                                {"quantity", 1000},
                                {"unit_price", 0.872},
                                {"subtotal", 872},
                                {"cost_price", 0.6}}}}};
    // An extra field replaces the one of the same name or is added, so a test can turn the total
    // to 0 without repeating the rest.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// The row the list gave: no lines.
Sale listRow(const QString &status)
{
    // Starts from the same JSON so that row and full sale agree on everything but the lines.
    // items_count stays at 3 although no items are there.
    QJsonObject o = detailJson(status);
    o.remove("items");
    return Sale::fromJson(o);
}
} // namespace

// Runs init and cleanup around each test function and around each row of a data-driven one, so no
// answer, log entry or open dialog carries over.
class TestSaleDetailDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void actionsFollowTheStatus_data();
    void actionsFollowTheStatus();
    void documentAmountsAndLines();
    void amountLooks_data();
    void amountLooks();
    void failedLoadKeepsTheRowUntilALaterLoad();
    void confirmAsksThenReloadsAndConfirms();
    void refusedActionSaysWhyAndReloadsNothing();
    void actionWithoutAnswerReadsTheSaleAgain();
    void cancelAsksForAReason();
    void returnTakesEachLinesOwnNumber();
    void returnRefusesWhatCannotBeTaken();
    void returnOfNothingSendsNothing();
    void closingWhileAnActionRunsShowsNothing();
    void aLateFirstLoadDoesNotUndoANewerOne();
    void printOpensTheReceiptDialog();

private:
    void open(const Sale &sale);
    void openLoaded(const QString &status, QJsonObject extra = {});
    QPushButton *button(const char *name) const { return erpChild<QPushButton>(m_dialog, name); }
    QStringList enabledButtons() const;
    // "确认发货", then yes to the question.
    void confirmShipment();

    // Owns the api, the fake server and the main window that the two members below work with, so
    // it has to outlive them.
    std::unique_ptr<SessionFixture> m_f;
    // Holds on to the fixture's api and so is declared after it: members are destroyed in reverse
    // order.
    std::unique_ptr<SaleListController> m_controller;
    // The dialog goes away by itself once closed. The QPointer then turns null, which lets tests
    // ask whether it is gone and keeps cleanup from deleting it twice.
    QPointer<SaleDetailDialog> m_dialog;
};

void TestSaleDetailDialog::init()
{
    m_f = std::make_unique<SessionFixture>();
    // A failed check in init makes QtTest skip the test function, so no test runs without a
    // signed-in session.
    QVERIFY(m_f->signIn());
    m_f->window = std::make_unique<QWidget>();
    m_f->window->resize(1280, 860);
    // Owned by the window through its parent. It has to exist before a dialog reports anything, as
    // tests read messages from it.
    new ErpToastHost(m_f->window.get());
    m_f->window->show();
    m_controller = std::make_unique<SaleListController>(*m_f->api);
    // The controller reads the list again after an action, so an answer must be ready even in
    // tests that never look at the list.
    m_f->server.onJson("GET", "/sales", QJsonObject{{"data", QJsonArray{}}, {"total", 0}});
    // A default success for confirm, cancel and return alike; tests that need a refusal or a delay
    // register the exact path themselves.
    m_f->server.onJson("POST", "/sales/*", QJsonObject{{"message", "ok"}});
}

void TestSaleDetailDialog::cleanup()
{
    // A test that stops at a failed check leaves its dialog open. It goes first because it was
    // given both the api and the controller; the controller follows, and the fixture they use
    // comes last.
    if (m_dialog)
        delete m_dialog.data();
    m_controller.reset();
    m_f.reset();
}

void TestSaleDetailDialog::open(const Sale &sale)
{
    // The call comes back while the dialog is still open, which is why the test can go on and look
    // for it. The assignment inside the check is intended: it is repeated until a shown dialog
    // turns up, and the pointer is kept.
    SaleDetailDialog::ask(m_f->window.get(), *m_f->api, sale, m_controller.get());
    QTRY_VERIFY_WITH_TIMEOUT((m_dialog = erpShownDialog<SaleDetailDialog>()), 2000);
}

void TestSaleDetailDialog::openLoaded(const QString &status, QJsonObject extra)
{
    // The answer must be registered before opening, because the dialog asks for the full sale at
    // once. The extra fields go only into this answer and not into the list row, so whatever a
    // test sees of them came from the load.
    m_f->server.onJson("GET", "/sales/7", QJsonObject{{"data", detailJson(status, extra)}});
    open(listRow(status));
    // A failed check inside open returns only from open, so the pointer is tested again before it
    // is used.
    QTRY_VERIFY_WITH_TIMEOUT(m_dialog && !m_dialog->isLoading(), 2000);
}

QStringList TestSaleDetailDialog::enabledButtons() const
{
    QStringList out;
    // The order of the names fixes the order of the texts, and expected lists compare position by
    // position: print, cancel, return, confirm. Disabled and hidden buttons are both left out.
    for (const char *name : {"saleDetailPrint", "saleDetailCancel", "saleDetailReturn", "saleDetailConfirm"})
        if (button(name)->isEnabled() && button(name)->isVisible())
            out << button(name)->text();
    return out;
}

void TestSaleDetailDialog::confirmShipment()
{
    // Needs a sale whose confirm button is enabled; a click on a disabled one opens no question
    // and the wait below runs out.
    QTest::mouseClick(button("saleDetailConfirm"), Qt::LeftButton);
    ErpConfirmDialog *question = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((question = erpShownDialog<ErpConfirmDialog>()), 2000);
    // Returns without waiting for the request, so callers poll for the outcome they expect.
    QTest::mouseClick(question->confirmButton(), Qt::LeftButton);
}

void TestSaleDetailDialog::actionsFollowTheStatus_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("badge");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<bool>("returnedNote");
    // A draft can be shipped but not returned, a completed sale the other way round, and both can
    // be cancelled. Printing remains in every state.
    QTest::newRow("draft") << "draft"
                           << "草稿" << int(ErpStatusKind::draft) << QStringList{"打印", "作废", "确认发货"} << false;
    QTest::newRow("completed") << "completed"
                               << "已完成" << int(ErpStatusKind::done) << QStringList{"打印", "作废", "退货"} << false;
    // Returned and cancelled share the voided kind of badge; the extra note tells them apart and
    // shows for returned alone.
    QTest::newRow("returned") << "returned"
                              << "已退货" << int(ErpStatusKind::voided) << QStringList{"打印"} << true;
    QTest::newRow("cancelled") << "cancelled"
                               << "已作废" << int(ErpStatusKind::voided) << QStringList{"打印"} << false;
    // A code the console does not know is named in the badge and offers nothing that would change
    // the sale.
    QTest::newRow("unknown code") << "void"
                                  << "未知（void）" << int(ErpStatusKind::custom) << QStringList{"打印"} << false;
}

void TestSaleDetailDialog::actionsFollowTheStatus()
{
    QFETCH(QString, status);
    QFETCH(QString, badge);
    QFETCH(int, kind);
    QFETCH(QStringList, enabled);
    QFETCH(bool, returnedNote);
    // Row and loaded sale carry the same status here, so the buttons do not depend on which of the
    // two is showing.
    openLoaded(status);
    QCOMPARE(erpChild<ErpStatusBadge>(m_dialog, "saleDetailStatus")->label(), badge);
    QCOMPARE(int(erpChild<ErpStatusBadge>(m_dialog, "saleDetailStatus")->kind()), kind);
    QCOMPARE(enabledButtons(), enabled);
    // A disabled button stays in sight.
    QVERIFY(button("saleDetailConfirm")->isVisible() && button("saleDetailReturn")->isVisible());
    QCOMPARE(erpChild<QLabel>(m_dialog, "saleDetailReturnedNote")->isVisible(), returnedNote);
}

void TestSaleDetailDialog::documentAmountsAndLines()
{
    // The row first (no lines yet: a spinner), then the full sale.
    m_f->server.on("GET", "/sales/7", [](const FakeRequest &) {
        return FakeResponse::json(
                   QJsonObject{{"data", detailJson("completed", {{"cancel_reason", "客户改订"},
                                                                 {"shipped_at", "2024-03-05T05:00:00+08:00"}})}})
            .delayed(300);
    });
    open(listRow("completed"));
    QVERIFY(m_dialog->isLoading());
    QVERIFY(erpChild<QWidget>(m_dialog, "saleDetailItemsLoading"));
    // No count yet, although the row's items_count is 3: the number appears together with the
    // lines.
    QCOMPARE(erpChild<QLabel>(m_dialog, "saleDetailItemsTitle")->text(), QStringLiteral("商品明细"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->isLoading(), 2000);

    QCOMPARE(erpChild<QLabel>(m_dialog, "saleDetailOrderNo")->text(), QStringLiteral("XS20240305-0007"));
    // Created at 02:20:30 UTC, which is 10:20 in the zone set above; the seconds are dropped.
    QCOMPARE(erpChild<QLabel>(m_dialog, "saleDetailMeta")->text(),
             QStringLiteral("阿不都热合曼餐厅  ·  米东总仓  ·  2024-03-05 10:20"));
    // Each value label carries its caption in its object name, as in saleDetailValue:客户, so a
    // renamed caption breaks the lookup.
    auto value = [this](const QString &label) {
        return erpChild<QLabel>(m_dialog, QStringLiteral("saleDetailValue:") + label)->text();
    };
    QCOMPARE(value("客户"), QStringLiteral("阿不都热合曼餐厅"));
    QCOMPARE(value("联系电话"), QStringLiteral("0991-2856633"));
    // The customer in the answer has no member number, and a missing value shows a dash instead of
    // an empty space.
    QCOMPARE(value("会员号"), QStringLiteral("—"));
    QCOMPARE(value("仓库"), QStringLiteral("米东总仓"));
    QCOMPARE(value("销售类型"), QStringLiteral("批发"));
    // This time carries its own offset of +08:00, the same as the local zone, so the hour stays
    // 05.
    QCOMPARE(value("发货时间"), QStringLiteral("2024-03-05 05:00"));
    QCOMPARE(value("作废时间"), QStringLiteral("—"));
    QCOMPARE(value("备注"), QStringLiteral("送货上门"));

    QCOMPARE(erpChild<QLabel>(m_dialog, "saleDetailItemsTitle")->text(), QStringLiteral("商品明细（3 项）"));
    auto *table = erpChild<ErpDataTable<SaleItem>>(m_dialog, "saleDetailItemTable");
    // Reads the model rather than the painted cells. The columns are product, quantity with unit,
    // price, subtotal and profit.
    const QAbstractItemModel *m = table->model();
    auto text = [m](int row, int col) { return m->data(m->index(row, col)).toString(); };
    // Barcode and spec share a second line in the cell. The second item has neither and must show
    // no empty line, as checked below.
    QCOMPARE(text(0, 0), QStringLiteral("乌苏啤酒\n6971234500219  ·  620ml"));
    QCOMPARE(text(0, 1), QStringLiteral("2.00 箱"));
    QCOMPARE(text(0, 2), QStringLiteral("¥86.00"));
    QCOMPARE(text(0, 3), QStringLiteral("¥172.00"));
    QCOMPARE(text(0, 4), QStringLiteral("¥56.80")); // 172 − 4.80 × 2 × 12
    QCOMPARE(text(1, 0), QStringLiteral("乌苏啤酒"));
    // The rate sent is 0, which would wipe out the cost if it were used. Taken as 1 it gives 48 −
    // 4.80 × 6 × 1 = 19.20.
    QCOMPARE(text(1, 4), QStringLiteral("¥19.20")); // no rate: one bottle a unit
    // This item has no product object, so the name comes from combo_name. At 1000 bags its
    // quantity also shows the thousands separator.
    QCOMPARE(text(2, 0), QStringLiteral("天山雪花粉"));
    QCOMPARE(text(2, 1), QStringLiteral("1,000.00 袋"));
    // The sale is completed, not cancelled: the reason shows because the field holds text,
    // whatever the status.
    QCOMPARE(erpChild<QLabel>(m_dialog, "saleDetailCancelReasonText")->text(), QStringLiteral("作废原因：客户改订"));
    QVERIFY(!m_dialog->findChild<QWidget *>("saleDetailLoadError"));
}

void TestSaleDetailDialog::amountLooks_data()
{
    QTest::addColumn<QJsonObject>("fields");
    QTest::addColumn<QColor>("debtColor");
    QTest::addColumn<QString>("margin"); // "" for none
    QTest::addColumn<QStringList>("chips");
    const QColor muted = ErpTheme::semantic().textMuted;
    // Half a cent is still treated as nothing owed, so the debt stays muted. Discounts of 0.002
    // and 0.003 get no chips and no total either. The margin is 218.40 / 1092 = 20.0%.
    QTest::newRow("debt of half a cent, no discount")
        << QJsonObject{{"debt_amount", 0.005}, {"discount", 0.002}, {"coupon_discount", 0.003}} << muted
        << "毛利率 20.0%" << QStringList{};
    // Just above half a cent the debt turns amber. The empty coupon code adds no brackets, the
    // missing manual discount has no chip, and the total is 3 + 2 = 5.
    QTest::newRow("debt above, coupon without code")
        << QJsonObject{{"debt_amount", 0.006}, {"coupon_discount", 3}, {"member_discount", "2.00"}, {"coupon_code", ""}}
        << kAmber << "毛利率 20.0%" << QStringList{"优惠券 ¥3.00", "会员折扣 ¥2.00", "折扣合计 ¥5.00"};
    // With a total of 0 there is nothing to divide the profit by, so no margin is shown. The debt
    // keeps the 292 of the base sale and is amber. The chips add up to 1.5 + 5 + 0.5 = 7.
    QTest::newRow("all three, coupon code, nothing receivable")
        << QJsonObject{{"total_amount", 0},
                       {"discount", 1.5},
                       {"coupon_discount", 5},
                       {"coupon_code", "XINCHUN5"},
                       {"member_discount", 0.5}}
        << kAmber << ""
        << QStringList{"人工折扣 ¥1.50", "优惠券（XINCHUN5） ¥5.00", "会员折扣 ¥0.50", "折扣合计 ¥7.00"};
}

void TestSaleDetailDialog::amountLooks()
{
    QFETCH(QJsonObject, fields);
    QFETCH(QColor, debtColor);
    QFETCH(QString, margin);
    QFETCH(QStringList, chips);
    openLoaded("completed", fields);
    auto *debt = erpChild<ErpMoney>(m_dialog, "saleDetailDebt");
    QCOMPARE(debt->textColor(), debtColor);
    // The label may rightly be missing, and findChild then gives null, which the next line turns
    // into the "" of the data row.
    auto *rate = m_dialog->findChild<QLabel *>("saleDetailMargin");
    QCOMPARE(rate ? rate->text() : QString(), margin);
    QStringList shown;
    if (QWidget *row = m_dialog->findChild<QWidget *>("saleDetailDiscounts")) {
        // Only direct children are chips; a deep search would also return the labels and amounts
        // inside them. Children come in the order they were added, so the comparison covers the
        // order of the chips as well.
        for (QWidget *chip : row->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            const auto *label = chip->findChild<QLabel *>();
            const auto *money = chip->findChild<ErpMoney *>();
            if (label && money) {
                shown << label->text() + QLatin1Char(' ') + money->text();
                // Holds for the total chip too, not just for the single discounts.
                QCOMPARE(money->textColor(), kRed);
            }
        }
    }
    QCOMPARE(shown, chips);
    // The profit is 218.40 in all rows, so it keeps the good colour even where no margin can be
    // given.
    QCOMPARE(erpChild<ErpMoney>(m_dialog, "saleDetailProfit")->textColor(), ErpTheme::good());
}

void TestSaleDetailDialog::failedLoadKeepsTheRowUntilALaterLoad()
{
    int asked = 0;
    m_f->server.on("GET", "/sales/7", [&asked](const FakeRequest &) {
        ++asked;
        // The first answer succeeds as HTTP but its data is an empty list where a sale object is
        // expected. That has to count as a failed load and not as a sale without fields.
        return asked == 1 ? FakeResponse::json(QJsonObject{{"data", QJsonArray{}}})
                          : FakeResponse::json(QJsonObject{{"data", detailJson("completed")}});
    });
    open(listRow("draft"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->isLoading(), 2000);
    QCOMPARE(erpChild<QLabel>(m_dialog, "saleDetailLoadErrorText")->text(),
             QStringLiteral("明细加载失败：数据不存在或已被删除"));
    QCOMPARE(erpChild<QLabel>(m_dialog, "saleDetailNoItems")->text(), QStringLiteral("暂无明细数据"));
    // The row's own status still decides, and actions run on its id.
    QCOMPARE(enabledButtons(), (QStringList{"打印", "作废", "确认发货"}));

    // The confirmation brings a second read of the sale, and this one succeeds. It must clear the
    // error and replace the row with the full sale, lines included.
    confirmShipment();
    QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->findChild<QWidget *>("saleDetailLoadError"), 3000);
    QCOMPARE(m_f->server.count("/sales/7/confirm", "POST"), 1);
    QCOMPARE(m_dialog->sale().status, SaleStatus::completed);
    QCOMPARE(m_dialog->sale().items.size(), 3);
}

void TestSaleDetailDialog::confirmAsksThenReloadsAndConfirms()
{
    int asked = 0;
    m_f->server.on("GET", "/sales/7", [&asked](const FakeRequest &) {
        // Draft on the first read, completed afterwards, as if the confirmation had taken effect
        // on the server.
        return FakeResponse::json(QJsonObject{{"data", detailJson(++asked == 1 ? "draft" : "completed")}});
    });
    open(listRow("draft"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->isLoading(), 2000);
    // Drops the sign-in and the first load from the log, so the checks below see only what the
    // confirmation causes.
    m_f->server.clearLog();

    // "取消" in the question sends nothing.
    QTest::mouseClick(button("saleDetailConfirm"), Qt::LeftButton);
    ErpConfirmDialog *question = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((question = erpShownDialog<ErpConfirmDialog>()), 2000);
    QVERIFY(question->findChildren<QLabel *>().size() >= 2);
    bool hasText = false;
    // Looks through all labels for the exact question, so the test does not depend on where the
    // dialog places it.
    for (QLabel *l : question->findChildren<QLabel *>())
        hasText |= l->text() == SaleDetailDialog::confirmQuestion();
    QVERIFY(hasText);
    QCOMPARE(question->confirmButton()->text(), QStringLiteral("确认发货"));
    QTest::mouseClick(question->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<ErpConfirmDialog>(), 2000);
    // Leaves time for a request sent by mistake to reach the log; checking at once would prove
    // nothing.
    QTest::qWait(50);
    QVERIFY(m_f->server.requests().isEmpty());

    confirmShipment();
    QTRY_VERIFY_WITH_TIMEOUT(m_dialog->isRunning(), 2000);
    // While an action runs no button is enabled, printing included, so a second click cannot send
    // it twice.
    QVERIFY(enabledButtons().isEmpty());
    // The message comes last, after both reads. Once it is there, the log is complete and the
    // dialog already shows the new state, so the checks below need no further waiting.
    QTRY_COMPARE_WITH_TIMEOUT(m_f->toasts()->currentText(), QStringLiteral("操作成功"), 3000);
    QCOMPARE(m_f->toasts()->currentWidth(), std::optional<int>(200));
    // Sent once, the list read again, then the sale; only then the success.
    QStringList order;
    for (const FakeRequest &r : m_f->server.requests())
        order << r.method + QLatin1Char(' ') + r.path;
    QCOMPARE(order, (QStringList{"POST /sales/7/confirm", "GET /sales", "GET /sales/7"}));
    // The confirmation has nothing to say beyond its path, so its body is an empty object.
    QCOMPARE(m_f->server.requests().at(0).json(), QJsonObject{});
    QCOMPARE(erpChild<ErpStatusBadge>(m_dialog, "saleDetailStatus")->label(), QStringLiteral("已完成"));
    QCOMPARE(enabledButtons(), (QStringList{"打印", "作废", "退货"}));
}

void TestSaleDetailDialog::refusedActionSaysWhyAndReloadsNothing()
{
    openLoaded("draft");
    // This exact path takes the place of the general POST answer from init.
    m_f->server.onJson("POST", "/sales/7/confirm",
                       QJsonObject{{"message", "库存不足：乌苏啤酒 在米东总仓当前库存 0，需要 24，整单已回滚"}}, 422);
    m_f->server.clearLog();
    confirmShipment();
    // The server's own sentence is shown unchanged, since only it names the product and the
    // shortage.
    QTRY_COMPARE_WITH_TIMEOUT(m_f->toasts()->currentText(),
                              QStringLiteral("库存不足：乌苏啤酒 在米东总仓当前库存 0，需要 24，整单已回滚"), 3000);
    QCOMPARE(m_f->toasts()->currentColor(), kRed);
    // Errors get a wider toast than the 200 of a success.
    QCOMPARE(m_f->toasts()->currentWidth(), std::optional<int>(360));
    QVERIFY(!m_dialog->isRunning());
    // A clear refusal changed nothing on the server, so the dialog stays a draft and the same
    // steps are offered again.
    QCOMPARE(enabledButtons(), (QStringList{"打印", "作废", "确认发货"}));
    QTest::qWait(50);
    // The POST is the only request: neither the list nor the sale is read again.
    QCOMPARE(m_f->server.requests().size(), 1);
}

void TestSaleDetailDialog::actionWithoutAnswerReadsTheSaleAgain()
{
    int asked = 0;
    m_f->server.on("GET", "/sales/7", [&asked](const FakeRequest &) {
        // The server did ship it, although the console never heard back.
        return FakeResponse::json(QJsonObject{{"data", detailJson(++asked == 1 ? "draft" : "completed")}});
    });
    // A 502 does not tell whether the work was done, unlike the 422 of a refusal. The dialog must
    // therefore not claim failure and has to find out by reading again.
    m_f->server.onJson("POST", "/sales/7/confirm", QJsonObject{{"message", "Server Error"}}, 502);
    open(listRow("draft"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->isLoading(), 2000);
    m_f->server.clearLog();
    confirmShipment();
    // Only the telling part of the message is pinned, so the rest of its wording may change.
    QTRY_VERIFY_WITH_TIMEOUT(m_f->toasts()->currentText().contains(QStringLiteral("操作结果未知")), 3000);
    QCOMPARE(m_f->toasts()->currentColor(), kRed);
    // One POST, so the action is not repeated by itself; a repeat could ship the sale twice if the
    // first had worked.
    QCOMPARE(m_f->server.count("/sales/7/confirm", "POST"), 1);
    QCOMPARE(m_f->server.count("/sales", "GET"), 1);
    QCOMPARE(m_f->server.count("/sales/7", "GET"), 1);
    // What the server holds decides what is offered: shipped, so no second confirmation.
    QCOMPARE(m_dialog->sale().status, SaleStatus::completed);
    QCOMPARE(enabledButtons(), (QStringList{"打印", "作废", "退货"}));
}

void TestSaleDetailDialog::cancelAsksForAReason()
{
    openLoaded("completed");
    m_f->server.clearLog();
    struct Case {
        QString typed;
        bool confirm;
        // The JSON expected in the request, or nothing when the question is dismissed and no
        // request may go out.
        std::optional<QJsonObject> body;
    };
    // A blank reason is left out of the body rather than sent as empty text. A dismissed question
    // sends nothing even with text typed. A real reason is sent without its outer blanks.
    const QList<Case> cases{{QStringLiteral("  "), true, QJsonObject{}},
                            {QStringLiteral("写错了"), false, std::nullopt},
                            {QStringLiteral("  顾客改订  "), true, QJsonObject{{"cancel_reason", "顾客改订"}}}};
    int posted = 0;
    // Three rounds work on one dialog because the server keeps answering completed, so the cancel
    // button is there again after each reload.
    for (const Case &c : cases) {
        QTest::mouseClick(button("saleDetailCancel"), Qt::LeftButton);
        SaleCancelDialog *question = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((question = erpShownDialog<SaleCancelDialog>()), 2000);
        // The asterisks are part of the label's text and belong in the comparison.
        QCOMPARE(erpChild<QLabel>(question, "saleCancelWarning")->text(),
                 QStringLiteral("该单据已出库，作废后会**回补仓库库存**。此操作不可撤销。"));
        QCOMPARE(question->reasonField()->placeholderText(), QStringLiteral("作废原因（可选）"));
        QCOMPARE(question->reasonField()->text(), QString()); // a fresh field each time
        question->reasonField()->insert(c.typed);
        // Counts what is in the field, blanks included: the last case has 4 characters and 4
        // blanks and reads 8/200, although only 4 characters are sent.
        QCOMPARE(erpChild<QLabel>(question, "saleCancelCount")->text(), QStringLiteral("%1/200").arg(c.typed.size()));
        QCOMPARE(erpButtonFill(erpChild<QPushButton>(question, "saleCancelConfirm")), kRed);
        QTest::mouseClick(erpChild<QPushButton>(question, c.confirm ? "saleCancelConfirm" : "saleCancelDismiss"),
                          Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<SaleCancelDialog>(), 2000);
        if (c.body) {
            ++posted;
            // The log is not cleared between rounds, so the expected count grows with each
            // confirmed case.
            QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/sales/7/cancel", "POST"), posted, 2000);
            QCOMPARE(m_f->server.requestsTo("/sales/7/cancel").last().json(), *c.body);
            // The next round clicks the cancel button again, which is disabled until this action
            // is over.
            QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->isRunning(), 2000);
        } else {
            QTest::qWait(50);
            QCOMPARE(m_f->server.count("/sales/7/cancel", "POST"), posted);
        }
    }

    // The reason is held to 200 characters, pasted or typed; the warning of a draft says what a draft loses.
    QCOMPARE(SaleDetailDialog::cancelWarning(SaleStatus::draft),
             QStringLiteral("作废后单据不再计入任何统计。此操作不可撤销。"));
    // Built directly and never shown; the field's limit works without a visible window.
    SaleCancelDialog question(SaleDetailDialog::cancelWarning(SaleStatus::draft));
    question.reasonField()->insert(QString(250, QChar(u'长')));
    QCOMPARE(question.reason().size(), 200);
}

void TestSaleDetailDialog::returnTakesEachLinesOwnNumber()
{
    openLoaded("completed");
    m_f->server.clearLog();
    QTest::mouseClick(button("saleDetailReturn"), Qt::LeftButton);
    SaleReturnDialog *ret = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((ret = erpShownDialog<SaleReturnDialog>()), 2000);
    // One field per line, pre-filled with what was bought.
    QCOMPARE(ret->quantityField(0)->text(), QStringLiteral("2.00"));
    QCOMPARE(ret->quantityField(1)->text(), QStringLiteral("6.00"));
    QCOMPARE(ret->quantityField(2)->text(), QStringLiteral("1000.00"));
    QCOMPARE(erpChild<QLabel>(ret, "saleReturnBought2")->text(), QStringLiteral("已购 1,000.00 袋"));
    QCOMPARE(erpButtonFill(erpChild<QPushButton>(ret, "saleReturnSubmit")), kAmber);
    // Two lines of one product: each returns its own number. Letters never reach the field.
    ret->quantityField(0)->clear();
    QTest::keyClicks(ret->quantityField(0), "a1b");
    QCOMPARE(ret->quantityField(0)->text(), QStringLiteral("1"));
    // Blanks count as an empty field, so the line of bottles must be missing from the request.
    ret->quantityField(1)->setText("  ");
    QTest::mouseClick(erpChild<QPushButton>(ret, "saleReturnSubmit"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<SaleReturnDialog>(), 2000);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/sales/7/return", "POST"), 1, 2000);
    // Lines are told apart by unit and rate, not by product alone: product 20 appears once here,
    // as boxes of 12. The third line was sent without a rate and returns with 1, and its untouched
    // field returns all 1000 bags.
    QCOMPARE(
        m_f->server.requestsTo("/sales/7/return").at(0).json(),
        (QJsonObject{
            {"items",
             QJsonArray{QJsonObject{{"product_id", 20}, {"quantity", 1}, {"unit_name", "箱"}, {"unit_rate", 12}},
                        QJsonObject{{"product_id", 13}, {"quantity", 1000}, {"unit_name", "袋"}, {"unit_rate", 1}}}},
            {"reason", "鸢衡版退货"}}));
    QTRY_COMPARE_WITH_TIMEOUT(m_f->toasts()->currentText(), QStringLiteral("操作成功"), 3000);
}

void TestSaleDetailDialog::returnRefusesWhatCannotBeTaken()
{
    // No server and no detail dialog are needed, because collect only reads the fields and the
    // sale it was given.
    SaleReturnDialog dialog(Sale::fromJson(detailJson("completed")));
    struct Case {
        QString text;
        QString error; // "" for taken
    };
    // clang-format off
    const QList<Case> cases{{"2.001", ""}, {"2.01", "最多可退 2.00 箱"}, {"1.2.3", "请输入有效的退货数量"},
                            {".", "请输入有效的退货数量"}, {"0", ""}, {"0.00", ""}, {"", ""}};
    // clang-format on
    for (const Case &c : cases) {
        dialog.quantityField(0)->setText(c.text);
        // An empty optional means that some field was refused. A list, even an empty one, means
        // the input can be used.
        const auto lines = dialog.collect();
        QCOMPARE(lines.has_value(), c.error.isEmpty());
        // The dialog is never shown, so isVisible would be false for all its labels. isVisibleTo
        // asks whether the label would show along with the dialog.
        QCOMPARE(dialog.errorLabel(0)->isVisibleTo(&dialog), !c.error.isEmpty());
        if (!c.error.isEmpty()) {
            QCOMPARE(dialog.errorLabel(0)->text(), c.error);
            continue;
        }
        // Within the cent of what was bought, the bought quantity itself is returned; 0 or nothing leaves it out.
        const bool taken = !lines->isEmpty() && lines->first().productId == 20 && lines->first().unitName == "箱";
        QCOMPARE(taken, c.text == "2.001");
        if (taken)
            QCOMPARE(lines->first().quantity, 2.0);
    }
    // A refused field keeps the dialog open with what was typed.
    dialog.quantityField(0)->setText("9");
    // 9 is more than the 2 bought, and it is not quietly lowered to 2.
    QVERIFY(!dialog.collect());
    QCOMPARE(dialog.quantityField(0)->text(), QStringLiteral("9"));
    // Pasted text is filtered like typed text.
    dialog.quantityField(1)->clear();
    dialog.quantityField(1)->insert(QStringLiteral("3件x"));
    QCOMPARE(dialog.quantityField(1)->text(), QStringLiteral("3"));
}

void TestSaleDetailDialog::returnOfNothingSendsNothing()
{
    openLoaded("completed");
    m_f->server.clearLog();
    QTest::mouseClick(button("saleDetailReturn"), Qt::LeftButton);
    SaleReturnDialog *ret = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((ret = erpShownDialog<SaleReturnDialog>()), 2000);
    // Zero, empty and 0.00 are three ways of returning nothing, one for each line. The dialog
    // accepts them and closes, but there is nothing to post.
    ret->quantityField(0)->setText("0");
    ret->quantityField(1)->clear();
    ret->quantityField(2)->setText("0.00");
    QTest::mouseClick(erpChild<QPushButton>(ret, "saleReturnSubmit"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<SaleReturnDialog>(), 2000);
    QTest::qWait(100);
    QVERIFY(m_f->server.requests().isEmpty());
    QVERIFY(!m_f->toasts()->isShowing());
    QVERIFY(!m_dialog->isRunning());

    // "取消" answers nothing either.
    QTest::mouseClick(button("saleDetailReturn"), Qt::LeftButton);
    // The first return dialog is gone by now, so the pointer has to be fetched again.
    QTRY_VERIFY_WITH_TIMEOUT((ret = erpShownDialog<SaleReturnDialog>()), 2000);
    QTest::mouseClick(erpChild<QPushButton>(ret, "saleReturnCancel"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<SaleReturnDialog>(), 2000);
    QTest::qWait(50);
    QVERIFY(m_f->server.requests().isEmpty());
}

void TestSaleDetailDialog::closingWhileAnActionRunsShowsNothing()
{
    openLoaded("draft");
    m_f->server.on("POST", "/sales/7/confirm", [](const FakeRequest &) {
        // The 400 ms leave time to close the dialog while the confirmation is still under way.
        return FakeResponse::json(QJsonObject{{"message", "ok"}}).delayed(400);
    });
    m_f->server.clearLog();
    confirmShipment();
    QTRY_VERIFY_WITH_TIMEOUT(m_dialog && m_dialog->isRunning(), 2000);
    // Closing stays possible during an action, although the action buttons are disabled.
    QTest::mouseClick(erpChild<QToolButton>(m_dialog, "saleDetailClose"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!m_dialog, 2000); // closed and gone
    // The confirmation still completes on the server and the list is read again; nothing is said.
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/sales", "GET"), 1, 3000);
    QTest::qWait(100);
    QCOMPARE(m_f->server.count("/sales/7/confirm", "POST"), 1);
    // With the dialog gone nobody needs the single sale, so it is not read.
    QCOMPARE(m_f->server.count("/sales/7", "GET"), 0);
    QVERIFY(!m_f->toasts()->isShowing());
}

void TestSaleDetailDialog::aLateFirstLoadDoesNotUndoANewerOne()
{
    int asked = 0;
    m_f->server.on("GET", "/sales/7", [&asked](const FakeRequest &) {
        // The first read is slow and says draft; the one after the confirmation is quick and says completed.
        if (++asked == 1)
            return FakeResponse::json(QJsonObject{{"data", detailJson("draft")}}).delayed(700);
        return FakeResponse::json(QJsonObject{{"data", detailJson("completed")}});
    });
    open(listRow("draft"));
    QVERIFY(m_dialog->isLoading());
    // Works while the first load is still running, because the status of the row already allows
    // shipping.
    confirmShipment();
    QTRY_COMPARE_WITH_TIMEOUT(m_f->toasts()->currentText(), QStringLiteral("操作成功"), 3000);
    QCOMPARE(m_dialog->sale().status, SaleStatus::completed);
    // Longer than the 700 ms of the slow answer, counted from a later moment, so that answer has
    // surely arrived. Applied by mistake, it would turn the sale back into a draft and offer a
    // second shipment.
    QTest::qWait(900); // the first answer has come and gone
    QCOMPARE(asked, 2);
    QCOMPARE(m_dialog->sale().status, SaleStatus::completed);
    QCOMPARE(enabledButtons(), (QStringList{"打印", "作废", "退货"}));
}

void TestSaleDetailDialog::printOpensTheReceiptDialog()
{
    // The receipt dialog asks for the printers; an empty list is enough for it to open.
    m_f->server.onJson("GET", "/system/printers", QJsonObject{{"data", QJsonObject{{"items", QJsonArray{}}}}});
    // A returned sale offers printing and nothing else, so this also covers printing of a closed
    // sale.
    openLoaded("returned");
    QTest::mouseClick(button("saleDetailPrint"), Qt::LeftButton);
    QuarnPrintReceiptDialog *print = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((print = erpShownDialog<QuarnPrintReceiptDialog>()), 2000);
    QCOMPARE(print->saleId(), 7);
    // Closes only the receipt dialog; the sale below it must stay open and visible.
    print->reject();
    QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<QuarnPrintReceiptDialog>(), 2000);
    QVERIFY(m_dialog && m_dialog->isVisible());
}

// By the time the main function supplied here starts, the time zone at the top has been set. The
// moc file has to follow the class, which is defined in this .cpp.
QTEST_MAIN(TestSaleDetailDialog)
#include "tst_sale_detail_dialog.moc"
