/*
 * Runs the serial number page, with its ledger tab and its trace tab, against a fake HTTP server.
 * The ledger is loaded from /serials whichever tab opens first, while /serials/lookup is asked
 * only when a number is entered. A fresh fixture with default answers for both paths is made
 * before each test function; a test replaces an answer first, then calls makePage() and, for the
 * trace, traceText(). The trace tab's widgets exist only once that tab has been opened, so
 * traceText() needs it to be open. Answers arrive later, so tests wait on the table, the trace
 * face or the controller flags before they read any text.
 */
#include "app/screens/batch/serial_page.h"
#include "app/screens/page_table.h"
#include "app/state/batch/serial_controller.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_status_badge.h"
#include "erp_ui/components/erp_tab_view.h"
#include "erp_ui/tokens/erp_theme.h"
#include "session_fixture.h"
#include "widget_finders.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class TestSerialPage : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void keysOpenTheirTabAndBothLoadTheLedger_data();
    void keysOpenTheirTabAndBothLoadTheLedger();
    void statusInBothTabs_data();
    void statusInBothTabs();
    void ledgerRowsCountsAndCap();
    void failedOrEmptyLedgerCanBeReadAgain();
    void blankNumberSaysSoWithoutARequest();
    void traceFieldTakesTheFocusWhenFirstShown();
    void foundFlag_data();
    void foundFlag();
    void warrantyCard_data();
    void warrantyCard();
    void theNumberLastEnteredWins();
    void traceFailureAndUnreadableAnswer();

private:
    SerialPage *makePage(int tab = SerialPage::ledgerTab);
    void traceText(const QString &text);

    std::unique_ptr<SessionFixture> m_f;
    // The default ledger handler reads this when a request arrives, so a test may change the rows
    // after init() and before makePage().
    QJsonArray m_rows;
    SerialPage *m_page = nullptr;
};

namespace {
QJsonObject serial(const QString &no, const QString &status)
{
    return QJsonObject{
        {"serial_no", no}, {"product_name", "扫码枪 X1"}, {"warehouse_name", "米东总仓"}, {"status", status}};
}

// The unit has no customer phone, which lets a test check that an empty value gets no line. An
// empty warranty leaves the key out instead of sending an empty object.
QJsonObject foundUnit(const QJsonObject &warranty = {})
{
    QJsonObject o{{"found", true},
                  {"serial_no", "SN-001"},
                  {"serial_status", "sold"},
                  {"product", QJsonObject{{"name", "扫码枪 X1"}, {"unit", "台"}}},
                  {"warehouse", QJsonObject{{"name", "米东总仓"}}},
                  {"sale", QJsonObject{{"order_no", "XS20241105001"}, {"customer_name", "买买提"}}},
                  {"sold_at", "2024-11-05 10:20:00"}};
    if (!warranty.isEmpty())
        o.insert("warranty", warranty);
    return o;
}

QString kvText(QWidget *scope, const QString &label)
{
    const QList<QLabel *> found = scope->findChildren<QLabel *>(QStringLiteral("serialKv:") + label);
    return found.isEmpty() ? QStringLiteral("<none>") : found.first()->text();
}
} // namespace

void TestSerialPage::init()
{
    m_f = std::make_unique<SessionFixture>();
    // One unit in stock, one sold, and one with a status the page does not know. The in-stock
    // count tested later relies on this mix.
    m_rows = QJsonArray{serial("SN-001", "in_stock"), serial("SN-002", "sold"), serial("SN-003", "scrapped")};
    m_f->server.on("GET", "/serials", [this](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"data", m_rows}});
    });
    // Wrapped in "data" here, while other tests send the unit bare; the reader accepts both
    // shapes.
    m_f->server.onJson("GET", "/serials/lookup", QJsonObject{{"data", foundUnit()}});
    QVERIFY(m_f->signIn());
}

void TestSerialPage::cleanup()
{
    // The window inside the fixture owns the page and deletes it in reset(), so the pointer is
    // cleared first.
    m_page = nullptr;
    m_f.reset();
}

