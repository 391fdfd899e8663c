// The partner statements: the readers' first-present-key rule, the controller over real HTTP (the kind and the
// partner in the paths and keys, superseded answers dropped, a change of kind emptying the list and the selection
// at once), and the page: the partner filter, the highlighted entry, the pane's faces in order and the lines' cells.
#include "app/screens/finance/statement_page.h"
#include "app/screens/list/card_list_view.h"
#include "app/screens/list/erp_data_table.h"
#include "app/screens/page_table.h"
#include "app/state/finance/statement_controller.h"
#include "erp_ui/components/erp_chip.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_stat_card.h"
#include "sample_business.h"
#include "session_fixture.h"
#include "toast_probe.h"
#include "widget_finders.h"
#include "widget_input.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {
// The balance travels as text with two decimals, so 486 is sent as "486.00" and the readers must
// accept a number written as a string.
QJsonObject partner(qint64 id, const QString &name, const QString &phone, double balance)
{
    return QJsonObject{{"id", id}, {"name", name}, {"phone", phone}, {"balance", QString::number(balance, 'f', 2)}};
}

// The tests address these rows by position, so their order is part of the fixture: row 0 is
// partner 1, row 1 is partner 11, row 2 is partner 14. Rows 1 and 2 share the phone prefix 0991,
// which gives the phone filter two hits, and row 3 has neither name nor phone, which exercises the
// placeholder name.
QJsonArray customers()
{
    return {partner(1, "艾力·买买提", "13899001122", 486), partner(11, "迪丽努尔餐厅", "0991-4812235", 2360),
            partner(14, "Hongshan Hotel", "0991-5553018", 0), partner(16, "", "", -20)};
}

// Two rows against the customers' four, so the size of a list already tells which kind was read.
// The first phone starts with 13899 like that of customer 1, so one keyword finds one partner in
// either kind.
QJsonArray suppliers()
{
    return {partner(12, "若羌红枣合作社", "13899123456", 12800), partner(4, "伊犁粮油贸易公司", "13779920331", 16450)};
}

// The totals mix text and numbers on purpose of the readers' number parsing. With the closing of
// 1050.5 that init() passes, the figures add up: 100 + 1250.5 - 300 = 1050.5. Other closings may
// be passed without touching the rest, since the page is expected to show the closing as sent.
QJsonObject statementAnswer(double closing, QJsonArray lines)
{
    return QJsonObject{{"data", QJsonObject{{"opening", "100.00"},
                                            {"debit_total", 1250.5},
                                            {"credit_total", "300"},
                                            {"closing", closing},
                                            {"lines", lines}}}};
}

// The first line only increases and the second only decreases, so each amount column has one
// filled and one zero cell. The second balance is 0 and not the running 1300.50, which lets
// figuresAndLineCells() check that a zero balance is still written out as 0.00.
QJsonArray someLines()
{
    return {QJsonObject{{"date", "2026-12-01"},
                        {"no", "XS202612010001"},
                        {"summary", "销售出库，挂账"},
                        {"debit", 1250.5},
                        {"credit", 0},
                        {"balance", 1350.5}},
            QJsonObject{
                {"date", "2026-12-08"}, {"no", ""}, {"summary", ""}, {"debit", 0}, {"credit", "50"}, {"balance", 0}}};
}

QString cellText(ErpDataTableView *table, int row, int column)
{
    return table->cellAt(row, column).text;
}

// Typed as a user types it: the text replaces what the field holds.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    // An empty text has no key to press, so Backspace deletes the selection instead. On a field
    // that is already empty it changes nothing.
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        erpTypeText(edit, text);
}

// Keeps the order of the rows, so comparing the result checks the order as well as the members. A
// partner without a name stays in the list as an empty string.
QStringList namesOf(const QList<StatementPartnerRow> &rows)
{
    QStringList out;
    for (const StatementPartnerRow &r : rows)
        out << r.name;
    return out;
}
} // namespace

// Each test runs against a fake server whose routes read this object's members when a request
// arrives. Changing a member therefore alters the next answer, not one already given: a test sets
// a delay, a status or the statement first and then clicks or calls the controller. Tests of pure
// reading call the fromJson functions, tests of overlapping requests drive a StatementController
// directly, and the others go through a page in a shown window.
class TestStatements : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    // Qt Test pairs a slot with the one of the same name ending in _data and runs it once for each
    // row found there, with init() and cleanup() around every row.
    void partnerReadsTheFirstPresentKey_data();
    void partnerReadsTheFirstPresentKey();
    void statementReadsTheFirstPresentKey();
    void linesAndItemsRead();

    void openingSendsTheCustomersAtOnce();
    void kindChipsReadTheOtherKindOnly();
    void statementRequestNamesTheKindAndThePartner();
    void supersededPartnerAnswerIsDropped_data();
    void supersededPartnerAnswerIsDropped();
    void kindChangeEmptiesTheListAndTheSelectionAtOnce();
    void supersededStatementIsDropped_data();
    void supersededStatementIsDropped();
    void statementOfTheKindBeforeIsDropped();

    void partnerFilterByNameOrPhone();
    void emptyListsSaySo();
    void highlightedEntryFollowsTheSelectedPartner();
    void paneFacesInOrder();
    void paneSaysAFailureAndReadsAgain();
    void statementThatIsNoObjectSaysNoData();
    void figuresAndLineCells();
    void closingAccent_data();
    void closingAccent();
    void failedRefreshKeepsThePartnersAndSaysSo();
    void failedFirstReadTakesTheListsPlace();

    void pageTableOpensTheCustomers();
    void sampleBusinessStatements();

