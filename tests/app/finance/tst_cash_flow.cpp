/*
 * Checks the cash-flow page, its entry dialog and the controller behind them against a fake server
 * that serves a small book held in the test object. Before each test the fixture is rebuilt, the
 * book refilled with six entries and the server's behaviour reset, so tests do not depend on one
 * another. The routes look at those members whenever a request comes in; a test can therefore
 * change rows, status or delay between two requests and the next answer follows. Accepted writes
 * change the same rows that reads return, which is how a reload after a write becomes visible.
 * Some tests click through the page, others await the controller directly, and the last one uses a
 * sample business on a server of its own.
 */
#include "app/screens/finance/cash_flow_dialog.h"
#include "app/screens/finance/cash_flow_page.h"
#include "app/screens/list/list_page_scaffold.h"
#include "app/state/finance/cash_flow_controller.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_chip.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_money_edit.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_theme.h"
#include "fake_paged_resource.h"
#include "sample_business.h"
#include "session_fixture.h"
#include "widget_finders.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QtTest>

#include <memory>

// The cash-flow book: its rows and totals as the type filter shows them, its cap said, the entry dialog's checks,
// the entry kept until the server takes it, a write during a read followed by a read, and a removal sent once.
class TestCashFlow : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and again for each row of its data, and
    // cleanup() after each.
    void init();
    void cleanup();

    void rowsAreReadLeniently();
    void totalsFollowTheTypeFilter_data();
    void totalsFollowTheTypeFilter();
    void netOfCancellingAmountsIsZero();
    void sameFilterChangesNothing();
    void tableShowsTypesSourcesAndAmounts();
    void capIsSaid();
    void shortBodyScrollsWithATableOfReadableHeight();
    void createBodyAndRefusals_data();
    void createBodyAndRefusals();
    void automaticRowsAreNotRemoved();
    void writeDuringAReadIsFollowedByARead();

    void dialogOpensOnExpenseAndSwitchesSuggestions();
    void dialogChecksTheAmountThenTheCategory_data();
    void dialogChecksTheAmountThenTheCategory();
    void dialogKeepsTheEntryUntilTheServerTakesIt();
    void unknownOutcomeIsNotOfferedAgain();
    void cancelledDialogCreatesNothing();
    void removalAsksAndRunsOnce();
    void rowWithoutAnIdOffersNoRemoval();
    void failuresAreSaid();
    void sampleBusinessBook();

private:
    void serve();
    CashFlowPage *makePage(QSize size = QSize(1440, 900));
    CashFlowDialog *openDialog(CashFlowPage *page);

    // Reset in cleanup(), so the server with its routes is gone before the members those routes
    // read. Left to the destructor it would be the other way round, since members declared later
    // are destroyed first.
    std::unique_ptr<SessionFixture> m_f;
    // The server's book, newest first: an accepted entry is put at the front.
    QList<QJsonObject> m_rows;
    int m_total = -1; // the server's count; -1: the rows sent
    // Anything but 200 turns a read into an error answer with this status.
    int m_listStatus = 200;
    int m_listDelayMs = 0;
    int m_postStatus = 200;
    // Leaves a save without any answer. It is looked at before m_postStatus, so the status has no
    // effect while this is set.
    bool m_postSilent = false;
    int m_deleteDelayMs = 0;
};

namespace {
// Builds an entry as the server sends it. The type key is left out only for an undefined value;
// QJsonValue() is null in Qt and goes out as a null type. The amount is text with two decimals and
// the automatic flag is 1 or 0, so the reading code has to convert both. The day runs from 20 to
// 28 with the id: id 6 gives the 26th, id 9 wraps round to the 20th.
QJsonObject entry(int id, const QJsonValue &type, double amount, bool automatic, const QString &category = "房租",
                  const QString &notes = QString())
{
    QJsonObject o{{"id", id},
                  {"category", category},
                  {"amount", QString::number(amount, 'f', 2)},
                  {"balance_after", 10000 + id},
                  {"is_auto", automatic ? 1 : 0},
                  {"notes", notes},
                  {"created_at", "2026-12-2" + QString::number(id % 9) + " 10:00"}};
    if (!type.isUndefined())
        o.insert("type", type);
    return o;
}

// Column positions used by the cell checks, counted from 0; they have to follow the order of the
// page's table. The notes column, 3, is written out where it is used, and the action column comes
// from the page class.
constexpr int kType = 1;
constexpr int kSource = 4;
constexpr int kAmount = 5;
// Whether the question shows a label with the text (its title).
bool askShows(ErpConfirmDialog *ask, const QString &text)
{
    // Nested labels are searched as well, and the text has to match in full.
    for (const QLabel *l : ask->findChildren<QLabel *>())
        if (l->text() == text)
            return true;
    return false;
}
} // namespace