SerialPage *TestSerialPage::makePage(int tab)
{
    // The window is built by hand because the page's constructor needs the tab to open on. Storing
    // it in the fixture lets cleanup() end it together with the session and the server that the
    // page refers to.
    m_f->window = std::make_unique<QWidget>();
    m_f->window->resize(1280, 800);
    auto *layout = new QVBoxLayout(m_f->window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_page = new SerialPage(*m_f->api, *m_f->session, tab, m_f->window.get());
    layout->addWidget(m_page);
    // Owned by the window through its parent, so no pointer to it is kept.
    new ErpToastHost(m_f->window.get());
    m_f->window->show();
    return m_page;
}

void TestSerialPage::traceText(const QString &text)
{
    auto *field = erpChild<QLineEdit>(m_page, "serialTraceField");
    field->setText(text);
    // The trace is started with the Return key and not with the button, because the button is
    // disabled while a trace is running.
    QTest::keyClick(field, Qt::Key_Return);
}

void TestSerialPage::keysOpenTheirTabAndBothLoadTheLedger_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("tab");
    QTest::newRow("batch.serials") << "batch.serials" << 0;
    QTest::newRow("batch.lookup") << "batch.lookup" << 1;
}

void TestSerialPage::keysOpenTheirTabAndBothLoadTheLedger()
{
    QFETCH(QString, key);
    QFETCH(int, tab);
    const PageFactory factory = quarnPageTable().value(key);
    QVERIFY(factory);
    // Made without a parent, so the unique_ptr is the sole owner and deletes the page at the end
    // of the test.
    std::unique_ptr<QWidget> widget(factory(PageContext{*m_f->api, *m_f->session}, nullptr));
    auto *page = qobject_cast<SerialPage *>(widget.get());
    QVERIFY(page);
    QCOMPARE(page->tabs()->currentIndex(), tab);
    // Three rows must arrive for both keys: opening on the trace tab loads the ledger as well.
    QTRY_COMPARE(page->controller()->rows().size(), 3);
    // Counted before the two extra pages below are built, so that nothing they send can enter the
    // count.
    QCOMPARE(m_f->server.count("/serials"), 1);
    QCOMPARE(m_f->server.count("/serials/lookup"), 0);
    // A tab number out of range is moved to the nearest valid one: 5 becomes 1 and -1 becomes 0.
    QCOMPARE(SerialPage(*m_f->api, *m_f->session, 5).tabs()->currentIndex(), 1);
    QCOMPARE(SerialPage(*m_f->api, *m_f->session, -1).tabs()->currentIndex(), 0);
    // Lets the event loop deal with whatever the two short-lived pages left pending while the
    // fixture still exists.
    QTest::qWait(50);
}

void TestSerialPage::statusInBothTabs_data()
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("ledger");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("trace");
    // The two tabs word the same code differently, for instance 已售 in the ledger and 已售出 in the
    // trace, so each has its own column.
    QTest::newRow("sold") << "sold"
                          << "已售" << c.infoColor << "已售出";
    QTest::newRow("returned") << "returned"
                              << "已退" << c.warningColor << "已退货";
    QTest::newRow("in_stock") << "in_stock"
                              << "在库" << c.successColor << "在库";
    // An empty code reads as in stock in the ledger but as a dash in the trace.
    QTest::newRow("empty") << ""
                           << "在库" << c.successColor << "—";
    // An unknown state is shown as its code in a neutral badge, never as stock.
    QTest::newRow("scrapped") << "scrapped"
                              << "scrapped" << erpStatusColor(ErpStatusKind::custom) << "scrapped";
}