private:
    StatementPage *makePage(const QString &kind = QStringLiteral("customer"));
    void serve();

    // Owns the server, the client and the session that the pages and controllers of a test are
    // built on, so it has to outlive them.
    std::unique_ptr<SessionFixture> m_f;
    // Owns the page under test through the widget tree; a second makePage() in the same test
    // deletes the first page.
    std::unique_ptr<QWidget> m_window;
    // A kind that is missing here is answered without delay, because value() then gives 0.
    QMap<QString, int> m_partnerDelay;   // by kind
    QMap<QString, int> m_partnerStatus;  // by kind
    QMap<QString, int> m_statementDelay; // by the partner's id
    // Any value but 200 makes every statement request fail with this status, whoever the partner
    // is.
    int m_statementStatus = 200;
    // The whole answer with its "data" envelope, so a test can also put something there that is no
    // object.
    QJsonObject m_statement;
};

// Qt Test uses one object for all tests, so what an earlier test left in the members has to be
// reset here. A failed sign-in fails init(), and the test function it was meant for is then not
// run.
void TestStatements::init()
{
    m_f = std::make_unique<SessionFixture>(1500);
    m_partnerDelay.clear();
    m_partnerStatus.clear();
    m_statementDelay.clear();
    m_statementStatus = 200;
    m_statement = statementAnswer(1050.5, someLines());
    serve();
    QVERIFY(m_f->signIn());
}

void TestStatements::cleanup()
{
    // The window goes first because its page was built with references to the client and the
    // session that the fixture owns. Tests that make no page reset an empty pointer, which does
    // nothing.
    m_window.reset();
    m_f.reset();
}

void TestStatements::serve()
{
    // Later routes win: the statements' pattern first, the partners' path over it.
    m_f->server.on("GET", "/statement/*", [this](const FakeRequest &r) {
        // Section 2 to the end of "/statement/supplier" is "supplier", and the partner is then
        // looked up under "supplier_id". A request that names the partner under the other kind's
        // key would give an empty id.
        const QString kind = r.path.section('/', 2);
        const QString id = r.query.value(kind + "_id");
        // A failure is answered at once: the delay by partner applies to successful answers only.
        if (m_statementStatus != 200)
            return FakeResponse::json(QJsonObject{{"message", "对账单读取失败"}}, m_statementStatus);
        QJsonObject answer = m_statement;
        QJsonObject data = answer.value("data").toObject();
        // toObject() gives an empty object when "data" is a list or null. Such an answer must go
        // out exactly as the test set it, so the partner is added to real objects only.
        if (!data.isEmpty()) {
            // The id from the request is echoed back, so a test can tell which request the
            // statement it holds belongs to. Without it all the statements would look alike, as
            // they come from one m_statement.
            data.insert("partner", QJsonObject{{"id", id.toLongLong()}});
            answer.insert("data", data);
        }
        return FakeResponse::json(answer).delayed(m_statementDelay.value(id));
    });
    m_f->server.on("GET", "/statement/partners", [this](const FakeRequest &r) {
        const QString kind = r.query.value("kind");
        // A kind without an entry counts as 200. Failures are delayed like successes, so a slow
        // failure can be set up too.
        if (const int status = m_partnerStatus.value(kind, 200); status != 200)
            return FakeResponse::json(QJsonObject{{"message", "往来单位读取失败"}}, status)
                .delayed(m_partnerDelay.value(kind));
        // Any kind other than "supplier" gets the customers, so the tests check the query itself
        // to know that "customer" was sent.
        return FakeResponse::json(QJsonObject{{"data", kind == "supplier" ? suppliers() : customers()}})
            .delayed(m_partnerDelay.value(kind));
    });
}

// Builds the page in a shown window of fixed size, because clicks at card positions and the checks
// for visible widgets need a real layout. The toast host shares the window so that messages raised
// by the page have a place to appear. The returned pointer belongs to m_window and is valid until
// the next call or cleanup().
StatementPage *TestStatements::makePage(const QString &kind)
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(1280, 800);
    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *page = new StatementPage(*m_f->api, *m_f->session, kind, m_window.get());
    layout->addWidget(page);
    new ErpToastHost(m_window.get());
    m_window->show();
    return page;
}

// Taken together the rows fix the order of the keys: "id", "customer_id", "supplier_id" for the
// id, "phone" before "mobile", and "balance" before "remaining". Where none is present the phone
// is empty and the balance 0.
void TestStatements::partnerReadsTheFirstPresentKey_data()
{
    QTest::addColumn<QJsonObject>("json");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<double>("balance");
    QTest::newRow("first keys") << QJsonObject{{"id", 5},         {"customer_id", 7},   {"phone", "138"},
                                               {"mobile", "139"}, {"balance", "12.50"}, {"remaining", 3}}
                                << qint64(5) << "138" << 12.5;
    QTest::newRow("customer_id, then mobile, then remaining")
        << QJsonObject{{"customer_id", "7"}, {"supplier_id", 9}, {"mobile", "139"}, {"remaining", 3}} << qint64(7)
        << "139" << 3.0;
    QTest::newRow("supplier_id") << QJsonObject{{"supplier_id", 9}} << qint64(9) << "" << 0.0;
    QTest::newRow("null is absent") << QJsonObject{{"id", QJsonValue()},      {"customer_id", 7},
                                                   {"phone", QJsonValue()},   {"mobile", "139"},
                                                   {"balance", QJsonValue()}, {"remaining", 3}}
                                    << qint64(7) << "139" << 3.0;
    // A present value is used even when it does not read: no next key is tried.
    QTest::newRow("present but unreadable") << QJsonObject{{"id", "abc"},     {"customer_id", 7}, {"phone", ""},
                                                           {"mobile", "139"}, {"balance", "n/a"}, {"remaining", 3}}
                                            << qint64(0) << "" << 0.0;
}

void TestStatements::partnerReadsTheFirstPresentKey()
{
    QFETCH(QJsonObject, json);
    QFETCH(qint64, id);
    QFETCH(QString, phone);
    QFETCH(double, balance);
    const StatementPartnerRow r = StatementPartnerRow::fromJson(json);
    QCOMPARE(r.id, id);
    QCOMPARE(r.phone, phone);
    QCOMPARE(r.balance, balance);
}