// The routes are set up before the sign-in, and a failed QVERIFY here keeps the test function from
// running at all.
void TestCashFlow::init()
{
    m_f = std::make_unique<SessionFixture>(1500);
    // The amounts are chosen for the totals checked later: income is 1200 + 50 = 1250, with the
    // null type counted as income, and expense is 800 + 120.5 = 920.5. The transfer of 3000 and
    // the refund of 7 belong to neither. Entries 2, 3 and 4 are manual, the others automatic.
    m_rows = {entry(1, "income", 1200, true, "POS 收银"),    entry(2, "expense", 800, false, "房租", "十二月房租"),
              entry(3, "transfer", 3000, false, "存入银行"), entry(4, QJsonValue(), 50, false, "废品"),
              entry(5, "refund", 7, true, "退款"),           entry(6, "expense", 120.5, true, "采购付款")};
    m_total = -1;
    m_listStatus = 200;
    m_listDelayMs = 0;
    m_postStatus = 200;
    m_postSilent = false;
    m_deleteDelayMs = 0;
    serve();
    QVERIFY(m_f->signIn());
}

void TestCashFlow::cleanup()
{
    m_f.reset();
}

// The handlers capture this object and read its members at each request, not when they are
// registered, so the settings may be changed at any point of a test.
void TestCashFlow::serve()
{
    // The answer is put together when the request arrives and only its delivery is delayed. A read
    // that came in before a write therefore brings the old book, even if it is delivered after the
    // write.
    m_f->server.on("GET", "/cash-flows", [this](const FakeRequest &r) {
        if (m_listStatus != 200)
            return FakeResponse::json(QJsonObject{{"message", "流水服务繁忙"}}, m_listStatus).delayed(m_listDelayMs);
        return FakeResponse::json(FakePagedResource::firstItems(r, m_rows, m_total)).delayed(m_listDelayMs);
    });
    m_f->server.on("POST", "/cash-flows", [this](const FakeRequest &r) {
        if (m_postSilent)
            return FakeResponse::silent();
        // A refused save returns before the book is touched, so a later read shows no trace of it.
        if (m_postStatus != 200)
            return FakeResponse::json(QJsonObject{{"message", "本月已结账，不能补记"}}, m_postStatus);
        QJsonObject row = r.json();
        // The new id starts from 100, away from the ids of the starting book: with six entries it
        // is 106.
        row.insert("id", 100 + int(m_rows.size()));
        m_rows.prepend(row);
        return FakeResponse::json(QJsonObject{{"message", "ok"}});
    });
    m_f->server.on("DELETE", "/cash-flows/*", [this](const FakeRequest &r) {
        // Split at the slashes, "/cash-flows/2" has an empty field 0, the name in field 1 and the
        // id in field 2.
        const qint64 id = r.path.section('/', 2, 2).toLongLong();
        // The entry leaves the book as soon as the request arrives, while the answer may still be
        // held back by m_deleteDelayMs. Deleting an id that is not there changes nothing and is
        // answered in the same way.
        m_rows.erase(std::remove_if(m_rows.begin(), m_rows.end(),
                                    [id](const QJsonObject &o) { return o.value("id").toInteger() == id; }),
                     m_rows.end());
        return FakeResponse::json(QJsonObject{{"message", "ok"}}).delayed(m_deleteDelayMs);
    });
}

// Shows the page without waiting for its first read; tests that need the rows wait for the view
// themselves.
CashFlowPage *TestCashFlow::makePage(QSize size)
{
    CashFlowPage *page = m_f->show<CashFlowPage>(size);
    return page;
}

// Below 460 px of body the page scrolls as a whole and the table keeps 320 px; from 460 px on it takes what is left.
void TestCashFlow::shortBodyScrollsWithATableOfReadableHeight()
{
    CashFlowPage *page = makePage(QSize(1280, 900));
    QTRY_COMPARE(page->listBody()->view(), ErpPagedView::rows);
    auto *scroll = erpChild<QScrollArea>(page, "erpPageBodyScroll");
    QVERIFY(scroll->viewport()->height() >= 460);
    // No value means that the list has no fixed height and takes the room that is left.
    QCOMPARE(page->listBody()->listHeight(), std::nullopt);
    page->window()->resize(1280, 480);
    QTRY_VERIFY(scroll->viewport()->height() < 460);
    QTRY_COMPARE(page->listBody()->listHeight(), std::optional<int>(320));
    page->window()->resize(1280, 900);
    // The fixed height has to be dropped again when the window grows; otherwise the table would
    // stay at 320 px in a tall window.
    QTRY_COMPARE(page->listBody()->listHeight(), std::nullopt);
}

// Clicks the add button and returns the dialog once it shows, or null if it never does, in which
// case the test is already marked as failed.
CashFlowDialog *TestCashFlow::openDialog(CashFlowPage *page)
{
    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    CashFlowDialog *dialog = nullptr;
    // On failure QTRY_VERIFY leaves its function with a bare return, which a function returning a
    // pointer does not allow. The void lambda takes that return in its place.
    [&] { QTRY_VERIFY((dialog = erpShownDialog<CashFlowDialog>())); }();
    return dialog;
}