void TestSerialPage::statusInBothTabs()
{
    QFETCH(QString, code);
    QFETCH(QString, ledger);
    QFETCH(QColor, color);
    QFETCH(QString, trace);
    m_rows = QJsonArray{serial("SN-9", code)};
    QJsonObject unit = foundUnit();
    // Overwrites the "sold" that foundUnit() sets, so both tabs are given the same code.
    unit.insert("serial_status", code);
    m_f->server.onJson("GET", "/serials/lookup", unit);
    makePage();
    QTRY_COMPARE(m_page->table()->rowCount(), 1);
    const ErpCell badge = m_page->table()->cellAt(0, 3);
    QCOMPARE(badge.text, ledger);
    QCOMPARE(badge.color, color);
    // The tab has to be opened first, since the trace field does not exist before that.
    m_page->tabs()->setCurrentIndex(SerialPage::traceTab);
    traceText(QStringLiteral("SN-9"));
    QTRY_COMPARE(m_page->traceFace(), SerialPage::TraceFace::found);
    QCOMPARE(kvText(m_page, QStringLiteral("当前状态")), trace);
}

void TestSerialPage::ledgerRowsCountsAndCap()
{
    // This row has an empty product_name, so its name must come from the nested product. It also
    // has no status key and does not add to the in-stock count, which stays at 1 of 4.
    m_rows.append(
        QJsonObject{{"serial_no", "SN-004"}, {"product_name", ""}, {"product", QJsonObject{{"name", "称重秤"}}}});
    makePage();
    QTRY_COMPARE(m_page->listBody()->view(), ErpPagedView::rows);
    QCOMPARE(m_page->table()->cellAt(3, 1).text, QStringLiteral("称重秤"));
    // "scrapped" is not counted as in stock.
    QCOMPARE(erpChild<QLabel>(m_page, "serialLedgerCount")->text(), QStringLiteral("4 个序列号 · 1 个在库"));
    QVERIFY(!erpChild<QLabel>(m_page, "serialCapped")->isVisibleTo(m_page));

    QJsonArray many;
    for (int i = 0; i < 200; ++i)
        many.append(serial(QStringLiteral("SN-%1").arg(i), "in_stock"));
    // 200 rows of 320 make the list capped. The count line then speaks of the loaded numbers,
    // because the 200 are not the whole ledger.
    m_f->server.onJson("GET", "/serials", QJsonObject{{"data", many}, {"total", 320}});
    erpChild<QPushButton>(m_page, "serialRefresh")->click();
    // The table holds four rows until the reload lands, so waiting for 200 is what shows that the
    // new answer is in.
    QTRY_COMPARE(m_page->table()->rowCount(), 200);
    QVERIFY(erpChild<QLabel>(m_page, "serialCapped")->isVisibleTo(m_page));
    QCOMPARE(erpChild<QLabel>(m_page, "serialCapped")->text(), QStringLiteral("只显示前 200 条"));
    QCOMPARE(erpChild<QLabel>(m_page, "serialLedgerCount")->text(),
             QStringLiteral("已加载的 200 个序列号 · 200 个在库"));
}

void TestSerialPage::failedOrEmptyLedgerCanBeReadAgain()
{
    // Takes the ledger through three answers in turn, a failure, an empty list and rows, using the
    // button that each state offers to get to the next.
    m_f->server.onJson("GET", "/serials", QJsonObject{{"message", "序列号服务维护中"}}, 422);
    makePage();
    QTRY_COMPARE(m_page->listBody()->view(), ErpPagedView::error);
    QCOMPARE(erpChild<QLabel>(m_page, "serialErrorText")->text(), QStringLiteral("序列号服务维护中"));
    m_f->server.onJson("GET", "/serials", QJsonObject{{"data", QJsonArray{}}});
    erpChild<QPushButton>(m_page, "serialRetry")->click();
    QTRY_COMPARE(m_page->listBody()->view(), ErpPagedView::empty);
    ErpEmptyState *empty = m_page->listBody()->emptyState();
    QCOMPARE(empty->title(), QStringLiteral("还没有序列号记录"));
    // The empty view offers its own refresh button, so the ledger can be read again from there.
    QVERIFY(empty->showsAction());
    QCOMPARE(empty->actionButton()->text(), QStringLiteral("刷新"));
    m_f->server.on("GET", "/serials", [this](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"data", m_rows}});
    });
    empty->actionButton()->click();
    QTRY_COMPARE(m_page->listBody()->view(), ErpPagedView::rows);
    // Three requests: the first load, the retry and the refresh from the empty view. Neither
    // button may send more than one.
    QCOMPARE(m_f->server.count("/serials"), 3);
}