// Each total has a pair of keys, and the input leaves out, nulls or spoils the first one in turn.
// A null "credit_total" passes on to "credit" and gives 5, while the unreadable text in "closing"
// counts as present and gives 0.
void TestStatements::statementReadsTheFirstPresentKey()
{
    const CustomerStatement a = CustomerStatement::fromJson(
        QJsonObject{{"opening_balance", "10"},
                    {"debit", 20},
                    {"credit_total", QJsonValue()},
                    {"credit", "5"},
                    {"closing", "x"},
                    {"closing_balance", 99},
                    {"lines", QJsonValue()},
                    {"rows", QJsonArray{QJsonObject{{"date", "2026-12-01"}}, 7}},
                    {"paid", 4},
                    {"partner", QJsonObject{{"id", 3}, {"name", "红山宾馆"}, {"mobile", "0991"}, {"debt", "8"}}}});
    QCOMPARE(a.opening, 10.0);
    QCOMPARE(a.debitTotal, 20.0);
    QCOMPARE(a.creditTotal, 5.0);
    QCOMPARE(a.closing, 0.0);    // "closing" is present: "closing_balance" is not tried
    QCOMPARE(a.lines.size(), 1); // "rows", its object elements only
    QCOMPARE(a.received, 4.0);
    QVERIFY(a.partner);
    QCOMPARE(a.partner->name, QStringLiteral("红山宾馆"));
    QCOMPARE(a.partner->phone, QStringLiteral("0991"));
    QCOMPARE(a.partner->balance, 8.0);

    // "lines" present but no list: no lines, and "items" is not tried.
    const CustomerStatement b = CustomerStatement::fromJson(QJsonObject{
        {"lines", QJsonObject{}}, {"items", QJsonArray{QJsonObject{{"date", "2026-12-01"}}}}, {"partner", "红山宾馆"}});
    QVERIFY(b.lines.isEmpty());
    // A partner given as plain text is not an object, so the optional stays empty. Code that uses
    // statement()->partner has to allow for that.
    QVERIFY(!b.partner);
}

// The null summary falls through to "remark", while the null credit finds no other key in this
// input and reads as 0. The date stays the text that was sent, time included, and the stray "x"
// among the items is skipped.
void TestStatements::linesAndItemsRead()
{
    const StatementLine l = StatementLine::fromJson(QJsonObject{
        {"date", "2026-12-01 10:20"},
        {"order_no", "XS1"},
        {"summary", QJsonValue()},
        {"remark", "补货"},
        {"debit", "12.5"},
        {"credit", QJsonValue()},
        {"balance", -3},
        {"items",
         QJsonArray{
             QJsonObject{
                 {"product_name", "若羌灰枣"}, {"spec", "500g"}, {"quantity", 2}, {"price", "18.5"}, {"total", 37}},
             "x"}}});
    QCOMPARE(l.date, QStringLiteral("2026-12-01 10:20"));
    QCOMPARE(l.documentNo, QStringLiteral("XS1"));
    QCOMPARE(l.summary, QStringLiteral("补货"));
    QCOMPARE(l.debit, 12.5);
    QCOMPARE(l.credit, 0.0);
    QCOMPARE(l.balance, -3.0);
    QCOMPARE(l.items.size(), 1);
    QCOMPARE(l.items.first().name, QStringLiteral("若羌灰枣"));
    QCOMPARE(l.items.first().size, QStringLiteral("500g"));
    QCOMPARE(l.items.first().quantity, 2.0);
    QCOMPARE(l.items.first().unitPrice, 18.5);
    QCOMPARE(l.items.first().amount, 37.0);
}

void TestStatements::openingSendsTheCustomersAtOnce()
{
    StatementPage *page = makePage();
    QCOMPARE(page->title(), QStringLiteral("客户对账单"));
    QCOMPARE(page->breadcrumbs(), (QStringList{"首页", "财务", "客户对账单"}));
    // The QTRY macros keep the event loop running while they wait, which the answers over HTTP
    // need. A plain QCOMPARE here would look before any answer could arrive.
    QTRY_COMPARE(page->shownPartners().size(), 4);
    const QList<FakeRequest> sent = m_f->server.requests();
    // The log is not cleared first, so this also relies on the sign-in in init() leaving no
    // request in it.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().path, QStringLiteral("/statement/partners"));
    QCOMPARE(sent.first().queryPairs(), QStringList{"kind=customer"});
    QCOMPARE(erpChild<QLabel>(page, "statementCount")->text(), QStringLiteral("4 家往来单位"));

    // A page opened on the suppliers reads them, and only them.
    m_f->server.clearLog();
    // Replaces the window and so deletes the first page; "page" must not be used below this line.
    StatementPage *other = makePage(QStringLiteral("supplier"));
    QTRY_COMPARE(other->shownPartners().size(), 2);
    QCOMPARE(m_f->server.count("/statement/partners"), 1);
    QCOMPARE(m_f->server.requests().first().queryPairs(), QStringList{"kind=supplier"});
    QCOMPARE(other->title(), QStringLiteral("供应商对账单"));
}

