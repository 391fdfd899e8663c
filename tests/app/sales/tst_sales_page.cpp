/*
 * Drives the sales page through its widgets against a fake server and checks both what is shown
 * and which requests were sent. init() builds a fresh session, export folder and fake /sales
 * resource for each test; the test then sets the rows, mostly through makePage(), signs in and
 * shows the page. Answers arrive through the event loop, so results are awaited with the QTRY
 * macros, while the server's request log proves what a click sent or that it sent nothing. Tests
 * change the rows, delay or failures of m_sales midway to steer the next answer.
 */
#include "app/screens/list/csv_exporter.h"
#include "app/screens/orders/order_create_page.h"
#include "app/screens/sales/sale_detail_dialog.h"
#include "app/screens/sales/sale_table.h"
#include "app/screens/sales/sales_page.h"
#include "app/state/sales/sales_list_controller.h"
#include "erp_ui/components/erp_date_picker.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/layout/erp_page_route.h"
#include "fake_paged_resource.h"
#include "session_fixture.h"
#include "widget_finders.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {
// Local time is China's, so that zoned times are checked to the hour.
[[maybe_unused]] const bool kZoneSet = [] {
    // Runs as a static initialiser, before QTEST_MAIN builds the application, so no test sees
    // another zone.
    qputenv("TZ", "CST-8");
    return true;
}();

// Sale i: every seventh a walk-in, drafts every fifth, a debt on every third.
QJsonObject saleJson(int i)
{
    // The figures of a sale agree with each other: sale 3 has a total of 30.00, 26 received and 4
    // owed. Odd sales are pos, even ones wholesale, and the minute is the number itself, so sale 3
    // is made at 02:03:30 UTC, shown as 10:03:30. Several tests below count on these values.
    QJsonObject o{{"id", i},
                  {"order_no", QStringLiteral("XS20240305-%1").arg(i, 4, 10, QLatin1Char('0'))},
                  {"status", i % 5 == 0 ? "draft" : "completed"},
                  {"sale_type", i % 2 ? "pos" : "wholesale"},
                  {"total_amount", QString::number(i * 10, 'f', 2)},
                  {"received_amount", i * 10 - (i % 3 == 0 ? 4 : 0)},
                  {"debt_amount", i % 3 == 0 ? 4 : 0},
                  {"profit", i == 2 ? -3 : 2.5},
                  {"discount", i == 1 ? "1.50" : "0"},
                  {"notes", i == 1 ? QJsonValue("送货, 上门") : QJsonValue()},
                  {"warehouse", QJsonObject{{"id", 1}, {"name", "米东总仓"}}},
                  {"created_at", QStringLiteral("2024-03-05T02:%1:30.000000Z").arg(i % 60, 2, 10, QLatin1Char('0'))},
                  {"items_count", 12}};
    // A walk-in has no customer key at all. Of the others, even numbers get an empty phone, so
    // both forms of the customer cell occur.
    if (i % 7 != 0)
        o.insert("customer", QJsonObject{{"id", i},
                                         {"name", QStringLiteral("客户%1").arg(i)},
                                         {"phone", i % 2 ? QStringLiteral("1380000%1").arg(i, 4, 10, QLatin1Char('0'))
                                                         : QString()}});
    return o;
}

QString readFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened gives a null string, which then fails the caller's check for
    // the byte order mark.
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = f.readAll();
    // The byte order mark, which fromUtf8 would drop, as U+FEFF.
    return bytes.startsWith("\xEF\xBB\xBF") ? QChar(0xFEFF) + QString::fromUtf8(bytes.mid(3))
                                            : QString::fromUtf8(bytes);
}

// Picks an entry as a user would. setCurrentIndex() alone does not emit activated, which Qt keeps
// for user choices, so it is emitted by hand. It is sent even when the index stays the same, as Qt
// does when a user picks the current entry again.
void choose(QComboBox *box, int index)
{
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
}
} // namespace

class TestSalesPage : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void firstLoadShowsSalesAndFigures();
    void cellsFollowTheirRules();
    void filtersReloadAndClear();
    void searchDebouncesAndEnterSendsAtOnce();
    void datesArePickedAndCleared();
    void dateLabels_data();
    void dateLabels();
    void emptyAndFailedLists();
    void customerColumnTakesTheExtraWidth();
    void nextPageNearTheEnd();
    void csvOfTheLoadedRows();
    void detailOpensAndClosingReloads();
    void newSaleOpensOrderEntryAndReloads();