void TestSerialPage::blankNumberSaysSoWithoutARequest()
{
    makePage(SerialPage::traceTab);
    // Waits for the ledger load to finish, so that only the trace can change anything from here
    // on.
    QTRY_VERIFY(!m_page->controller()->loading());
    auto *clear = erpChild<QPushButton>(m_page, "serialTraceClear");
    QCOMPARE(m_page->traceFace(), SerialPage::TraceFace::placeholder);
    QVERIFY(!clear->isVisibleTo(m_page));
    // Spaces alone count as blank. The page answers with its own message at once, which is why no
    // wait is needed before the checks.
    traceText(QStringLiteral("   "));
    QCOMPARE(m_page->traceFace(), SerialPage::TraceFace::error);
    QCOMPARE(erpChild<QLabel>(m_page, "serialTraceError")->text(), QStringLiteral("请输入序列号"));
    QVERIFY(clear->isVisibleTo(m_page));
    // Clearing empties the field and also takes the error away, back to the placeholder face.
    clear->click();
    QCOMPARE(erpChild<QLineEdit>(m_page, "serialTraceField")->text(), QString());
    QCOMPARE(m_page->traceFace(), SerialPage::TraceFace::placeholder);
    // A request sent by mistake would need a moment to reach the server; without this pause a
    // count of 0 would prove little.
    QTest::qWait(50);
    QCOMPARE(m_f->server.count("/serials/lookup"), 0);

    // A number is sent trimmed.
    traceText(QStringLiteral("  SN-001 "));
    QTRY_COMPARE(m_page->traceFace(), SerialPage::TraceFace::found);
    QCOMPARE(m_f->server.requestsTo("/serials/lookup").first().query.value("serial_no"), QStringLiteral("SN-001"));
    // A number with "+", "&" and "#" reaches the server as typed.
    traceText(QStringLiteral("A+B&C#1"));
    // The second lookup, after SN-001. Left unescaped in a URL, "&" would end the value, "#" would
    // start the fragment and "+" could be read as a space.
    QTRY_COMPARE(m_f->server.count("/serials/lookup"), 2);
    QCOMPARE(m_f->server.requestsTo("/serials/lookup").last().query.value("serial_no"), QStringLiteral("A+B&C#1"));
}

void TestSerialPage::traceFieldTakesTheFocusWhenFirstShown()
{
    makePage(SerialPage::ledgerTab);
    // A widget can only have the focus in an active window, so the check at the end means nothing
    // before this.
    QVERIFY(QTest::qWaitForWindowActive(m_f->window.get()));
    // The trace's widgets are made when its tab is first opened; its field then takes the focus.
    QVERIFY(!m_page->findChild<QLineEdit *>("serialTraceField"));
    m_page->tabs()->setCurrentIndex(SerialPage::traceTab);
    auto *field = erpChild<QLineEdit>(m_page, "serialTraceField");
    // Waited for, since the focus may arrive after the tab change has returned.
    QTRY_VERIFY(field->hasFocus());
}

void TestSerialPage::foundFlag_data()
{
    QTest::addColumn<QJsonValue>("found");
    QTest::addColumn<bool>("shown");
    // The flag is read loosely: "yes" and 1 count as true like a real true. "no" is text that is
    // not empty and still counts as false, as does a missing flag.
    QTest::newRow("yes") << QJsonValue("yes") << true;
    QTest::newRow("1") << QJsonValue(1) << true;
    QTest::newRow("true") << QJsonValue(true) << true;
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << false;
    QTest::newRow("false") << QJsonValue(false) << false;
    QTest::newRow("0") << QJsonValue(0) << false;
    QTest::newRow("no") << QJsonValue("no") << false;
}