void TestCashFlow::rowsAreReadLeniently()
{
    // An empty object gives a usable entry: income, manual, amount 0 and no category.
    const CashFlowRow bare = CashFlowRow::fromJson({});
    QCOMPARE(bare.type, QStringLiteral("income"));
    QVERIFY(bare.isIncome() && !bare.isAuto && bare.amount == 0 && bare.category.isEmpty());
    // The same fields in awkward forms: the id as text, the amount as text with spaces around it,
    // the flag as upper-case text and the notes as null. They have to come out as 7, 35.5, true
    // and an empty string.
    const CashFlowRow r = CashFlowRow::fromJson(QJsonObject{{"id", "7"},
                                                            {"type", "transfer"},
                                                            {"amount", " 35.50 "},
                                                            {"balance_after", 1200},
                                                            {"is_auto", "TRUE"},
                                                            {"notes", QJsonValue::Null}});
    QCOMPARE(r.id, 7);
    QVERIFY(r.isTransfer() && !r.isIncome());
    QCOMPARE(r.amount, 35.5);
    QCOMPARE(r.balanceAfter, 1200.0);
    QVERIFY(r.isAuto);
    QCOMPARE(r.notes, QString());
    // Not just any non-empty text counts as true for the flag.
    QVERIFY(!CashFlowRow::fromJson({{"is_auto", "active"}}).isAuto);
    // A code outside the known ones falls back to the word for income.
    QCOMPARE(cash_flow::typeWord("refund"), QStringLiteral("收入"));
    QCOMPARE(cash_flow::typeWord("expense"), QStringLiteral("支出"));
}

void TestCashFlow::totalsFollowTheTypeFilter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("rows");
    QTest::addColumn<double>("income");
    QTest::addColumn<double>("expense");
    // An entry without a type is income; a code outside the three and a transfer count in neither total.
    QTest::newRow("all") << QString() << 6 << 1250.0 << 920.5;
    // Two rows, the plain income and the one with a null type. The refund passes none of the three
    // filters, so they add up to 2 + 2 + 1 = 5 of the 6 rows, and it appears only under "all".
    QTest::newRow("income") << "income" << 2 << 1250.0 << 0.0;
    QTest::newRow("expense") << "expense" << 2 << 0.0 << 920.5;
    QTest::newRow("transfer") << "transfer" << 1 << 0.0 << 0.0;
}

// The filter and the totals work on entries already read. Everything is therefore compared
// directly after the click, without a wait, and the number of reads has to be the same as before
// it.
void TestCashFlow::totalsFollowTheTypeFilter()
{
    QFETCH(QString, filter);
    QFETCH(int, rows);
    QFETCH(double, income);
    QFETCH(double, expense);
    CashFlowPage *page = makePage();
    QTRY_COMPARE(page->listBody()->view(), ErpPagedView::rows);
    const int reads = m_f->server.count("/cash-flows", "GET");
    // The chip without a filter is named "all", while its filter value is the empty string.
    QTest::mouseClick(erpChild<ErpChip>(page, "cashFlowChip_" + (filter.isEmpty() ? QString("all") : filter)),
                      Qt::LeftButton);
    QCOMPARE(page->controller()->typeFilter(), filter);
    QCOMPARE(page->table()->rowCount(), rows);
    QCOMPARE(page->controller()->incomeTotal(), income);
    QCOMPARE(page->controller()->expenseTotal(), expense);
    QCOMPARE(page->parts()->countLabel()->text(), QStringLiteral("共 %1 笔").arg(rows));
    QCOMPARE(page->parts()->figureCard(0)->value(), ErpMoney::formatNumber(income));
    // With no filter the net is 1250 - 920.5 = 329.5 and green; with the expense filter it is 0 -
    // 920.5 and red; with the transfer filter both sums are 0, and zero still counts as green.
    QCOMPARE(page->parts()->figureCard(2)->value(), ErpMoney::formatNumber(income - expense));
    // The net's colour: green at 0 or more.
    QCOMPARE(page->parts()->figureCard(2)->accent(), QColor::fromRgba(income - expense >= 0 ? 0xFF15803D : 0xFFC62828));
    QCOMPARE(m_f->server.count("/cash-flows", "GET"), reads); // the filter never reads
}

void TestCashFlow::netOfCancellingAmountsIsZero()
{
    // 0.3 − (0.1 + 0.2) is −5.6e-17 in binary: summed in whole cents it is 0, shown as 0.00 and green.
    m_rows = {entry(1, "income", 0.3, false), entry(2, "expense", 0.1, false), entry(3, "expense", 0.2, false)};
    CashFlowPage *page = makePage();
    QTRY_COMPARE(page->listBody()->view(), ErpPagedView::rows);
    // Compared exactly and not within a tolerance: a leftover of -5.6e-17 would look like zero on
    // the card but lie below it, and the colour would turn red.
    QVERIFY(page->controller()->incomeTotal() - page->controller()->expenseTotal() == 0.0);
    QCOMPARE(page->parts()->figureCard(1)->value(), QStringLiteral("0.30"));
    QCOMPARE(page->parts()->figureCard(2)->value(), QStringLiteral("0.00"));
    QCOMPARE(page->parts()->figureCard(2)->accent(), QColor::fromRgba(0xFF15803D));
}

// Setting the filter it already has emits no signal, so the page is not redrawn for nothing. The
// filter is empty to begin with, hence the first call is silent too, and only one of the two
// "expense" calls is heard.
void TestCashFlow::sameFilterChangesNothing()
{
    CashFlowController c(*m_f->api);
    QSignalSpy changed(&c, &CashFlowController::changed);
    c.setTypeFilter(QString());
    QCOMPARE(changed.count(), 0);
    c.setTypeFilter("expense");
    c.setTypeFilter("expense");
    QCOMPARE(changed.count(), 1);
    // A controller reads nothing until it is told to, and a filter change does not count as being
    // told.
    QCOMPARE(m_f->server.count("/cash-flows"), 0);
}