void TestStatements::kindChipsReadTheOtherKindOnly()
{
    StatementPage *page = makePage();
    QTRY_COMPARE(page->shownPartners().size(), 4);
    QTest::mouseClick(page->partnerList()->viewport(), Qt::LeftButton, {}, page->partnerList()->cardRect(0).center());
    // Waiting for the statement settles the selection, so the single request counted further down
    // cannot be a late one from this click.
    QTRY_VERIFY(page->controller()->statement());
    m_f->server.clearLog();

    // The chip of the kind shown sends nothing.
    QTest::mouseClick(erpChild<ErpChip>(page, "statementKind_customer"), Qt::LeftButton);
    // No wait is needed: a read marks itself as loading as soon as it starts, so one started by
    // the chip would already show here. The selection must survive the click as well.
    QVERIFY(!page->controller()->partnersLoading());
    QVERIFY(page->controller()->selected());

    QTest::mouseClick(erpChild<ErpChip>(page, "statementKind_supplier"), Qt::LeftButton);
    // The title, the cleared selection and the prompt are checked before the event loop runs
    // again, which proves that they do not wait for the suppliers' answer.
    QCOMPARE(page->title(), QStringLiteral("供应商对账单"));
    QVERIFY(!page->controller()->selected());
    QCOMPARE(page->detailBody()->view(), ErpPagedView::empty);
    QCOMPARE(page->detailBody()->emptyState()->title(), QStringLiteral("选择左侧的供应商"));
    QTRY_COMPARE(namesOf(page->shownPartners()), (QStringList{"若羌红枣合作社", "伊犁粮油贸易公司"}));
    // One request means that the change of kind reads the partners but opens no statement by
    // itself.
    QCOMPARE(m_f->server.requests().size(), 1);
    QCOMPARE(m_f->server.requests().first().queryPairs(), QStringList{"kind=supplier"});
    QVERIFY(erpChild<ErpChip>(page, "statementKind_supplier")->isChecked());
    QVERIFY(!erpChild<ErpChip>(page, "statementKind_customer")->isChecked());
}

void TestStatements::statementRequestNamesTheKindAndThePartner()
{
    StatementController c(*m_f->api);
    // setKind() reads the partners of the new kind itself, so no loadPartners() is needed after
    // it.
    ERP_AWAIT(c.setKind(QStringLiteral("supplier")));
    QCOMPARE(c.partners().size(), 2);
    m_f->server.clearLog();
    ERP_AWAIT(c.openDetail(c.partners().first()));
    const QList<FakeRequest> sent = m_f->server.requests();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().path, QStringLiteral("/statement/supplier"));
    QCOMPARE(sent.first().queryPairs(), (QStringList{"supplier_id=12", "with_items=1"}));
    QVERIFY(c.statement());
    QCOMPARE(c.statement()->closing, 1050.5);
    QVERIFY(!c.statementLoading());
}

void TestStatements::supersededPartnerAnswerIsDropped_data()
{
    QTest::addColumn<int>("customerDelay");
    QTest::addColumn<int>("supplierDelay");
    QTest::newRow("the customers answer last") << 400 << 0;
    QTest::newRow("the customers answer first") << 0 << 400;
}

// Both reads are started before either is awaited, otherwise the second would not supersede the
// first. With delays 400 and 0 the customers answer when the suppliers are already held; with 0
// and 400 they answer while the suppliers are still awaited. They must be ignored both times.
void TestStatements::supersededPartnerAnswerIsDropped()
{
    QFETCH(int, customerDelay);
    QFETCH(int, supplierDelay);
    m_partnerDelay.insert("customer", customerDelay);
    m_partnerDelay.insert("supplier", supplierDelay);
    StatementController c(*m_f->api);
    QStringList seen; // every list the controller ever held
    // Recording on every signal catches a list that is held only for a moment, which a look at the
    // final state would miss.
    connect(&c, &StatementController::changed, &c, [&] {
        if (!c.partners().isEmpty())
            seen << namesOf(c.partners()).join(',');
    });
    auto customers = c.loadPartners();
    auto suppliersRead = c.setKind(QStringLiteral("supplier"));
    ERP_AWAIT(std::move(suppliersRead));
    ERP_AWAIT(std::move(customers));
    QCOMPARE(c.kind(), QStringLiteral("supplier"));
    QCOMPARE(namesOf(c.partners()), (QStringList{"若羌红枣合作社", "伊犁粮油贸易公司"}));
    // Exactly one entry is expected, so a second changed signal while the suppliers are held would
    // fail the test too, even with the right list.
    QCOMPARE(seen, QStringList{"若羌红枣合作社,伊犁粮油贸易公司"}); // the customers never showed
    QVERIFY(!c.partnersLoading());
}

void TestStatements::kindChangeEmptiesTheListAndTheSelectionAtOnce()
{
    StatementController c(*m_f->api);
    ERP_AWAIT(c.loadPartners());
    ERP_AWAIT(c.openDetail(c.partners().at(1)));
    QVERIFY(c.statement());
    // The suppliers cannot be read: the customers must not stay behind as if they were suppliers.
    m_partnerStatus.insert("supplier", 500);
    auto change = c.setKind(QStringLiteral("supplier"));
    // Checked before the await on purpose: the old partners, the selection and the statement must
    // go when setKind() is called, not when its answer comes.
    QVERIFY(c.partners().isEmpty());
    QVERIFY(!c.selected());
    QVERIFY(!c.statement());
    ERP_AWAIT(std::move(change));
    QVERIFY(c.partners().isEmpty());
    // For status 500 the user sees a general text and not the message in the server's answer. With
    // 422 the server's own words are shown, as failedFirstReadTakesTheListsPlace() checks.
    QCOMPARE(c.error(), QStringLiteral("服务暂时不可用，请稍后重试"));
    QVERIFY(c.filteredPartners().isEmpty());

    // On the page: the failure takes the list's place, and no customer can be opened as a supplier.
    StatementPage *page = makePage();
    // The suppliers still answer 500 at this point, while the customers read normally; the page
    // starts from a full list and must lose it on the click.
    QTRY_COMPARE(page->shownPartners().size(), 4);
    QTest::mouseClick(erpChild<ErpChip>(page, "statementKind_supplier"), Qt::LeftButton);
    QCOMPARE(page->shownPartners().size(), 0);
    QTRY_COMPARE(page->partnerBody()->view(), ErpPagedView::error);
    QCOMPARE(erpChild<QLabel>(page, "statementPartnerErrorText")->text(), QStringLiteral("服务暂时不可用，请稍后重试"));
    QCOMPARE(erpChild<QLabel>(page, "statementCount")->text(), QStringLiteral("—")); // never read: no count
    QCOMPARE(m_f->server.count("/statement/supplier"), 0);
}