void TestSerialPage::foundFlag()
{
    QFETCH(QJsonValue, found);
    QFETCH(bool, shown);
    // The answer carries a product even when the number is not found, so the flag alone must
    // decide the face. The message is empty, which makes the page use its own wording.
    QJsonObject answer{{"serial_no", "SN-404"}, {"message", ""}, {"product", QJsonObject{{"name", "扫码枪"}}}};
    // The "absent" row must send no key at all, which is why Undefined is not inserted.
    if (!found.isUndefined())
        answer.insert("found", found);
    m_f->server.onJson("GET", "/serials/lookup", QJsonObject{{"data", answer}});
    makePage(SerialPage::traceTab);
    traceText(QStringLiteral("SN-404"));
    // Both conditions are needed: tracing must be over, and the answer must have been read into a
    // lookup, before the face is final.
    QTRY_VERIFY(!m_page->controller()->tracing() && m_page->controller()->lookup());
    QCOMPARE(m_page->traceFace(), shown ? SerialPage::TraceFace::found : SerialPage::TraceFace::notFound);
    if (!shown) {
        QCOMPARE(erpChild<QLabel>(m_page, "serialTraceNotFound")->text(), QStringLiteral("系统中查不到该序列号"));
        // The number is shown again with the message, so the user sees which one was not found.
        QCOMPARE(erpChild<QLabel>(m_page, "serialTraceNotFoundNumber")->text(), QStringLiteral("SN-404"));
    }
}

void TestSerialPage::warrantyCard_data()
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    QTest::addColumn<QJsonObject>("warranty");
    QTest::addColumn<bool>("card");
    QTest::addColumn<QString>("months");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QColor>("badge");
    QTest::newRow("active, 30 days left") << QJsonObject{{"state", "active"},
                                                         {"label", "保修中"},
                                                         {"months", 12},
                                                         {"expires_at", "2025-11-05"},
                                                         {"days_left", 30}}
                                          << true << "12 个月"
                                          << "2025-11-05"
                                          << "30 天" << c.successColor;
    // The 5 days must not be shown as time remaining: once the state is expired the line is
    // dropped and the badge turns faint.
    QTest::newRow("expired, 5 days") << QJsonObject{{"state", "expired"},
                                                    {"label", "已过保"},
                                                    {"months", 12},
                                                    {"expires_at", "2024-01-01"},
                                                    {"days_left", 5}}
                                     << true << "12 个月"
                                     << "2024-01-01"
                                     << "<none>" << c.textFaint;
    // An end date alone is enough for a card. Zero months then reads 无质保, and without a state
    // there is no badge.
    QTest::newRow("no months, an end") << QJsonObject{{"months", 0}, {"expires_at", "2025-01-01"}} << true << "无质保"
                                       << "2025-01-01"
                                       << "<none>" << QColor();
    // With neither months nor an end there is no card at all. The empty texts are fillers, as they
    // are not compared when card is false.
    QTest::newRow("no months, no end") << QJsonObject{{"months", 0}} << false << ""
                                       << ""
                                       << "" << QColor();
}

void TestSerialPage::warrantyCard()
{
    QFETCH(QJsonObject, warranty);
    QFETCH(bool, card);
    QFETCH(QString, months);
    QFETCH(QString, end);
    QFETCH(QString, left);
    QFETCH(QColor, badge);
    m_f->server.onJson("GET", "/serials/lookup", foundUnit(warranty));
    makePage(SerialPage::traceTab);
    traceText(QStringLiteral("SN-001"));
    QTRY_COMPARE(m_page->traceFace(), SerialPage::TraceFace::found);
    QCOMPARE(kvText(m_page, QStringLiteral("销售单号")), QStringLiteral("XS20241105001"));
    QCOMPARE(kvText(m_page, QStringLiteral("联系电话")), QStringLiteral("<none>")); // empty: no line
    const QList<QWidget *> cards = m_page->findChildren<QWidget *>(QStringLiteral("serialWarrantyCard"));
    // Looks for the card without requiring it, because its absence is a valid result here.
    QCOMPARE(!cards.isEmpty(), card);
    if (card) {
        QCOMPARE(kvText(m_page, QStringLiteral("质保期")), months);
        QCOMPARE(kvText(m_page, QStringLiteral("到期日")), end);
        QCOMPARE(kvText(m_page, QStringLiteral("剩余")), left);
    }
    const QList<ErpStatusBadge *> badges =
        m_page->findChildren<ErpStatusBadge *>(QStringLiteral("serialWarrantyBadge"));
    // One comparison covers both cases: a valid colour demands a badge and an invalid one demands
    // that there is none.
    QCOMPARE(!badges.isEmpty(), badge.isValid());
    if (badge.isValid())
        QCOMPARE(badges.first()->color(), badge);
}