void TestCashFlow::tableShowsTypesSourcesAndAmounts()
{
    CashFlowPage *page = makePage();
    QTRY_COMPARE(page->listBody()->view(), ErpPagedView::rows);
    ErpDataTable<CashFlowRow> *t = page->table();
    const ErpSemanticColors &c = ErpTheme::semantic();
    // What one table row should show. The badge and the amount have separate colours, though in
    // the rows listed here they differ only for the transfer.
    struct Want {
        int row;
        QString badge;
        QColor badgeColor;
        QString amount;
        QColor amountColor;
        QString source;
    };
    // The sign and colour of the amount follow the exact type and not the badge's word. The refund
    // is labelled as income yet shown as -7.00 in the danger colour, and a transfer is shown as
    // money going out although it counts in neither total.
    const QList<Want> wants{
        {0, "收入", c.successColor, "+1,200.00", c.successColor, "自动"},
        {1, "支出", c.dangerColor, "-800.00", c.dangerColor, "手工"},
        {2, "转账", c.infoColor, "-3,000.00", c.dangerColor, "手工"},
        {3, "收入", c.successColor, "+50.00", c.successColor, "手工"}, // no type: income
        {4, "收入", c.dangerColor, "-7.00", c.dangerColor, "自动"},    // an unknown code
    };
    for (const Want &w : wants) {
        QCOMPARE(t->cellAt(w.row, kType).text, w.badge);
        QCOMPARE(t->cellAt(w.row, kType).color, w.badgeColor);
        QCOMPARE(t->cellAt(w.row, kAmount).text, w.amount);
        QCOMPARE(t->cellAt(w.row, kAmount).color, w.amountColor);
        QCOMPARE(t->cellAt(w.row, kSource).text, w.source);
    }
    // Automatic rows offer no removal; manual ones do.
    QCOMPARE(t->cellAt(0, CashFlowPage::kActionColumn).kind, ErpCell::Kind::Empty);
    QCOMPARE(t->cellAt(1, CashFlowPage::kActionColumn).actions.size(), 1);
    QCOMPARE(t->cellAt(1, 3).text, QStringLiteral("十二月房租"));
    // Empty notes show as a dash.
    QCOMPARE(t->cellAt(0, 3).text, QStringLiteral("—"));
}

// 250 entries of 10 each are more than one read asks for. The totals cover the 200 rows received,
// so income is 200 × 10 = 2,000.00 and not 2,500.00, and the card's label says so.
void TestCashFlow::capIsSaid()
{
    m_rows.clear();
    for (int i = 1; i <= 250; ++i)
        m_rows.append(entry(i, "income", 10, true));
    CashFlowPage *page = makePage();
    QTRY_COMPARE(page->listBody()->view(), ErpPagedView::rows);
    QCOMPARE(m_f->server.requestsTo("/cash-flows").at(0).query.value("per_page"), QStringLiteral("200"));
    QCOMPARE(page->table()->rowCount(), 200);
    QVERIFY(page->controller()->capped());
    QVERIFY(page->parts()->cappedLabel()->isVisible());
    QCOMPARE(page->parts()->cappedLabel()->text(), QStringLiteral("只显示前 200 条"));
    QCOMPARE(page->parts()->figureCard(0)->label(), QStringLiteral("收入合计（前 200 条）"));
    QCOMPARE(page->parts()->figureCard(0)->value(), QStringLiteral("2,000.00"));

    // A book that fits says nothing.
    m_rows = m_rows.mid(0, 200);
    QTest::mouseClick(page->parts()->refreshButton(), Qt::LeftButton);
    QTRY_VERIFY(!page->controller()->loading());
    QVERIFY(!page->controller()->capped());
    QVERIFY(!page->parts()->cappedLabel()->isVisible());
    QCOMPARE(page->parts()->figureCard(0)->label(), QStringLiteral("收入合计"));
}

void TestCashFlow::createBodyAndRefusals_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QJsonObject>("body");
    // The amount is cut to cents and the texts lose their outer spaces before they are sent:
    // 3.14159 goes out as 3.14.
    QTest::newRow("rounded") << 3.14159 << " 房租 "
                             << "现金"
                             << " 一月 " << QString()
                             << QJsonObject{{"type", "expense"},
                                            {"amount", 3.14},
                                            {"category", "房租"},
                                            {"payment_method", "现金"},
                                            {"notes", "一月"}};
    // A blank note or a missing payment method leaves its key out of the body altogether; an empty
    // string is not sent in its place.
    QTest::newRow("half kept, no method or notes")
        << 12.5 << "运费" << QString() << "  " << QString()
        << QJsonObject{{"type", "expense"}, {"amount", 12.5}, {"category", "运费"}};
    QTest::newRow("zero") << 0.0 << "运费" << QString() << QString() << "金额必须大于 0" << QJsonObject{};
    QTest::newRow("negative") << -5.0 << "运费" << QString() << QString() << "金额必须大于 0" << QJsonObject{};
    QTest::newRow("no category") << 5.0 << "  " << QString() << QString() << "请填写分类" << QJsonObject{};
}