void TestStatements::supersededStatementIsDropped_data()
{
    QTest::addColumn<int>("firstDelay");
    QTest::addColumn<int>("secondDelay");
    QTest::newRow("the first answers last") << 400 << 0;
    QTest::newRow("the first answers first") << 0 << 400;
}

// Partners 1 and 11 are the customers at positions 0 and 1. Both statements are requested before
// either is awaited, and only that of partner 11 may ever be held, whichever answer arrives first.
void TestStatements::supersededStatementIsDropped()
{
    QFETCH(int, firstDelay);
    QFETCH(int, secondDelay);
    m_statementDelay.insert("1", firstDelay);
    m_statementDelay.insert("11", secondDelay);
    StatementController c(*m_f->api);
    ERP_AWAIT(c.loadPartners());
    QList<qint64> shownFor; // the partner named by every statement ever held
    connect(&c, &StatementController::changed, &c, [&] {
        // The partner can be read without a check here because serve() adds one to every statement
        // that has data.
        if (c.statement())
            shownFor << c.statement()->partner->id;
    });
    auto first = c.openDetail(c.partners().at(0));
    auto second = c.openDetail(c.partners().at(1));
    ERP_AWAIT(std::move(second));
    ERP_AWAIT(std::move(first));
    QCOMPARE(c.selected()->id, qint64(11));
    QVERIFY(c.statement());
    QCOMPARE(shownFor, QList<qint64>{11});
    QVERIFY(!c.statementLoading());
}

// The delay keeps the statement of partner 11 on its way while the kind changes. The suppliers
// answer without delay, so the loading flag is expected to be cleared by the change of kind and
// not by the late answer. Awaiting "open" afterwards lets that answer arrive, and it must bring
// back neither selection nor statement.
void TestStatements::statementOfTheKindBeforeIsDropped()
{
    m_statementDelay.insert("11", 300);
    StatementController c(*m_f->api);
    ERP_AWAIT(c.loadPartners());
    auto open = c.openDetail(c.partners().at(1));
    QVERIFY(c.statementLoading());
    ERP_AWAIT(c.setKind(QStringLiteral("supplier")));
    QVERIFY(!c.statementLoading());
    ERP_AWAIT(std::move(open));
    QVERIFY(!c.selected());
    QVERIFY(!c.statement());
    QCOMPARE(c.partners().size(), 2);
}

void TestStatements::partnerFilterByNameOrPhone()
{
    StatementPage *page = makePage();
    QTRY_COMPARE(page->shownPartners().size(), 4);
    auto *search = erpChild<QLineEdit>(page, "statementPartnerSearch");
    QCOMPARE(search->placeholderText(), QStringLiteral("搜名称 / 电话"));
    m_f->server.clearLog();
    const QList<std::pair<QString, QStringList>> cases = {
        {"HONGSHAN", {"Hongshan Hotel"}},                 // capitals find a name in any case
        {"  0991  ", {"迪丽努尔餐厅", "Hongshan Hotel"}}, // digits find phones; the keyword is trimmed
        {"买买提", {"艾力·买买提"}},
        {"", {"艾力·买买提", "迪丽努尔餐厅", "Hongshan Hotel", ""}},
    };
    for (const auto &[typed, names] : cases) {
        typeInto(search, typed);
        // No wait: the filter works on the partners already held, so the list has changed by the
        // time the typing returns.
        QCOMPARE(namesOf(page->shownPartners()), names);
        // The controller holds the trimmed keyword: for "  0991  " it is "0991".
        QCOMPARE(page->controller()->keyword(), typed.trimmed());
    }
    // The count is of every partner, and nothing went to the server.
    typeInto(search, QStringLiteral("0991"));
    QCOMPARE(erpChild<QLabel>(page, "statementCount")->text(), QStringLiteral("4 家往来单位"));
    QCOMPARE(m_f->server.requests().size(), 0);
    QCOMPARE(StatementPage::entryName(page->controller()->partners().at(3)), QStringLiteral("未命名"));

    // The keyword stays over the other kind's list.
    typeInto(search, QStringLiteral("13899"));
    QTest::mouseClick(erpChild<ErpChip>(page, "statementKind_supplier"), Qt::LeftButton);
    // This needs a wait, unlike the filtering above, because the suppliers have to be read first.
    // Only the first of them has a phone with 13899, so one of the two remains.
    QTRY_COMPARE(namesOf(page->shownPartners()), QStringList{"若羌红枣合作社"});
    QCOMPARE(search->text(), QStringLiteral("13899"));
}

void TestStatements::emptyListsSaySo()
{
    StatementPage *page = makePage();
    QTRY_COMPARE(page->shownPartners().size(), 4);
    typeInto(erpChild<QLineEdit>(page, "statementPartnerSearch"), QStringLiteral("喀什"));
    QCOMPARE(page->partnerBody()->view(), ErpPagedView::empty);
    QCOMPARE(page->partnerBody()->emptyState()->title(), QStringLiteral("没有匹配"));
    QCOMPARE(page->partnerBody()->emptyState()->message(), QStringLiteral("换个关键词试试"));

    // Registered later than the route from serve(), so this one answers from here on.
    m_f->server.onJson("GET", "/statement/partners", QJsonObject{{"data", QJsonArray{}}});
    // The keyword is cleared first, so that the empty list comes from the server's answer alone
    // and the title has to change from no match to no partners.
    typeInto(erpChild<QLineEdit>(page, "statementPartnerSearch"), QString());
    QTest::mouseClick(erpChild<QPushButton>(page, "statementRefresh"), Qt::LeftButton);
    QTRY_COMPARE(page->controller()->partners().size(), 0);
    QTRY_COMPARE(page->partnerBody()->view(), ErpPagedView::empty);
    QCOMPARE(page->partnerBody()->emptyState()->title(), QStringLiteral("暂无往来单位"));
    QCOMPARE(page->partnerBody()->emptyState()->message(), QStringLiteral("本月没有客户产生欠款"));
    // The search field stays visible over an empty list, whereas the skeleton and the error face
    // take its place.
    QVERIFY(erpShownIn(erpChild<QLineEdit>(page, "statementPartnerSearch"), page));
}