private:
    void makePage(int total);
    ErpPagedView view() const { return m_page->listBody()->view(); }
    // last() needs a logged request. After clearLog() a test has to wait for a new list request
    // before it calls this.
    FakeRequest lastList() const { return m_f->server.requestsTo("/sales").last(); }

    std::unique_ptr<SessionFixture> m_f;
    FakePagedResource m_sales;
    std::unique_ptr<QTemporaryDir> m_exports;
    // Borrowed from the session fixture and not deleted here; it is valid only between show() and
    // the reset of m_f.
    SalesPage *m_page = nullptr;
};

void TestSalesPage::init()
{
    m_f = std::make_unique<SessionFixture>();
    m_exports = std::make_unique<QTemporaryDir>();
    // The subfolder is not created here, only its temporary parent, so exports stay out of the
    // user's own folders.
    CsvExporter::setFolder(m_exports->filePath("exports"));
    m_sales = FakePagedResource{};
    // The answer for requests told to fail. Its message differs from the text the page is expected
    // to show, so the two cannot be mistaken for each other.
    m_sales.failure = FakeResponse::json(QJsonObject{{"message", "数据库忙"}}, 503);
    // Only "draft" really narrows the rows; "profit", "all" and the other codes let everything
    // through. That is why the total stays 57 when a test switches from profit to all. The search
    // is a plain substring match on the order number.
    m_sales.filter = [](const QJsonObject &s, const FakeRequest &r) {
        const QString status = r.query.value("status");
        const QString search = r.query.value("search");
        if (status == "draft" && s.value("status") != "draft")
            return false;
        return search.isEmpty() || s.value("order_no").toString().contains(search);
    };
    // Rows, delays and failures set on m_sales after this call still take effect, because the
    // server's answers are made from it when a request comes in.
    m_sales.install(m_f->server, "/sales");
}

void TestSalesPage::cleanup()
{
    // Qt calls cleanup() after a failed test too. The pointer is cleared before the session goes,
    // so it never dangles into the next test.
    m_page = nullptr;
    m_f.reset();
    CsvExporter::setFolder(QString());
}

// Fills the server with sales 1 to total and shows the page. The order matters: the page sends its
// first request on being shown, so the rows, the sign-in and any delay have to be in place by
// then. 57 sales make pages of 20, 20 and 17.
void TestSalesPage::makePage(int total)
{
    m_sales.rows.clear();
    for (int i = 1; i <= total; ++i)
        m_sales.rows.append(saleJson(i));
    QVERIFY(m_f->signIn());
    m_page = m_f->show<SalesPage>(QSize(1440, 900));
}

void TestSalesPage::firstLoadShowsSalesAndFigures()
{
    // The delay keeps the first answer back long enough for the skeleton to be seen; set after
    // makePage() it would come too late for that request.
    m_sales.delayMs = 300;
    makePage(57);
    QCOMPARE(view(), ErpPagedView::skeleton);
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    const auto log = m_f->server.requests();
    // Showing the page loads the list once, and no other part of it sends a request of its own.
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.at(0).query, (QMap<QString, QString>{{"page", "1"}, {"per_page", "20"}, {"status", "profit"}}));

    QCOMPARE(m_page->title(), QStringLiteral("销售单"));
    QCOMPARE(m_page->breadcrumbs(), (QStringList{"首页", "销售管理", "销售单"}));
    // The count is the server's; the money covers the 20 rows loaded: 10 + … + 200, a debt on 6 of them,
    // profit 2.5 each but -3 on sale 2.
    QCOMPARE(erpChild<ErpStatCard>(m_page, "saleStatCount")->value(), QStringLiteral("57"));
    QCOMPARE(erpChild<ErpStatCard>(m_page, "saleStatCount")->suffix(), QStringLiteral("单"));
    QCOMPARE(erpChild<ErpStatCard>(m_page, "saleStatAmount")->value(), QStringLiteral("2,100.00"));
    QCOMPARE(erpChild<ErpStatCard>(m_page, "saleStatDebt")->value(), QStringLiteral("24.00"));
    QCOMPARE(erpChild<ErpStatCard>(m_page, "saleStatDebt")->accent(), QColor::fromRgba(0xFFB45309));
    // Nineteen sales at 2.5 make 47.5, and sale 2 takes 3 off. The sum is above zero, hence the
    // green accent checked next.
    QCOMPARE(erpChild<ErpStatCard>(m_page, "saleStatProfit")->value(), QStringLiteral("44.50"));
    QCOMPARE(erpChild<ErpStatCard>(m_page, "saleStatProfit")->accent(), QColor::fromRgba(0xFF15803D));
    QCOMPARE(erpChild<QLabel>(m_page, "saleFooterText")->text(),
             QStringLiteral("共 57 单 · 已显示 20 单（口径：计入毛利，与 Web 一致）"));
    QVERIFY(erpShownIn(erpChild<QPushButton>(m_page, "saleLoadMore"), m_page));
    QCOMPARE(m_page->table()->rowCount(), 20);
    // The default filter offers no clearing; no dates, no date clearing.
    QVERIFY(!erpShownIn(erpChild<QPushButton>(m_page, "saleClearFilters"), m_page));
    QVERIFY(!erpShownIn(erpChild<QToolButton>(m_page, "saleClearDates"), m_page));
    QCOMPARE(erpChild<QPushButton>(m_page, "saleDates")->text(), QStringLiteral("全部日期"));
    QCOMPARE(erpChild<QComboBox>(m_page, "saleStatus")->currentText(), QStringLiteral("计入毛利"));
    // The order is checked as well as the texts, because choose() picks by position: the tests
    // below use 1 for 草稿 and 5 for 全部.
    QStringList labels;
    for (int i = 0; i < erpChild<QComboBox>(m_page, "saleStatus")->count(); ++i)
        labels << erpChild<QComboBox>(m_page, "saleStatus")->itemText(i);
    QCOMPARE(labels, (QStringList{"计入毛利", "草稿", "已完成", "已退货", "已作废", "全部"}));
}