// Each data row is either refused before anything is sent or accepted with exactly the given body;
// an empty refusal text marks the accepted ones.
void TestCashFlow::createBodyAndRefusals()
{
    QFETCH(double, amount);
    QFETCH(QString, category);
    QFETCH(QString, method);
    QFETCH(QString, notes);
    QFETCH(QString, refusal);
    QFETCH(QJsonObject, body);
    CashFlowController c(*m_f->api);
    const FinanceWriteAnswer answer = ERP_AWAIT(c.create(category, notes, method, "expense", amount));
    if (!refusal.isEmpty()) {
        // The message is optional. value_or() turns a missing one into an empty string, so the
        // comparison fails cleanly if the entry was accepted by mistake.
        QCOMPARE(answer.message.value_or(QString()), refusal);
        QCOMPARE(m_f->server.count("/cash-flows", "POST"), 0);
        return;
    }
    QVERIFY(answer.ok());
    QCOMPARE(m_f->server.count("/cash-flows", "POST"), 1);
    QCOMPARE(m_f->server.requestsTo("/cash-flows", "POST").at(0).json(), body);
    // load() was never called on this controller, so the single read is the one that follows the
    // write.
    QCOMPARE(m_f->server.count("/cash-flows", "GET"), 1); // read again after it
}

void TestCashFlow::automaticRowsAreNotRemoved()
{
    CashFlowController c(*m_f->api);
    ERP_AWAIT(c.load());
    // The first entry is automatic. The controller turns the removal down itself, and the server
    // sees no request for it.
    const FinanceWriteAnswer answer = ERP_AWAIT(c.remove(c.items().at(0)));
    QCOMPARE(answer.message.value_or(QString()), QStringLiteral("这笔流水由业务单据自动生成，请到对应单据处理"));
    QCOMPARE(m_f->server.count("/cash-flows/1"), 0);
}

void TestCashFlow::writeDuringAReadIsFollowedByARead()
{
    // The entry is taken while a read that left before it is on its way: the book is read once more after it,
    // so the new entry shows.
    CashFlowController c(*m_f->api);
    // Keeps the first read open for 400 ms, so the save starts and is taken while that read is
    // still on its way.
    m_listDelayMs = 400;
    // The read is started but not awaited until the end of the test; awaiting it here would finish
    // it before the write.
    auto reading = c.load();
    // Makes sure that the read has reached the server first. Its answer is then already fixed at
    // the old six entries, and only another read can bring the seventh.
    QTRY_COMPARE(m_f->server.count("/cash-flows", "GET"), 1);
    const FinanceWriteAnswer answer = ERP_AWAIT(c.create("房租", QString(), QString(), "expense", 500));
    QVERIFY(answer.ok());
    const QList<FakeRequest> log = m_f->server.requestsTo("/cash-flows");
    // In order: the early read, the save, and the read after it.
    QCOMPARE(log.size(), 3);
    QCOMPARE(log.at(1).method, QStringLiteral("POST"));
    QCOMPARE(log.at(2).method, QStringLiteral("GET"));
    // The six starting entries plus the new one, which stands first. If the answer of the early
    // read were kept as the last word, there would be 6.
    QCOMPARE(c.items().size(), 7);
    QCOMPARE(c.items().at(0).amount, 500.0);
    ERP_AWAIT(std::move(reading));
}

void TestCashFlow::dialogOpensOnExpenseAndSwitchesSuggestions()
{
    CashFlowPage *page = makePage();
    CashFlowDialog *d = openDialog(page);
    QCOMPARE(d->type(), QStringLiteral("expense"));
    QVERIFY(erpChild<ErpChip>(d, "cashFlowTypeExpense")->isChecked());
    // Only direct children of the row are taken, in the order in which the user sees them.
    auto suggestions = [d] {
        QStringList out;
        for (ErpChip *c : d->suggestionRow()->findChildren<ErpChip *>(Qt::FindDirectChildrenOnly))
            out << c->text();
        return out;
    };
    QCOMPARE(suggestions(), cash_flow::suggestions("expense"));
    QCOMPARE(suggestions().size(), 8);
    QCOMPARE(d->paymentMethod(), QString());
    // With no method chosen the chooser holds an invalid value, and paymentMethod() turns that
    // into an empty string.
    QVERIFY(!d->methods()->value().isValid());
    QVERIFY(d->banner()->text().isEmpty());

    d->categoryEdit()->setText("物业费");
    QTest::mouseClick(erpChild<ErpChip>(d, "cashFlowTypeIncome"), Qt::LeftButton);
    QCOMPARE(d->type(), QStringLiteral("income"));
    QCOMPARE(suggestions(), (QStringList{"其它收入", "利息收入", "退回款项", "补贴"}));
    QCOMPARE(d->categoryEdit()->text(), QStringLiteral("物业费")); // kept
    QTest::mouseClick(erpChild<ErpChip>(d, "cashFlowTypeExpense"), Qt::LeftButton);
    // Clicking a suggestion overwrites what was typed, whereas switching the type just above left
    // the text alone.
    QTest::mouseClick(d->suggestionRow()->findChildren<ErpChip *>(Qt::FindDirectChildrenOnly).at(0), Qt::LeftButton);
    QCOMPARE(d->categoryEdit()->text(), QStringLiteral("房租")); // replaced

    // A method chosen and chosen again is none.
    QTest::mouseClick(erpChild<ErpChip>(d, "cashFlowMethod_POS"), Qt::LeftButton);
    QCOMPARE(d->paymentMethod(), QStringLiteral("POS"));
    QTest::mouseClick(erpChild<ErpChip>(d, "cashFlowMethod_POS"), Qt::LeftButton);
    QCOMPARE(d->paymentMethod(), QString());
    // Chosen a third time, because the second click took the choice away and the request below has
    // to carry a method.
    QTest::mouseClick(erpChild<ErpChip>(d, "cashFlowMethod_POS"), Qt::LeftButton);
    d->amountEdit()->setText(" 35.5 ");
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    // The dialog closes only after the server has taken the entry, so the request is certain to be
    // in the log when it is read below.
    QTRY_VERIFY(!erpShownDialog<CashFlowDialog>());
    const QJsonObject sent = m_f->server.requestsTo("/cash-flows", "POST").at(0).json();
    QCOMPARE(sent.value("payment_method").toString(), QStringLiteral("POS"));
    QCOMPARE(sent.value("amount").toDouble(), 35.5);
    QCOMPARE(sent.value("type").toString(), QStringLiteral("expense"));
}