void TestStatements::highlightedEntryFollowsTheSelectedPartner()
{
    StatementPage *page = makePage();
    QTRY_COMPARE(page->shownPartners().size(), 4);
    CardListView *list = page->partnerList();
    for (int row = 0; row < 4; ++row)
        QVERIFY(!page->highlighted(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->cardRect(1).center());
    QCOMPARE(page->controller()->selected()->id, qint64(11));
    QCOMPARE(QList<bool>({page->highlighted(0), page->highlighted(1), page->highlighted(2), page->highlighted(3)}),
             QList<bool>({false, true, false, false}));
    QTRY_VERIFY(page->controller()->statement());

    // Narrowed, the partner stands first and is still the one highlighted.
    typeInto(erpChild<QLineEdit>(page, "statementPartnerSearch"), QStringLiteral("迪丽"));
    // Rows count positions in the shown list, not in the full one: partner 11 moves from row 1 to
    // row 0 while the filter is on, and the highlight has to follow the partner and not the row.
    QCOMPARE(page->shownPartners().size(), 1);
    QVERIFY(page->highlighted(0));
    typeInto(erpChild<QLineEdit>(page, "statementPartnerSearch"), QString());

    // A refresh of the partners keeps the selection and its statement.
    QTest::mouseClick(erpChild<QPushButton>(page, "statementRefresh"), Qt::LeftButton);
    QTRY_VERIFY(!page->controller()->partnersLoading());
    QTRY_COMPARE(page->shownPartners().size(), 4);
    QVERIFY(page->highlighted(1));
    // The statement is kept through the refresh and not read again into an empty pane, so the pane
    // still shows its rows.
    QVERIFY(page->controller()->statement());
    QCOMPARE(page->detailBody()->view(), ErpPagedView::rows);

    // Another partner takes the highlight.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->cardRect(2).center());
    QVERIFY(page->highlighted(2));
    QVERIFY(!page->highlighted(1));
}

void TestStatements::paneFacesInOrder()
{
    m_statementDelay.insert("1", 300);
    StatementPage *page = makePage();
    ErpPagedListBody *pane = page->detailBody();
    QList<ErpPagedView> faces;
    QStringList emptyTitles;
    // Notes a face only when it differs from the last one, so repeated signals with the same face
    // add nothing. An empty face is noted with its title, because the prompt and the no-data text
    // share that view.
    const auto note = [&] {
        if (faces.isEmpty() || faces.last() != pane->view()) {
            faces << pane->view();
            if (pane->view() == ErpPagedView::empty)
                emptyTitles << pane->emptyState()->title();
        }
    };
    note();
    // Qt calls slots in the order they were connected, so a connection the page made while it was
    // built runs before this one and the pane is already up to date when note() looks. The first
    // face was noted by hand, as no signal announces it.
    connect(page->controller(), &StatementController::changed, page, note);
    QTRY_COMPARE(page->shownPartners().size(), 4);
    QTest::mouseClick(page->partnerList()->viewport(), Qt::LeftButton, {}, page->partnerList()->cardRect(0).center());
    QCOMPARE(pane->view(), ErpPagedView::skeleton);
    QTRY_COMPARE(pane->view(), ErpPagedView::rows);
    // The whole sequence is compared, so an empty or error face that flashes up between the
    // skeleton and the rows would fail the test.
    QCOMPARE(faces, (QList<ErpPagedView>{ErpPagedView::empty, ErpPagedView::skeleton, ErpPagedView::rows}));
    QCOMPARE(emptyTitles, QStringList{"选择左侧的客户"});
    QCOMPARE(pane->emptyState()->title(), QStringLiteral("选择左侧的客户"));

    // The partner list's own faces: the skeleton while it reads, in place of the search too.
    m_partnerDelay.insert("customer", 300);
    QTest::mouseClick(erpChild<QPushButton>(page, "statementRefresh"), Qt::LeftButton);
    QCOMPARE(page->partnerBody()->view(), ErpPagedView::skeleton);
    QVERIFY(!erpShownIn(erpChild<QLineEdit>(page, "statementPartnerSearch"), page));
    QVERIFY(!erpChild<QPushButton>(page, "statementRefresh")->isEnabled());
    QTRY_COMPARE(page->partnerBody()->view(), ErpPagedView::rows);
    QVERIFY(erpShownIn(erpChild<QLineEdit>(page, "statementPartnerSearch"), page));
    QVERIFY(erpChild<QPushButton>(page, "statementRefresh")->isEnabled());
}

void TestStatements::paneSaysAFailureAndReadsAgain()
{
    m_statementStatus = 500;
    StatementPage *page = makePage();
    QTRY_COMPARE(page->shownPartners().size(), 4);
    QTest::mouseClick(page->partnerList()->viewport(), Qt::LeftButton, {}, page->partnerList()->cardRect(0).center());
    QTRY_COMPARE(page->detailBody()->view(), ErpPagedView::error);
    QCOMPARE(erpChild<QLabel>(page, "statementDetailErrorText")->text(), QStringLiteral("服务暂时不可用，请稍后重试"));
    // The partner list stays as it was.
    QCOMPARE(page->partnerBody()->view(), ErpPagedView::rows);
    // The route reads the status when the request arrives, so setting it back before the click is
    // enough for the retry to succeed.
    m_statementStatus = 200;
    m_f->server.clearLog();
    QTest::mouseClick(erpChild<QPushButton>(page, "statementDetailRetry"), Qt::LeftButton);
    QTRY_COMPARE(page->detailBody()->view(), ErpPagedView::rows);
    // The retry repeats the statement request for the same partner and does not read the partner
    // list again.
    QCOMPARE(m_f->server.requests().size(), 1);
    QCOMPARE(m_f->server.requests().first().queryPairs(), (QStringList{"customer_id=1", "with_items=1"}));
}

void TestStatements::statementThatIsNoObjectSaysNoData()
{
    StatementPage *page = makePage();
    QTRY_COMPARE(page->shownPartners().size(), 4);
    // A list and a null both leave the controller without a statement, though the request itself
    // succeeded. The pane must then say that there is no data, neither an error nor the prompt to
    // choose a partner.
    for (const QJsonObject &answer : {QJsonObject{{"data", QJsonArray{1, 2}}}, QJsonObject{{"data", QJsonValue()}}}) {
        m_statement = answer;
        QTest::mouseClick(page->partnerList()->viewport(), Qt::LeftButton, {},
                          page->partnerList()->cardRect(0).center());
        QTRY_VERIFY(!page->controller()->statementLoading());
        QTRY_COMPARE(page->detailBody()->view(), ErpPagedView::empty);
        QCOMPARE(page->detailBody()->emptyState()->title(), QStringLiteral("暂无对账数据"));
        QCOMPARE(page->detailBody()->emptyState()->message(), QStringLiteral("这家单位在所选区间内没有发生额"));
    }
}

void TestStatements::figuresAndLineCells()
{
    StatementPage *page = makePage();
    QTRY_COMPARE(page->shownPartners().size(), 4);
    QTest::mouseClick(page->partnerList()->viewport(), Qt::LeftButton, {}, page->partnerList()->cardRect(0).center());
    QTRY_COMPARE(page->detailBody()->view(), ErpPagedView::rows);
    QCOMPARE(erpChild<ErpStatCard>(page, "statementOpening")->value(), QStringLiteral("100.00"));
    auto *debit = erpChild<ErpStatCard>(page, "statementDebit");
    QCOMPARE(debit->value(), QStringLiteral("1,250.50"));
    // The credit total has no card of its own here; it is the suffix of the debit card, 300 shown
    // as 300.00.
    QCOMPARE(debit->suffix(), QStringLiteral("已结 300.00"));
    QCOMPARE(erpChild<ErpStatCard>(page, "statementClosing")->value(), QStringLiteral("1,050.50"));

    ErpDataTableView *table = page->linesTable();
    QVERIFY(erpShownIn(table, page));
    QCOMPARE(table->model()->rowCount(), 2);
    QStringList headers;
    for (int c = 0; c < table->model()->columnCount(); ++c)
        headers << table->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    QCOMPARE(headers, (QStringList{"日期", "单号", "摘要", "增加", "减少", "结余"}));
    // The cell colours are compared with the theme's own values, so a change of the palette does
    // not break these checks.
    const ErpSemanticColors &sem = ErpTheme::semantic();
    QCOMPARE(cellText(table, 0, 0), QStringLiteral("2026-12-01"));
    QCOMPARE(cellText(table, 0, 3), QStringLiteral("1,250.50"));
    QCOMPARE(table->cellAt(0, 3).color, sem.dangerColor);
    // A zero increase or decrease shows as a dash, while a zero balance is written as 0.00 further
    // down.
    QCOMPARE(cellText(table, 0, 4), QStringLiteral("—"));
    QCOMPARE(cellText(table, 0, 5), QStringLiteral("1,350.50"));
    // A line that only settles: no increase, the decrease in the success colour, its balance also at 0.
    QCOMPARE(cellText(table, 1, 1), QStringLiteral("—"));
    QCOMPARE(cellText(table, 1, 2), QStringLiteral("—"));
    QCOMPARE(cellText(table, 1, 3), QStringLiteral("—"));
    QCOMPARE(cellText(table, 1, 4), QStringLiteral("50.00"));
    QCOMPARE(table->cellAt(1, 4).color, sem.successColor);
    QCOMPARE(cellText(table, 1, 5), QStringLiteral("0.00"));
    QCOMPARE(table->cellAt(1, 5).weight, 600);

    // A statement without lines: the figures and the empty lines.
    m_statement = statementAnswer(0, {});
    QTest::mouseClick(page->partnerList()->viewport(), Qt::LeftButton, {}, page->partnerList()->cardRect(1).center());
    // The pane showed rows before the click too. The wait works because the skeleton takes over as
    // soon as a card is clicked, as paneFacesInOrder() checks.
    QTRY_COMPARE(page->detailBody()->view(), ErpPagedView::rows);
    auto *noLines = erpChild<ErpEmptyState>(page, "statementLinesEmpty");
    QVERIFY(erpShownIn(noLines, page));
    // The pane keeps its rows face without lines; only the table inside gives way to the empty
    // text, so the figures stay visible.
    QVERIFY(!erpShownIn(table, page));
    QCOMPARE(noLines->title(), QStringLiteral("这个区间没有发生额"));
    QCOMPARE(noLines->message(), QStringLiteral("换一个时间段也许会看到更多记录"));
    QCOMPARE(erpChild<ErpStatCard>(page, "statementClosing")->value(), QStringLiteral("0.00"));
}

// The colour follows the amount as it reads in cents: 0.01 is owed, while 0.004 is above zero but
// shows as 0.00 and is coloured as settled. A plain test for more than 0 would fail the last row.
void TestStatements::closingAccent_data()
{
    QTest::addColumn<double>("closing");
    QTest::addColumn<QRgb>("accent");
    QTest::newRow("owed") << 0.01 << QRgb(0xFFC62828);
    QTest::newRow("settled") << 0.0 << QRgb(0xFF15803D);
    QTest::newRow("overpaid") << -20.0 << QRgb(0xFF15803D);
    QTest::newRow("below a cent") << 0.004 << QRgb(0xFF15803D);
}

void TestStatements::closingAccent()
{
    QFETCH(double, closing);
    QFETCH(QRgb, accent);
    m_statement = statementAnswer(closing, someLines());
    StatementPage *page = makePage();
    QTRY_COMPARE(page->shownPartners().size(), 4);
    QTest::mouseClick(page->partnerList()->viewport(), Qt::LeftButton, {}, page->partnerList()->cardRect(0).center());
    QTRY_COMPARE(page->detailBody()->view(), ErpPagedView::rows);
    // rgba() includes the alpha byte, which is why the expected values start with FF.
    QCOMPARE(erpChild<ErpStatCard>(page, "statementClosing")->accent().rgba(), accent);
}

// The status is changed after the first read, so a list is already held when the refresh fails.
// The four partners stay in place, and since the list's error face is not used, the toast is what
// tells the user.
void TestStatements::failedRefreshKeepsThePartnersAndSaysSo()
{
    StatementPage *page = makePage();
    QTRY_COMPARE(page->shownPartners().size(), 4);
    m_partnerStatus.insert("customer", 500);
    QTest::mouseClick(erpChild<QPushButton>(page, "statementRefresh"), Qt::LeftButton);
    QTRY_VERIFY(!page->controller()->partnersLoading());
    QCOMPARE(page->shownPartners().size(), 4);
    QCOMPARE(page->partnerBody()->view(), ErpPagedView::rows);
    QTRY_COMPARE(ToastProbe::lastText(page), QStringLiteral("服务暂时不可用，请稍后重试"));
}

void TestStatements::failedFirstReadTakesTheListsPlace()
{
    m_partnerStatus.insert("customer", 422);
    StatementPage *page = makePage();
    QTRY_COMPARE(page->partnerBody()->view(), ErpPagedView::error);
    QCOMPARE(erpChild<QLabel>(page, "statementPartnerErrorText")->text(), QStringLiteral("往来单位读取失败"));
    QVERIFY(!erpShownIn(erpChild<QPushButton>(page, "statementPartnerRetry"), page)); // "刷新" serves
    QVERIFY(!erpShownIn(erpChild<QLineEdit>(page, "statementPartnerSearch"), page));
    // The error already stands in the list's place, so no toast may repeat it.
    QCOMPARE(ToastProbe::lastText(page), QString());
    m_partnerStatus.clear();
    QTest::mouseClick(erpChild<QPushButton>(page, "statementRefresh"), Qt::LeftButton);
    QTRY_COMPARE(page->partnerBody()->view(), ErpPagedView::rows);
}

void TestStatements::pageTableOpensTheCustomers()
{
    const PageFactory factory = quarnPageTable().value(QStringLiteral("finance.statements"));
    // A key that is not in the table gives an empty factory, so this stops the test before the
    // call below.
    QVERIFY(factory);
    QWidget host;
    // The host on the stack is the page's parent and deletes it at the end of the test.
    QWidget *page = factory(PageContext{*m_f->api, *m_f->session}, &host);
    auto *statements = qobject_cast<StatementPage *>(page);
    QVERIFY(statements);
    QCOMPARE(statements->controller()->kind(), QStringLiteral("customer"));
    QTRY_COMPARE(m_f->server.count("/statement/partners"), 1);
    QCOMPARE(m_f->server.requests().first().queryPairs(), QStringList{"kind=customer"});
    // Lets the read finish before the host and its page are destroyed, so no answer is still on
    // its way at that point.
    QTRY_VERIFY(!statements->controller()->partnersLoading());
}

// Uses a server and a client of its own, with the sample data in place of the routes from serve().
// They are declared before the controller, so they are destroyed after it.
void TestStatements::sampleBusinessStatements()
{
    FakeServer server;
    const auto business = SampleBusiness::install(server);
    std::unique_ptr<ErpApiClient> api = SampleBusiness::signedInClient(server);
    QVERIFY(api);
    StatementController c(*api);
    for (const QString &kind : {QStringLiteral("customer"), QStringLiteral("supplier")}) {
        ERP_AWAIT(c.setKind(kind));
        // The explicit read makes sure of a list also for the kind the controller starts with,
        // where setKind() has nothing to change.
        ERP_AWAIT(c.loadPartners());
        QVERIFY2(c.partners().size() >= 4, qPrintable(kind));
        // The loop waits for the server between its steps, so nothing inside it may load the
        // partner list again.
        for (const StatementPartnerRow &p : c.partners()) {
            QVERIFY(!p.name.isEmpty());
            ERP_AWAIT(c.openDetail(p));
            QVERIFY2(c.statement(), qPrintable(p.name));
            const CustomerStatement &s = *c.statement();
            // The statement ends where the partner's balance stands, and every line runs on from the one before.
            QCOMPARE(std::llround(s.closing * 100), std::llround(p.balance * 100));
            QCOMPARE(std::llround((s.opening + s.debitTotal - s.creditTotal) * 100), std::llround(s.closing * 100));
            double running = s.opening;
            for (const StatementLine &l : s.lines) {
                // The running balance starts at the opening and takes each line in the order sent:
                // 100 + 1250.5 - 0 would have to give a line balance of 1350.5. A line missing or
                // out of order breaks the chain from there on.
                running += l.debit - l.credit;
                QCOMPARE(std::llround(l.balance * 100), std::llround(running * 100));
                QVERIFY(!l.documentNo.isEmpty());
            }
        }
    }
    // A partner the book does not know is refused with the server's message.
    ERP_AWAIT(c.openDetail(StatementPartnerRow{}));
    // Unlike the 500 cases above, the server's own text comes through, and a failed statement
    // reports it through the same error() as a failed partner list.
    QCOMPARE(c.error(), QStringLiteral("数据不存在或已被删除"));
    c.dispose();
}

// The test class with its Q_OBJECT macro stands in a source file and not in a header, so the
// generated moc code has to be included after it, or the link fails.
QTEST_MAIN(TestStatements)
#include "tst_statements.moc"