void TestSalesPage::cellsFollowTheirRules()
{
    QList<QJsonObject> rows{// A walk-in draft with a positive total: no profit, but a margin rate.
                            QJsonObject{{"id", 1},
                                        {"order_no", "XS-1"},
                                        {"status", "draft"},
                                        {"sale_type", "retail"},
                                        {"total_amount", 200},
                                        {"profit", 50},
                                        {"debt_amount", 0.004},
                                        {"items_count", 3}},
                            // A returned sale at a loss, a customer with an empty phone, lines held.
                            QJsonObject{{"id", 2},
                                        {"order_no", "XS-2"},
                                        {"status", "returned"},
                                        {"sale_type", "online"},
                                        {"total_amount", 0},
                                        {"profit", -8},
                                        {"debt_amount", "12.5"},
                                        {"customer", QJsonObject{{"name", "古丽"}, {"phone", ""}}},
                                        {"items", QJsonArray{QJsonObject{}, QJsonObject{}}},
                                        {"items_count", 9},
                                        {"created_at", "2024-12-31T17:05:00Z"}},
                            QJsonObject{{"id", 3},
                                        {"order_no", "XS-3"},
                                        {"status", "void"},
                                        {"total_amount", 10},
                                        {"profit", -1},
                                        {"customer", QJsonObject{{"name", "艾力"}, {"phone", "13899001122"}}}}};
    // The rows are set by hand here, as makePage() would replace them with the regular sales.
    m_sales.rows = rows;
    QVERIFY(m_f->signIn());
    m_page = m_f->show<SalesPage>(QSize(1440, 900));
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    const QAbstractItemModel *m = m_page->table()->model();
    // Reads the model and not the painted cells; a cell of two lines is one text with a line break
    // in it.
    auto text = [m](int row, int col) { return m->data(m->index(row, col)).toString(); };
    QStringList headers;
    for (int c = 0; c < m->columnCount(); ++c)
        headers << m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    QCOMPARE(headers, (QStringList{"#", "单号", "客户", "仓库", "类型", "应收", "实收", "欠款", "毛利", "毛利率",
                                   "状态", "时间", "操作"}));
    // Row 1: walk-in, no phone line, "—" under 欠款 (0.004) and 毛利 (a draft), the rate still shown.
    QCOMPARE(text(0, 0), QStringLiteral("1"));
    QCOMPARE(text(0, 1), QStringLiteral("XS-1\n3 项"));
    QCOMPARE(text(0, 2), QStringLiteral("散客"));
    QCOMPARE(text(0, 3), QStringLiteral("—"));
    QCOMPARE(text(0, 4), QStringLiteral("零售"));
    QCOMPARE(text(0, 5), QStringLiteral("¥200.00"));
    // A debt of 0.004 would print as 0.00, so it counts as none and gives the dash.
    QCOMPARE(text(0, 7), QStringLiteral("—"));
    QCOMPARE(text(0, 8), QStringLiteral("—"));
    // The rate is profit over total, 50 / 200. A draft hides its profit in the cell before, but
    // not its rate.
    QCOMPARE(text(0, 9), QStringLiteral("25.0%"));
    QCOMPARE(text(0, 10), QStringLiteral("草稿"));
    QCOMPARE(text(0, 11), QStringLiteral("—"));
    // Row 2: lines held count over items_count; an empty phone shows no second line; total 0 has no rate.
    QCOMPARE(text(1, 1), QStringLiteral("XS-2\n2 项"));
    QCOMPARE(text(1, 2), QStringLiteral("古丽"));
    // The type "online" is not a known code, and unlike an unknown status it leaves no trace of
    // the code in the label.
    QCOMPARE(text(1, 4), QStringLiteral("其他"));
    QCOMPARE(text(1, 7), QStringLiteral("¥12.50"));
    QCOMPARE(text(1, 8), QStringLiteral("¥-8.00"));
    QCOMPARE(m_page->table()->cellAt(1, 8).colorize, true);
    QCOMPARE(text(1, 9), QStringLiteral("—"));
    QCOMPARE(text(1, 10), QStringLiteral("已退货"));
    // 17:05 UTC on 31 December is 01:05 on 1 January eight hours further east.
    QCOMPARE(text(1, 11), QStringLiteral("01-01 01:05")); // local time, across the year
    // Row 3: a phone line; an unknown status shows its code in a neutral badge; a loss rate in red.
    QCOMPARE(text(2, 2), QStringLiteral("艾力\n13899001122"));
    QCOMPARE(text(2, 9), QStringLiteral("-10.0%"));
    QCOMPARE(m_page->table()->cellAt(2, 9).color, QColor::fromRgba(0xFFC62828));
    QCOMPARE(text(2, 10), QStringLiteral("未知（void）"));
    QCOMPARE(m_page->table()->cellAt(2, 10).color, erpStatusColor(ErpStatusKind::custom));
    // The profit figure of rows at a loss turns red.
    QCOMPARE(erpChild<ErpStatCard>(m_page, "saleStatProfit")->value(), QStringLiteral("41.00"));
    // Only the sale at -8 is left, so the sum falls below zero and the accent has to change with
    // it.
    m_sales.rows = {rows.at(1)};
    QTest::mouseClick(erpChild<QToolButton>(m_page, "saleRefresh"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_page->table()->rowCount(), 1, 2000);
    QCOMPARE(erpChild<ErpStatCard>(m_page, "saleStatProfit")->accent(), QColor::fromRgba(0xFFC62828));
}

void TestSalesPage::filtersReloadAndClear()
{
    makePage(57);
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    auto *status = erpChild<QComboBox>(m_page, "saleStatus");
    choose(status, 5);
    // The old value is in the log until the new request arrives, so the last request is polled and
    // not read once.
    QTRY_COMPARE_WITH_TIMEOUT(lastList().query.value("status"), QStringLiteral("all"), 2000);
    // Another filter than profit: clearing offered, the footer's note gone.
    QTRY_VERIFY_WITH_TIMEOUT(erpShownIn(erpChild<QPushButton>(m_page, "saleClearFilters"), m_page), 2000);
    QTRY_COMPARE_WITH_TIMEOUT(erpChild<QLabel>(m_page, "saleFooterText")->text(),
                              QStringLiteral("共 57 单 · 已显示 20 单"), 2000);
    // The same filter again sends nothing.
    const int sent = m_f->server.count("/sales");
    // choose() emits activated again although the index is unchanged, so it is up to the page to
    // notice that the filter is the same.
    choose(status, 5);
    // That nothing was sent cannot be awaited, so the test gives a stray request a moment to
    // appear before it counts again.
    QTest::qWait(100);
    QCOMPARE(m_f->server.count("/sales"), sent);

    // Of the 57 numbers only XS20240305-0004 contains these digits, so one row is left.
    erpChild<QLineEdit>(m_page, "saleSearch")->setText("0004");
    QTest::keyClick(erpChild<QLineEdit>(m_page, "saleSearch"), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(m_page->table()->rowCount(), 1, 2000);
    QTest::mouseClick(erpChild<QPushButton>(m_page, "saleClearFilters"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_page->table()->rowCount(), 20, 2000);
    // The whole query is compared, so a keyword left over as an empty parameter would fail too.
    QCOMPARE(lastList().query, (QMap<QString, QString>{{"page", "1"}, {"per_page", "20"}, {"status", "profit"}}));
    QCOMPARE(erpChild<QLineEdit>(m_page, "saleSearch")->text(), QString());
    QCOMPARE(status->currentText(), QStringLiteral("计入毛利"));
    QVERIFY(!erpShownIn(erpChild<QPushButton>(m_page, "saleClearFilters"), m_page));
}

void TestSalesPage::searchDebouncesAndEnterSendsAtOnce()
{
    makePage(57);
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    // The first load is taken out of the log, so the counts below start from zero.
    m_f->server.clearLog();
    auto *search = erpChild<QLineEdit>(m_page, "saleSearch");
    QElapsedTimer sinceKeys;
    // Started before the first key, so the time measured is never shorter than the time since
    // typing.
    sinceKeys.start();
    QTest::keyClicks(search, "001");
    QTest::qWait(120);
    // On a slow machine the wait can outlast the typing pause, and a request would then be right,
    // so the count is checked only below 300 ms.
    if (sinceKeys.elapsed() < 300) // only where the machine kept to the wait
        QCOMPARE(m_f->server.count("/sales"), 0);
    // Three keys give a single request that carries the whole word, not one per letter.
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/sales"), 1, 2000);
    QCOMPARE(lastList().query.value("search"), QStringLiteral("001"));
    QTRY_VERIFY_WITH_TIMEOUT(erpChild<QAction>(m_page, "saleSearchClear")->isVisible(), 2000);

    // The clear icon empties the field and reloads at once.
    erpChild<QAction>(m_page, "saleSearchClear")->trigger();
    QCOMPARE(search->text(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/sales"), 2, 2000);
    // An empty keyword is left out of the query altogether.
    QVERIFY(!lastList().query.contains("search"));
    QTRY_VERIFY_WITH_TIMEOUT(!erpChild<QAction>(m_page, "saleSearchClear")->isVisible(), 2000);
}

void TestSalesPage::datesArePickedAndCleared()
{
    makePage(57);
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    QTest::mouseClick(erpChild<QPushButton>(m_page, "saleDates"), Qt::LeftButton);
    ErpDateRangePickerDialog *picker = nullptr;
    // The assignment sits inside the awaited condition, so the dialog is looked up again until it
    // exists and picker then points to it.
    QTRY_VERIFY_WITH_TIMEOUT((picker = erpShownDialog<ErpDateRangePickerDialog>()), 2000);
    QCOMPARE(picker->firstDate(), QDate(2020, 1, 1));
    // The range ends tomorrow, one day past the current date.
    QCOMPARE(picker->lastDate(), QDateTime::currentDateTime().addDays(1).date());
    // A day outside the range is refused and must leave no trace: the next two picks still become
    // the start and the end.
    QVERIFY(!picker->chooseDay(QDate(2019, 12, 31)));
    QVERIFY(picker->chooseDay(QDate(2024, 3, 1)));
    QVERIFY(picker->chooseDay(QDate(2024, 3, 5)));
    picker->accept();
    // Waiting for date_to shows that the new request is in; date_from is then read from the same
    // one.
    QTRY_COMPARE_WITH_TIMEOUT(lastList().query.value("date_to"), QStringLiteral("2024-03-05"), 2000);
    QCOMPARE(lastList().query.value("date_from"), QStringLiteral("2024-03-01"));
    QTRY_COMPARE_WITH_TIMEOUT(erpChild<QPushButton>(m_page, "saleDates")->text(), QStringLiteral("03-01 ~ 03-05"),
                              2000);
    QVERIFY(erpShownIn(erpChild<QPushButton>(m_page, "saleClearFilters"), m_page));

    // Reopened on the range; dismissing changes nothing.
    QTest::mouseClick(erpChild<QPushButton>(m_page, "saleDates"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT((picker = erpShownDialog<ErpDateRangePickerDialog>()), 2000);
    QCOMPARE(picker->pendingStart(), QDate(2024, 3, 1));
    QCOMPARE(picker->pendingEnd(), QDate(2024, 3, 5));
    // Counted while the dialog is open, so a request caused by dismissing it would show as a
    // difference.
    const int sent = m_f->server.count("/sales");
    picker->reject();
    QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<ErpDateRangePickerDialog>(), 2000);
    QTest::qWait(100);
    QCOMPARE(m_f->server.count("/sales"), sent);

    // The clearing icon reloads with no dates, keyword and filter unchanged.
    auto *clear = erpChild<QToolButton>(m_page, "saleClearDates");
    QVERIFY(erpShownIn(clear, m_page));
    QTest::mouseClick(clear, Qt::LeftButton);
    // Exactly one more request: removing the start and the end is one change, not two.
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/sales"), sent + 1, 2000);
    QVERIFY(!lastList().query.contains("date_from") && !lastList().query.contains("date_to"));
    QTRY_COMPARE_WITH_TIMEOUT(erpChild<QPushButton>(m_page, "saleDates")->text(), QStringLiteral("全部日期"), 2000);
    QVERIFY(!erpShownIn(clear, m_page));
}

void TestSalesPage::dateLabels_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<QString>("label");
    // An invalid QDate stands for an absent end in this table; dateLabels() turns it into nullopt
    // before the call.
    QTest::newRow("none") << QDate() << QDate() << "全部日期";
    QTest::newRow("end only") << QDate() << QDate(2024, 3, 5) << "截至 03-05";
    QTest::newRow("start only") << QDate(2024, 11, 9) << QDate() << "11-09 起";
    // The year is not shown, even where the range crosses into the next one.
    QTest::newRow("both") << QDate(2023, 12, 30) << QDate(2024, 1, 2) << "12-30 ~ 01-02";
}

void TestSalesPage::dateLabels()
{
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(QString, label);
    // dateLabel() is called through the class, so this check needs no page, session or server.
    QCOMPARE(SalesPage::dateLabel(start.isValid() ? std::optional(start) : std::nullopt,
                                  end.isValid() ? std::optional(end) : std::nullopt),
             label);
}

void TestSalesPage::emptyAndFailedLists()
{
    makePage(0);
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::empty, 3000);
    ErpEmptyState *empty = m_page->listBody()->emptyState();
    QCOMPARE(empty->title(), QStringLiteral("还没有销售单"));
    QCOMPARE(empty->message(), QStringLiteral("收银台开单或手动新建后，单据会出现在这里"));
    QCOMPARE(empty->actionButton()->text(), QStringLiteral("新建销售单"));
    QVERIFY(!erpShownIn(m_page->listBody()->footer(), m_page));

    // With a filter the empty state offers clearing it.
    choose(erpChild<QComboBox>(m_page, "saleStatus"), 1);
    // Index 1 is 草稿, and the server has no rows either way; only the filter changes the text. The
    // same button now clears the filter and no longer opens a new sale.
    QTRY_COMPARE_WITH_TIMEOUT(empty->title(), QStringLiteral("没有符合条件的销售单"), 2000);
    QCOMPARE(empty->message(), QStringLiteral("换个关键词或调整日期范围再试"));
    QCOMPARE(empty->actionButton()->text(), QStringLiteral("清除筛选"));
    QTest::mouseClick(empty->actionButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!m_page->controller()->loading(), 2000);
    QCOMPARE(lastList().query.value("status"), QStringLiteral("profit"));

    // A failure with no row shown takes the list's place, with "重新加载" (the client's retries fail too).
    m_sales.failNext = 3;
    QTest::mouseClick(erpChild<QToolButton>(m_page, "saleRefresh"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::error, 2000);
    // The page shows its own wording for the 503 and not the server's message 数据库忙.
    QCOMPARE(erpChild<QLabel>(m_page, "saleErrorText")->text(), QStringLiteral("服务暂时不可用，请稍后重试"));
    auto *retry = erpChild<QPushButton>(m_page, "saleRetry");
    QCOMPARE(retry->text(), QStringLiteral("重新加载"));
    // The rows are added while the error is still on screen, so the retry has something to bring
    // back.
    for (int i = 1; i <= 3; ++i)
        m_sales.rows.append(saleJson(i));
    QTest::mouseClick(retry, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 2000);

    // A failed reload with rows shown keeps them and says so.
    m_sales.failNext = 3;
    QTest::mouseClick(erpChild<QToolButton>(m_page, "saleRefresh"), Qt::LeftButton);
    // With rows on screen the error goes to a toast and does not replace the list, so the user
    // keeps the last good data.
    QTRY_COMPARE_WITH_TIMEOUT(m_f->toasts()->currentText(), QStringLiteral("服务暂时不可用，请稍后重试"), 2000);
    QCOMPARE(view(), ErpPagedView::rows);
    QCOMPARE(m_page->table()->rowCount(), 3);
    QCOMPARE(erpChild<ErpStatCard>(m_page, "saleStatCount")->value(), QStringLiteral("3"));
}

void TestSalesPage::customerColumnTakesTheExtraWidth()
{
    // The table is tested alone, with a row handed to it directly, so its width can be set freely
    // without a page around it.
    SaleTable table;
    table.setRows({Sale::fromJson(saleJson(1))});
    table.show();
    for (const int available : {1600, 1000}) {
        // The columns fill the viewport, not the widget, so the difference between the two is
        // added to reach the wanted width.
        table.resize(available + (table.width() - table.viewport()->width()), 400);
        QApplication::processEvents();
        // That difference can change during layout, for instance when a scroll bar comes or goes,
        // so the size is corrected once more from the new one.
        if (table.viewport()->width() != available) {
            table.resize(table.width() + available - table.viewport()->width(), 400);
            QApplication::processEvents();
        }
        const int customer = table.horizontalHeader()->sectionSize(SaleTable::kCustomerColumn);
        // 1600: the spare 270 to the customer; 1000 (less than the 1330 of the columns): the customer gives up width
        // first and the table fits its place.
        if (available > 1330)
            QCOMPARE(customer, 420);
        else
            QVERIFY(customer < 150);
        QCOMPARE(table.tableWidth(), available);
        // A maximum of 0 means there is nothing to scroll sideways.
        QCOMPARE(table.horizontalScrollBar()->maximum(), 0);
        QVERIFY(table.cutColumns().isEmpty());
    }
}

void TestSalesPage::nextPageNearTheEnd()
{
    makePage(57);
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    QScrollBar *bar = m_page->table()->verticalScrollBar();
    // The bar has no range until the rows are laid out, and before that setting it to its maximum
    // would not move it.
    QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 0, 2000);
    // Reaching the bottom is enough to ask for page 2; no button is pressed for it.
    bar->setValue(bar->maximum());
    QTRY_COMPARE_WITH_TIMEOUT(m_page->table()->rowCount(), 40, 3000);
    QCOMPARE(lastList().query.value("page"), QStringLiteral("2"));
    QCOMPARE(lastList().query.value("status"), QStringLiteral("profit"));
    // The last page is asked for by the button instead, bringing the remaining 17 rows.
    QTest::mouseClick(erpChild<QPushButton>(m_page, "saleLoadMore"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_page->table()->rowCount(), 57, 3000);
    QTRY_VERIFY_WITH_TIMEOUT(erpShownIn(erpChild<QLabel>(m_page, "saleAllLoaded"), m_page), 2000);
    QCOMPARE(erpChild<QLabel>(m_page, "saleAllLoaded")->text(), QStringLiteral("已加载全部"));
    QVERIFY(!erpShownIn(erpChild<QPushButton>(m_page, "saleLoadMore"), m_page));
    // The money figures grow with the loaded rows: 10 × (57 × 58 / 2) = 16,530.
    QCOMPARE(erpChild<ErpStatCard>(m_page, "saleStatAmount")->value(), QStringLiteral("16,530.00"));
}

void TestSalesPage::csvOfTheLoadedRows()
{
    makePage(57);
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    const QString folder = CsvExporter::folder();
    QTest::mouseClick(erpChild<QPushButton>(m_page, "saleExport"), Qt::LeftButton);
    // The export covers the loaded rows only, so 57 - 20 = 37 are named as left out.
    QTRY_VERIFY_WITH_TIMEOUT(m_f->toasts()->currentText().contains(QStringLiteral("另有 37 条未加载")), 3000);
    const QStringList files = QDir(folder).entryList({"销售单_*.csv"}, QDir::Files);
    QCOMPARE(files.size(), 1);
    // The name carries a date and a time to the second, so it is matched by pattern.
    QVERIFY(QRegularExpression("^销售单_\\d{8}_\\d{6}\\.csv$").match(files.at(0)).hasMatch());
    QCOMPARE(m_f->toasts()->currentText(), QStringLiteral("已导出 20 条到 ") + QDir(folder).filePath(files.at(0)) +
                                               QStringLiteral("\n另有 37 条未加载，下拉翻页后可重新导出"));
    // The toast holds both lines: the note that the file is partial is never cut off.
    const int bothLines = m_f->toasts()->height();
    ErpToast::info(m_page, QStringLiteral("已导出 20 条"));
    QVERIFY2(bothLines > m_f->toasts()->height(),
             qPrintable(QStringLiteral("%1 vs %2").arg(bothLines).arg(m_f->toasts()->height())));
    const QString content = readFile(QDir(folder).filePath(files.at(0)));
    QVERIFY(content.startsWith(QChar(0xFEFF)));
    // mid(1) drops the byte order mark, and skipping empty parts drops the piece after the last
    // line end. A header and 20 sales make 21 lines, so the index of a line is also the number of
    // its sale.
    const QStringList lines = content.mid(1).split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 21);
    QCOMPARE(lines.at(0), QStringLiteral("单号,日期,客户,仓库,类型,状态,商品数,金额,已收,欠款,优惠,备注"));
    // Local time, the label texts, items_count, amounts in their text form and the discount alone.
    QCOMPARE(lines.at(1), QStringLiteral("XS20240305-0001,2024-03-05 10:01:30,客户1,米东总仓,收银,已完成,12,10.0,10.0,"
                                         "0.0,1.5,\"送货, 上门\""));
    // No note leaves the last field empty, so the line ends in a comma. The note of sale 1 above
    // is quoted because it contains a comma.
    QCOMPARE(lines.at(3), QStringLiteral("XS20240305-0003,2024-03-05 10:03:30,客户3,米东总仓,收银,已完成,12,30.0,26.0,"
                                         "4.0,0.0,"));
    // Sale 7 has no customer and sale 5 is a draft; section() counts the columns from 0, so 2 is
    // 客户 and 5 is 状态.
    QCOMPARE(lines.at(7).section(',', 2, 2), QStringLiteral("散客"));
    QCOMPARE(lines.at(5).section(',', 5, 5), QStringLiteral("草稿"));

    // Nothing loaded: a warning and no file.
    QDir(folder).removeRecursively();
    m_sales.rows.clear();
    QTest::mouseClick(erpChild<QToolButton>(m_page, "saleRefresh"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::empty, 2000);
    QTest::mouseClick(erpChild<QPushButton>(m_page, "saleExport"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->toasts()->currentText(), QStringLiteral("当前筛选下没有销售单"), 2000);
    QCOMPARE(m_f->toasts()->currentKind(), std::optional<ErpToastKind>(ErpToastKind::warning));
    // A folder that no longer exists lists no files either, so this holds whether or not the
    // folder was made again.
    QVERIFY(QDir(folder).entryList({"*.csv"}, QDir::Files).isEmpty());
}

void TestSalesPage::detailOpensAndClosingReloads()
{
    makePage(57);
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    // The dialog reads its sale from an address of its own, which the fake list resource is not
    // set up for here.
    m_f->server.onJson("GET", "/sales/3", QJsonObject{{"data", saleJson(3)}});
    m_f->server.clearLog();
    SaleTable *table = m_page->table();
    // Row 2 is the third sale, and column 5 is the amount, a plain cell without buttons.
    // visualRect() is in viewport coordinates, so the click goes to the viewport.
    const QRect cell = table->visualRect(table->model()->index(2, 5));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    SaleDetailDialog *detail = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((detail = erpShownDialog<SaleDetailDialog>()), 2000);
    // The id is known before the dialog's own request is waited for.
    QCOMPARE(detail->sale().id, 3);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/sales/3"), 1, 2000);
    // Opening leaves the list alone. The count is by exact path, so the request to /sales/3 is not
    // part of it.
    QCOMPARE(m_f->server.count("/sales"), 0);
    // Nothing was changed in the dialog, yet closing it still reads the list again, from page 1.
    QTest::keyClick(detail, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<SaleDetailDialog>(), 2000);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/sales"), 1, 2000);
    QCOMPARE(lastList().query.value("page"), QStringLiteral("1"));
}

void TestSalesPage::newSaleOpensOrderEntryAndReloads()
{
    makePage(3);
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    m_f->server.clearLog();
    QTest::mouseClick(erpChild<QPushButton>(m_page, "saleCreate"), Qt::LeftButton);
    QList<ErpPageRoute *> routes;
    // The routes are read again on each try, so the list kept in routes is the one that met the
    // count.
    QTRY_COMPARE_WITH_TIMEOUT((routes = ErpPageRoute::routesOver(m_f->window.get())).size(), 1, 2000);
    auto *entry = qobject_cast<OrderCreatePage *>(routes.first()->page());
    // The cast gives null for a page of another type, so this must hold before entry is used.
    QVERIFY(entry);
    QCOMPARE(entry->kind(), OrderKind::sale);
    // "取消" answers false: the list is read again all the same.
    QTest::mouseClick(erpChild<QPushButton>(entry, "orderCancel"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/sales"), 1, 2000);
    // The first route has to be gone before the second part, or the wait for one route there would
    // be met by the old one.
    QTRY_VERIFY_WITH_TIMEOUT(ErpPageRoute::routesOver(m_f->window.get()).isEmpty(), 2000);

    // The empty state's action opens it too; going back reloads as well.
    m_sales.rows.clear();
    QTest::mouseClick(erpChild<QToolButton>(m_page, "saleRefresh"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::empty, 2000);
    // Counted after the refresh has been answered, so the one request expected at the end can only
    // come from going back.
    const int sent = m_f->server.count("/sales");
    QTest::mouseClick(m_page->listBody()->emptyState()->actionButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT((routes = ErpPageRoute::routesOver(m_f->window.get())).size(), 1, 2000);
    QVERIFY(routes.first()->goBack());
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/sales"), sent + 1, 2000);
}

// Widgets need a full QApplication, unlike the model tests.
QTEST_MAIN(TestSalesPage)
#include "tst_sales_page.moc"