void TestCashFlow::dialogChecksTheAmountThenTheCategory_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("refusal");
    // Both fields are wrong here and only the amount is complained about, which fixes the order of
    // the two checks.
    QTest::newRow("empty both") << ""
                                << ""
                                << "请填写正确的金额（大于 0）";
    QTest::newRow("zero") << "0"
                          << "房租"
                          << "请填写正确的金额（大于 0）";
    // A lone dot contains no digit and therefore gives no amount.
    QTest::newRow("dot") << "."
                         << "房租"
                         << "请填写正确的金额（大于 0）";
    QTest::newRow("blank category") << "12"
                                    << "   "
                                    << "请填写或选择分类";
    QTest::newRow("good") << " 35.5 "
                          << "房租" << QString();
}

// draft() returns either the finished entry or the text that refuses it. It works on the fields
// alone, so the dialog is neither shown nor submitted here.
void TestCashFlow::dialogChecksTheAmountThenTheCategory()
{
    QFETCH(QString, amount);
    QFETCH(QString, category);
    QFETCH(QString, refusal);
    CashFlowController c(*m_f->api);
    CashFlowDialog d(&c);
    d.amountEdit()->setText(amount);
    d.categoryEdit()->setText(category);
    const auto got = d.draft();
    if (refusal.isEmpty()) {
        QVERIFY(std::holds_alternative<CashFlowDraft>(got));
        QCOMPARE(std::get<CashFlowDraft>(got).amount, 35.5);
    } else {
        // std::get throws if the variant holds the other kind, so an entry accepted by mistake
        // cannot pass unnoticed.
        QCOMPARE(std::get<QString>(got), refusal);
    }
    // The amount field lets no letter in: "abc" leaves nothing to read.
    d.amountEdit()->setText("abc");
    QCOMPARE(std::get<QString>(d.draft()), QStringLiteral("请填写正确的金额（大于 0）"));
}

// The same dialog is submitted twice, first refused and then taken, without retyping anything in
// between.
void TestCashFlow::dialogKeepsTheEntryUntilTheServerTakesIt()
{
    // Refused by the server: the dialog stays with everything typed and says why; nothing is read again.
    m_postStatus = 422;
    CashFlowPage *page = makePage();
    QTRY_COMPARE(page->listBody()->view(), ErpPagedView::rows);
    // Counted after the first load, so that the comparisons below speak only of reads caused by
    // saving.
    const int reads = m_f->server.count("/cash-flows", "GET");
    CashFlowDialog *d = openDialog(page);
    d->amountEdit()->setText("680");
    d->categoryEdit()->setText("房租");
    d->notesEdit()->setPlainText("一月房租");
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    QTRY_COMPARE(d->banner()->text(), QStringLiteral("本月已结账，不能补记"));
    // Still the same dialog object, not a new one filled with the old values.
    QCOMPARE(erpShownDialog<CashFlowDialog>(), d);
    QCOMPARE(d->amountEdit()->text(), QStringLiteral("680"));
    QCOMPARE(d->notesEdit()->toPlainText(), QStringLiteral("一月房租"));
    QCOMPARE(m_f->server.count("/cash-flows", "GET"), reads);
    // No toast at all is fine here; what must not appear is the one that reports success.
    QVERIFY(!m_f->toasts()->isShowing() || m_f->toasts()->currentText() != QStringLiteral("已记入流水"));

    // Taken: the dialog closes, the book is read again, then the message.
    m_postStatus = 200;
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    QTRY_VERIFY(!erpShownDialog<CashFlowDialog>());
    QTRY_COMPARE(m_f->toasts()->currentText(), QStringLiteral("已记入流水"));
    QCOMPARE(m_f->server.count("/cash-flows", "GET"), reads + 1);
    // One refused attempt and one accepted; the dialog did not repeat the request by itself.
    QCOMPARE(m_f->server.count("/cash-flows", "POST"), 2);
    QCOMPARE(page->table()->rows().at(0).amount, 680.0);
}