void TestSerialPage::theNumberLastEnteredWins()
{
    // The answer repeats the number it was asked for, so the page's text tells which answer was
    // used. SN-SLOW takes 600 ms and any other number 50 ms, so the first request is answered
    // last.
    m_f->server.on("GET", "/serials/lookup", [](const FakeRequest &r) {
        const QString no = r.query.value("serial_no");
        QJsonObject unit = foundUnit();
        unit.insert("serial_no", no);
        return FakeResponse::json(unit).delayed(no == QLatin1String("SN-SLOW") ? 600 : 50);
    });
    makePage(SerialPage::traceTab);
    traceText(QStringLiteral("SN-SLOW"));
    // Read straight after the key press: the flag must be set at once, not when the answer comes.
    QVERIFY(m_page->controller()->tracing());
    QVERIFY(!erpChild<QPushButton>(m_page, "serialTraceButton")->isEnabled());
    QCOMPARE(erpChild<QPushButton>(m_page, "serialTraceButton")->text(), QStringLiteral("查询中…"));
    traceText(QStringLiteral("SN-FAST")); // Enter starts another
    QTRY_COMPARE(m_page->traceFace(), SerialPage::TraceFace::found);
    // About 50 ms after the second entry the page already shows SN-FAST, while the slow answer is
    // still on its way.
    QCOMPARE(kvText(m_page, QStringLiteral("序列号")), QStringLiteral("SN-FAST"));
    // The older answer lands later and is dropped.
    QTRY_COMPARE(m_f->server.count("/serials/lookup"), 2);
    // Longer than the 600 ms delay, so the slow answer has had time to arrive and the checks below
    // really test that it is ignored.
    QTest::qWait(800);
    QCOMPARE(m_page->controller()->lookup()->serialNo, QStringLiteral("SN-FAST"));
    QCOMPARE(kvText(m_page, QStringLiteral("序列号")), QStringLiteral("SN-FAST"));
    // The dropped answer must not leave the page looking busy either.
    QVERIFY(!m_page->controller()->tracing());
}

void TestSerialPage::traceFailureAndUnreadableAnswer()
{
    m_f->server.onJson("GET", "/serials/lookup", QJsonObject{{"message", "追溯服务维护中"}}, 422);
    makePage(SerialPage::traceTab);
    traceText(QStringLiteral("SN-1"));
    QTRY_COMPARE(m_page->traceFace(), SerialPage::TraceFace::error);
    QCOMPARE(erpChild<QLabel>(m_page, "serialTraceError")->text(), QStringLiteral("追溯服务维护中"));
    // The request succeeds, but "data" is a list where an object is expected. This must end in a
    // format error and not in a "not found".
    m_f->server.onJson("GET", "/serials/lookup", QJsonObject{{"data", QJsonArray{1, 2}}});
    traceText(QStringLiteral("SN-1"));
    // Waits for the trace to end and not for the error face, which the earlier failure had already
    // brought up. The changed text is what proves that the second answer was handled.
    QTRY_VERIFY(!m_page->controller()->tracing());
    QCOMPARE(m_page->traceFace(), SerialPage::TraceFace::error);
    QCOMPARE(erpChild<QLabel>(m_page, "serialTraceError")->text(), QStringLiteral("数据格式异常"));
    // Switching tabs keeps the field's text.
    m_page->tabs()->setCurrentIndex(SerialPage::ledgerTab);
    m_page->tabs()->setCurrentIndex(SerialPage::traceTab);
    QCOMPARE(erpChild<QLineEdit>(m_page, "serialTraceField")->text(), QStringLiteral("SN-1"));
}

QTEST_MAIN(TestSerialPage)
#include "tst_serial_page.moc"