void TestCashFlow::unknownOutcomeIsNotOfferedAgain()
{
    // No answer: the entry may have been booked. The book is read again, the dialog says so and offers no second
    // save.
    m_postSilent = true;
    CashFlowPage *page = makePage();
    QTRY_COMPARE(page->listBody()->view(), ErpPagedView::rows);
    const int reads = m_f->server.count("/cash-flows", "GET");
    CashFlowDialog *d = openDialog(page);
    d->amountEdit()->setText("680");
    d->categoryEdit()->setText("房租");
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    // The client first has to give up on an answer that never comes and then read the book again,
    // so the wait is longer than the usual five seconds.
    QTRY_VERIFY_WITH_TIMEOUT(d->banner()->text().contains(QStringLiteral("已重新读取资金流水")), 10000);
    QCOMPARE(m_f->server.count("/cash-flows", "GET"), reads + 1);
    QVERIFY(!d->submitButton()->isEnabled());
    // Clicks the disabled button all the same; the count after the pause shows that the entry was
    // not sent a second time, which could have booked it twice.
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    QTest::qWait(50);
    QCOMPARE(m_f->server.count("/cash-flows", "POST"), 1);
    // Closing still works, so the user is not stuck in a dialog that cannot save.
    QTest::mouseClick(d->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(!erpShownDialog<CashFlowDialog>());
}

void TestCashFlow::cancelledDialogCreatesNothing()
{
    CashFlowPage *page = makePage();
    QTRY_COMPARE(page->listBody()->view(), ErpPagedView::rows);
    CashFlowDialog *d = openDialog(page);
    d->amountEdit()->setText("10");
    d->categoryEdit()->setText("房租");
    QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(!erpShownDialog<CashFlowDialog>());
    QCOMPARE(m_f->server.count("/cash-flows", "POST"), 0);
    QVERIFY(!m_f->toasts()->isShowing());
}

void TestCashFlow::rowWithoutAnIdOffersNoRemoval()
{
    QJsonObject unnamed = entry(0, "expense", 20, false);
    // The id is taken out after building, which leaves a manual entry with no id key at all. Its
    // row still has the removal button, only disabled.
    unnamed.remove("id");
    m_rows = {unnamed, entry(2, "income", 80, false)};
    CashFlowPage *page = makePage();
    QTRY_COMPARE(page->listBody()->view(), ErpPagedView::rows);
    ErpDataTable<CashFlowRow> *t = page->table();
    QVERIFY(!t->cellAt(0, CashFlowPage::kActionColumn).actions.at(0).enabled);
    QVERIFY(t->cellAt(1, CashFlowPage::kActionColumn).actions.at(0).enabled);
    // Clicks where the disabled button is drawn, to show that it does not react.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->actionRect(0, CashFlowPage::kActionColumn, 0).center());
    QTest::qWait(100);
    QVERIFY(!erpShownDialog<ErpConfirmDialog>()); // nothing asked, nothing sent
    // Id 0 is what an absent id would turn into if a removal were sent after all.
    QCOMPARE(m_f->server.count("/cash-flows/0", "DELETE"), 0);
}

void TestCashFlow::removalAsksAndRunsOnce()
{
    // Holds the answer to the removal back for 300 ms, so the row can be examined while the
    // request is running.
    m_deleteDelayMs = 300;
    CashFlowPage *page = makePage();
    QTRY_COMPARE(page->listBody()->view(), ErpPagedView::rows);
    ErpDataTable<CashFlowRow> *t = page->table();
    // Row 1 holds entry 2, the manual expense of 800 named in the question. The button's place is
    // worked out at each click, as the table may have changed in between.
    auto clickDelete = [t] {
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->actionRect(1, CashFlowPage::kActionColumn, 0).center());
    };
    clickDelete();
    ErpConfirmDialog *ask = nullptr;
    QTRY_VERIFY((ask = erpShownDialog<ErpConfirmDialog>()));
    QVERIFY(askShows(ask, QStringLiteral("删除流水")));
    QCOMPARE(ask->messageLabel()->text(), QStringLiteral("确定删除这笔 支出 800.00？"));
    QTest::mouseClick(ask->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(!erpShownDialog<ErpConfirmDialog>());
    QCOMPARE(m_f->server.count("/cash-flows/2"), 0);

    clickDelete();
    QTRY_VERIFY((ask = erpShownDialog<ErpConfirmDialog>()));
    QTest::mouseClick(ask->confirmButton(), Qt::LeftButton);
    // The count rises when the request arrives, well before its delayed answer, so the busy state
    // can be checked from here on.
    QTRY_COMPARE(m_f->server.count("/cash-flows/2", "DELETE"), 1);
    // While it runs the row's removal is disabled, and a second press sends nothing.
    QVERIFY(page->controller()->isBusy(2));
    QVERIFY(!t->cellAt(1, CashFlowPage::kActionColumn).actions.at(0).enabled);
    clickDelete();
    QTest::qWait(50);
    QVERIFY(!erpShownDialog<ErpConfirmDialog>());
    QTRY_COMPARE(m_f->toasts()->currentText(), QStringLiteral("已删除"));
    QCOMPARE(m_f->server.count("/cash-flows/2", "DELETE"), 1);
    QVERIFY(!page->controller()->isBusy(2));
    // The list was read again after the removal: five of the six entries are left.
    QCOMPARE(t->rowCount(), 5);
}

// Goes through the states in turn on one page: a failed first read, a retry that works, a failed
// reload over rows, and two kinds of emptiness.
void TestCashFlow::failuresAreSaid()
{
    // A first read that fails: the error with "重试" in place of the table.
    m_listStatus = 503;
    CashFlowPage *page = makePage();
    QTRY_COMPARE(page->listBody()->view(), ErpPagedView::error);
    QVERIFY(erpChild<QPushButton>(page, "cashFlowRetry")->isVisible());
    for (int i = 0; i < 3; ++i) // figures never read are not zeros
        QCOMPARE(page->parts()->figureCard(i)->value(), QStringLiteral("—"));
    QCOMPARE(erpChild<QLabel>(page, "cashFlowCount")->text(), QStringLiteral("—")); // nor "共 0 笔"
    m_listStatus = 200;
    QTest::mouseClick(erpChild<QPushButton>(page, "cashFlowRetry"), Qt::LeftButton);
    QTRY_COMPARE(page->listBody()->view(), ErpPagedView::rows);
    // A failed reload over shown rows keeps them and says so.
    m_listStatus = 503;
    QTest::mouseClick(page->parts()->refreshButton(), Qt::LeftButton);
    // For a 503 the toast shows a general text and not the message the fake put into its answer.
    QTRY_COMPARE(m_f->toasts()->currentText(), QStringLiteral("服务暂时不可用，请稍后重试"));
    QCOMPARE(page->listBody()->view(), ErpPagedView::rows);
    QCOMPARE(page->table()->rowCount(), 6);
    // Nothing at all, and nothing the filter passes, say different things.
    m_listStatus = 200;
    // A single income entry under the transfer filter: the book is not empty, but nothing passes.
    m_rows = {entry(1, "income", 5, true)};
    QTest::mouseClick(page->parts()->refreshButton(), Qt::LeftButton);
    QTRY_VERIFY(!page->controller()->loading());
    QTest::mouseClick(erpChild<ErpChip>(page, "cashFlowChip_transfer"), Qt::LeftButton);
    QCOMPARE(page->listBody()->view(), ErpPagedView::empty);
    QCOMPARE(page->listBody()->emptyState()->title(), QStringLiteral("没有符合条件的流水"));
    // The transfer filter is still on, and yet the message is now that of an empty book: having no
    // entries at all comes before the filter's own wording.
    m_rows.clear();
    QTest::mouseClick(page->parts()->refreshButton(), Qt::LeftButton);
    QTRY_VERIFY(!page->controller()->loading());
    QCOMPARE(page->listBody()->emptyState()->title(), QStringLiteral("还没有资金流水"));
}

// Runs the controller against the fuller sample data to see that reading, creating and removing
// fit together there as well. It has its own server and client and makes no use of the six entries
// from init().
void TestCashFlow::sampleBusinessBook()
{
    FakeServer server;
    const auto business = SampleBusiness::install(server);
    std::unique_ptr<ErpApiClient> api = SampleBusiness::signedInClient(server);
    QVERIFY(api);
    CashFlowController c(*api);
    ERP_AWAIT(c.load());
    QCOMPARE(c.items().size(), 200);
    QVERIFY(c.capped()); // the book holds more than one request brings
    const auto has = [&c](auto pred) { return std::any_of(c.items().begin(), c.items().end(), pred); };
    // The later steps need certain kinds of entry to be among the first 200, so their presence is
    // checked before anything relies on it.
    QVERIFY(has([](const CashFlowRow &r) { return r.isAuto; }));
    QVERIFY(has([](const CashFlowRow &r) { return r.isTransfer(); }));
    const auto manual =
        std::find_if(c.items().begin(), c.items().end(), [](const CashFlowRow &r) { return !r.isAuto; });
    QVERIFY(manual != c.items().end());
    const FinanceWriteAnswer created = ERP_AWAIT(c.create("办公用品", "打印纸", "现金", "expense", 66));
    QVERIFY(created.ok());
    // The controller has read the book again by the time create() finishes, and the new entry is
    // at the front. That is why removing item 0 next removes this very entry.
    QCOMPARE(c.items().at(0).category, QStringLiteral("办公用品"));
    QVERIFY(ERP_AWAIT(c.remove(c.items().at(0))).ok());
    QVERIFY(c.items().at(0).category != QStringLiteral("办公用品"));
    // The server refuses removing an automatic entry too.
    const auto automatic =
        std::find_if(c.items().begin(), c.items().end(), [](const CashFlowRow &r) { return r.isAuto; });
    // Sent straight through the client, because the controller would turn it down before the
    // server had a chance to refuse.
    QVERIFY(!ERP_AWAIT(api->del("/cash-flows/" + QString::number(automatic->id))).ok());
}

QTEST_MAIN(TestCashFlow)
#include "tst_cash_flow.moc"
