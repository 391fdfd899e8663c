// The report centre: its table of reports, the readers' first-present-key rule, the figures as the totals and the
// table show them, and the page over real HTTP: the first load on opening, the body's faces, a chip chosen while a
// report loads superseding it, the same report asked for again read once more after, and the sideways chip row.
#include "app/screens/finance/report_center_page.h"
#include "app/screens/list/erp_data_table.h"
#include "app/screens/page_table.h"
#include "app/state/finance/report_center_controller.h"
#include "erp_ui/components/erp_chip.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_stat_card.h"
#include "sample_business.h"
#include "session_fixture.h"
#include "widget_finders.h"

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include <memory>

namespace {
// An answer wrapped in "data" that mixes numbers and numeric strings. The second row has an empty
// name and zeros, to show how the table draws missing values.
QJsonObject salesAnswer()
{
    return QJsonObject{
        {"data",
         QJsonObject{
             {"totals", QJsonObject{{"amount", "1234"}, {"qty", 12.5}, {"profit", -20}}},
             {"rows",
              QJsonArray{
                  QJsonObject{{"name", "干果"}, {"qty", 1234}, {"amount", 1234}, {"profit", -20}, {"ratio", 12.345}},
                  QJsonObject{{"name", ""}, {"qty", 12.5}, {"amount", 0}, {"profit", 0}, {"ratio", 0}}}}}}};
}

// A report with a single row carrying the given name. Tests use that name to tell whose answer is
// on show.
QJsonObject named(const QString &name)
{
    return QJsonObject{{"data", QJsonObject{{"rows", QJsonArray{QJsonObject{{"name", name}, {"amount", 1}}}}}}};
}

// Reads the names from the table and not from the controller, so it checks what the user sees.
QStringList rowNames(ReportCenterPage *page)
{
    QStringList out;
    for (const ReportRow &r : page->table()->rows())
        out << r.name;
    return out;
}
} // namespace

// The fake server answers any report path. Unless a test sets something else, the answer is one
// row named after the requested path, so the name in the table proves which report arrived. Page
// tests go through the widgets, while the reader and loading tests use the controller or the
// parsing functions directly.
class TestReportCenter : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void reportTable();
    void sectionReadsTheFirstPresentKey();
    void rowReadsTheFirstPresentKey_data();
    void rowReadsTheFirstPresentKey();
    void figuresAsShown_data();
    void figuresAsShown();
    void totalsFallBack_data();
    void totalsFallBack();

    void openingReadsTheOverviewOnce();
    void chipsReadTheirPaths();
    void tableCells();
    void facesAndRetry();
    void reportWithoutRowsShowsNoTotals();
    void reportThatIsNoObjectIsAFormatError();
    void chipChosenWhileLoadingSupersedesIt_data();
    void chipChosenWhileLoadingSupersedesIt();
    void sameReportAgainIsReadOnceMoreAfter();
    void chipRowScrollsSideways();

    void pageTableHoldsBothKeys();
    void sampleBusinessReports();

private:
    // The default size is wide; the chip row test passes a narrow one to force scrolling.
    ReportCenterPage *makePage(QSize size = QSize(1280, 800));

    std::unique_ptr<SessionFixture> m_f;
    QMap<QString, int> m_delay;  // by path
    QMap<QString, int> m_status; // by path
    // Whole response bodies by path, sent as they stand, so a test chooses whether there is a
    // "data" wrapper.
    QMap<QString, QJsonObject> m_answer;
};

void TestReportCenter::init()
{
    m_f = std::make_unique<SessionFixture>(1500);
    // The same object serves all the tests, so entries left by the last one would change this
    // one's answers.
    m_delay.clear();
    m_status.clear();
    m_answer.clear();
    // One handler for all reports. It looks up status, answer and delay when the request arrives,
    // so a test may change them between two reads.
    m_f->server.on("GET", "/reports/*", [this](const FakeRequest &r) {
        // A path without an entry counts as 200, and the delay defaults to 0. Errors are delayed
        // too, which lets a test watch the loading state before a failure.
        if (const int status = m_status.value(r.path, 200); status != 200)
            return FakeResponse::json(QJsonObject{{"message", "报表暂不可用"}}, status).delayed(m_delay.value(r.path));
        const QJsonObject answer = m_answer.value(r.path, named(r.path));
        return FakeResponse::json(answer).delayed(m_delay.value(r.path));
    });
    // Comes last, so the handler is in place before a test can send anything.
    QVERIFY(m_f->signIn());
}

void TestReportCenter::cleanup()
{
    m_f.reset();
}

ReportCenterPage *TestReportCenter::makePage(QSize size)
{
    return m_f->show<ReportCenterPage>(size);
}

void TestReportCenter::reportTable()
{
    QCOMPARE(ReportCenterController::tabs(),
             (QStringList{"overview", "sales", "stock", "purchases", "abc", "dead", "turnover"}));
    QStringList titles, paths;
    // Walks the keys in their order, so the titles and paths below are matched by position.
    for (const QString &key : ReportCenterController::tabs()) {
        titles << ReportCenterController::titleOf(key);
        paths << ReportCenterController::pathOf(key);
    }
    QCOMPARE(titles, (QStringList{"经营总览", "销售结构", "库存结构", "采购结构", "ABC 分析", "滞销品", "库存周转"}));
    // The key "dead" leads to "/reports/dead-stock", so a path cannot be built from its key.
    QCOMPARE(paths, (QStringList{"/reports/overview", "/reports/sales", "/reports/stock", "/reports/purchases",
                                 "/reports/abc", "/reports/dead-stock", "/reports/turnover"}));
    // An unknown key is returned as its own title and not as an empty string.
    QCOMPARE(ReportCenterController::titleOf(QStringLiteral("profit")), QStringLiteral("profit"));
    ReportCenterController c(*m_f->api);
    // The overview is current before anything is loaded, which is why a load without a key reads
    // it.
    QCOMPARE(c.currentKey(), QStringLiteral("overview"));
    QCOMPARE(c.currentTitle(), QStringLiteral("经营总览"));
}

void TestReportCenter::sectionReadsTheFirstPresentKey()
{
    // Of these three entries only the object can become a row, so reading this list gives 1. The
    // "items" list below has two objects, so a size of 2 would show that the wrong key was read.
    const QJsonArray one{QJsonObject{{"name", "a"}}, 3, "x"};
    // rows, items, list, products: the first present and not null, whatever it is.
    QCOMPARE(ReportSection::fromJson({{"rows", one}, {"items", QJsonArray{QJsonObject{}, QJsonObject{}}}}).rows.size(),
             1);
    // A null under "rows" counts as absent, and the search goes on to "list".
    QCOMPARE(ReportSection::fromJson({{"rows", QJsonValue()}, {"list", one}}).rows.size(), 1);
    QCOMPARE(ReportSection::fromJson({{"products", one}}).rows.size(), 1);
    // An object under "rows" is present, so it wins and gives no rows; the good list under "items"
    // is not tried.
    QVERIFY(ReportSection::fromJson({{"rows", QJsonObject{}}, {"items", one}}).rows.isEmpty());
    // totals, else summary, taken as they are when an object.
    const ReportSection a = ReportSection::fromJson({{"summary", QJsonObject{{"amount", "12.5"}, {"qty", "x"}}}});
    // A numeric string is read as a number, while an unreadable or missing value gives 0.
    QCOMPARE(a.total(QStringLiteral("amount")), 12.5);
    QCOMPARE(a.total(QStringLiteral("qty")), 0.0);
    QCOMPARE(a.total(QStringLiteral("profit")), 0.0);
    // The raw value is kept as received; the conversion happens when total() is asked.
    QCOMPARE(a.totals.value("qty"), QJsonValue("x"));
    // A 5 under "totals" is present but no object, so the totals are empty and "summary" is not
    // used instead.
    QVERIFY(ReportSection::fromJson({{"totals", 5}, {"summary", QJsonObject{{"amount", 1}}}}).totals.isEmpty());
    // Null does count as absent here, so "summary" supplies the amount.
    QCOMPARE(ReportSection::fromJson({{"totals", QJsonValue()}, {"summary", QJsonObject{{"amount", 1}}}})
                 .total(QStringLiteral("amount")),
             1.0);
}

void TestReportCenter::rowReadsTheFirstPresentKey_data()
{
    QTest::addColumn<QJsonObject>("json");
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("profit");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QString>("id");
    // Each value has a rival under a later key, such as "quantity" 9 beside "qty" 3. Reading the
    // keys in the wrong order would bring up the rival.
    QTest::newRow("first keys") << QJsonObject{{"name", "若羌灰枣"}, {"label", "x"}, {"qty", 3},    {"quantity", 9},
                                               {"amount", "18.50"},  {"total", 1},   {"profit", 2}, {"gross_profit", 9},
                                               {"ratio", "12.5"},    {"share", 1},   {"id", 7},     {"key", "k"}}
                                << "若羌灰枣" << 3.0 << 18.5 << 2.0 << 12.5 << "7";
    // The null name is passed over in favour of "product_name", and the figures come from keys
    // further down their lists.
    QTest::newRow("later keys") << QJsonObject{{"name", QJsonValue()}, {"product_name", "吐鲁番葡萄干"},
                                               {"sales_qty", "4"},     {"sales_amount", 40},
                                               {"gross_profit", "-3"}, {"percent", 5},
                                               {"product_id", 12}}
                                << "吐鲁番葡萄干" << 4.0 << 40.0 << -3.0 << 5.0 << "12";
    // The category serves as the name and, with no id in the row, as the id as well. The missing
    // quantity and profit give 0.
    QTest::newRow("category names it") << QJsonObject{{"category", "干果"}, {"total", 8}, {"share", "1.5"}} << "干果"
                                       << 0.0 << 8.0 << 0.0 << 1.5 << "干果";
    // Present but unreadable: no next key is tried.
    QTest::newRow("present but unreadable")
        << QJsonObject{{"label", ""}, {"category", "干果"},     {"qty", "n/a"},      {"quantity", 9}, {"amount", "x"},
                       {"total", 8},  {"profit", QJsonArray{}}, {"gross_profit", 9}, {"ratio", true}, {"share", 1}}
        << "" << 0.0 << 0.0 << 0.0 << 0.0 << "干果";
}

void TestReportCenter::rowReadsTheFirstPresentKey()
{
    QFETCH(QJsonObject, json);
    const ReportRow r = ReportRow::fromJson(json);
    // QTEST fetches the expected value from the named column itself, so only the json needs a
    // QFETCH.
    QTEST(r.name, "name");
    QTEST(r.quantity, "quantity");
    QTEST(r.amount, "amount");
    QTEST(r.profit, "profit");
    QTEST(r.ratio, "ratio");
    QTEST(r.id, "id");
}

void TestReportCenter::figuresAsShown_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("ratio");
    // A whole quantity is shown without decimals, while amount and ratio keep theirs.
    QTest::newRow("12") << 12.0 << "12"
                        << "12.00"
                        << "12.0%";
    // A quantity with a fraction gets two decimals, so 12.5 reads 12.50, while the ratio keeps
    // one.
    QTest::newRow("12.5") << 12.5 << "12.50"
                          << "12.50"
                          << "12.5%";
    QTest::newRow("1234") << 1234.0 << "1234"
                          << "1,234.00"
                          << "1234.0%";
    // The same value is rounded by column: two places give 12.35, one place gives 12.3%.
    QTest::newRow("12.345") << 12.345 << "12.35"
                            << "12.35"
                            << "12.3%";
    QTest::newRow("-20") << -20.0 << "-20"
                         << "-20.00"
                         << "-20.0%";
    // Zero is drawn as a dash in all three, so a reader of the table cannot tell it from a missing
    // value.
    QTest::newRow("0") << 0.0 << "—"
                       << "—"
                       << "—";
}

void TestReportCenter::figuresAsShown()
{
    QFETCH(double, value);
    // The cell functions are static, so the formatting is checked without a page or a server.
    QTEST(ReportCenterPage::quantityCell(value), "quantity");
    QTEST(ReportCenterPage::amountCell(value), "amount");
    QTEST(ReportCenterPage::ratioCell(value), "ratio");
}

void TestReportCenter::totalsFallBack_data()
{
    QTest::addColumn<QJsonObject>("totals");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("profit");
    QTest::addColumn<QRgb>("profitAccent");
    // The second keys hold 9 as a rival, so a 9 on a card would mean that the fallback was taken
    // too early.
    QTest::newRow("first keys") << QJsonObject{{"amount", 1234},    {"qty", 12.5},   {"profit", -20},
                                               {"sales_amount", 9}, {"quantity", 9}, {"gross_profit", 9}}
                                << "1,234.00"
                                << "12.50"
                                << "-20.00" << QRgb(0xFFC62828);
    // With the first keys missing, the second ones are used, and a numeric string is accepted
    // there as well.
    QTest::newRow("second keys only") << QJsonObject{{"sales_amount", "88.8"}, {"quantity", 12}, {"gross_profit", 5}}
                                      << "88.80"
                                      << "12"
                                      << "5.00" << QRgb(0xFF15803D);
    // Totals differ from rows here: a 0 under the first key moves on to the second. Amount 0 gives
    // way to 40, and profit 0 to -1, which also changes the accent.
    QTest::newRow("0 falls back") << QJsonObject{{"amount", 0},      {"sales_amount", 40}, {"qty", "0"},
                                                 {"quantity", 1234}, {"profit", 0},        {"gross_profit", -1}}
                                  << "40.00"
                                  << "1234"
                                  << "-1.00" << QRgb(0xFFC62828);
    // An unreadable amount counts as 0 and has no second key to turn to, so the card shows a dash.
    // A profit of 0 takes the same accent as a positive one.
    QTest::newRow("nothing") << QJsonObject{{"amount", "x"}} << "—"
                             << "—"
                             << "—" << QRgb(0xFF15803D);
}

void TestReportCenter::totalsFallBack()
{
    QFETCH(QJsonObject, totals);
    QFETCH(QString, amount);
    QFETCH(QString, quantity);
    QFETCH(QString, profit);
    QFETCH(QRgb, profitAccent);
    // Sent without a "data" wrapper, which the reader accepts too. The one row is needed because
    // the totals are hidden for a report without rows.
    m_answer.insert("/reports/overview",
                    QJsonObject{{"totals", totals}, {"rows", QJsonArray{QJsonObject{{"name", "门店零售"}}}}});
    ReportCenterPage *page = makePage();
    QTRY_COMPARE(page->reportBody()->view(), ErpPagedView::rows);
    QCOMPARE(erpChild<ErpStatCard>(page, "reportAmount")->value(), amount);
    QCOMPARE(erpChild<ErpStatCard>(page, "reportQuantity")->value(), quantity);
    QCOMPARE(erpChild<ErpStatCard>(page, "reportProfit")->value(), profit);
    // The accent follows the sign of the profit after the fallback, not the sign of the first key.
    QCOMPARE(erpChild<ErpStatCard>(page, "reportProfit")->accent().rgba(), profitAccent);
    // The other two accents stay the same whatever the totals are.
    QCOMPARE(erpChild<ErpStatCard>(page, "reportAmount")->accent().rgba(), QRgb(0xFF0369A1));
    QCOMPARE(erpChild<ErpStatCard>(page, "reportQuantity")->accent().rgba(), QRgb(0xFF6B7480));
}

void TestReportCenter::openingReadsTheOverviewOnce()
{
    ReportCenterPage *page = makePage();
    // Title, subtitle and breadcrumbs are there before the first answer, so no waiting is needed.
    QCOMPARE(page->title(), QStringLiteral("报表中心"));
    QCOMPARE(page->subtitle(), QStringLiteral("销售 · 库存 · 采购 · ABC"));
    QCOMPARE(page->breadcrumbs(), (QStringList{"首页", "报表中心"}));
    QTRY_COMPARE(page->reportBody()->view(), ErpPagedView::rows);
    // Takes the whole log and not just one path, so a stray request of another kind would fail the
    // size check.
    const QList<FakeRequest> sent = m_f->server.requests();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().path, QStringLiteral("/reports/overview"));
    // The report is asked for without any query parameters.
    QVERIFY(sent.first().rawQuery.isEmpty());
    QVERIFY(erpChild<ErpChip>(page, "reportTab_overview")->isChecked());
    QCOMPARE(rowNames(page), QStringList{"/reports/overview"});
}

void TestReportCenter::chipsReadTheirPaths()
{
    ReportCenterPage *page = makePage();
    QTRY_COMPARE(rowNames(page), QStringList{"/reports/overview"});
    for (const QString &key : ReportCenterController::tabs()) {
        // The overview is already current after opening, and the loop tests changing to another
        // report.
        if (key == QLatin1String("overview"))
            continue;
        auto *chip = erpChild<ErpChip>(page, QStringLiteral("reportTab_") + key);
        QCOMPARE(chip->text(), ReportCenterController::titleOf(key));
        // Empties the log before each press, so that the count below covers this chip alone.
        m_f->server.clearLog();
        QTest::mouseClick(chip, Qt::LeftButton);
        // The key changes with the press itself, ahead of the answer.
        QCOMPARE(page->controller()->currentKey(), key);
        // Waits for the row named after this path; waiting for the rows view could be satisfied by
        // the report shown before.
        QTRY_COMPARE(rowNames(page), QStringList{ReportCenterController::pathOf(key)});
        QCOMPARE(m_f->server.requests().size(), 1);
        QVERIFY(chip->isChecked());
    }
    // Back to a report read before: it is read again.
    m_f->server.clearLog();
    // The loop ended on "turnover", so this press is a real change. The new request shows that an
    // earlier result is not reused.
    QTest::mouseClick(erpChild<ErpChip>(page, "reportTab_dead"), Qt::LeftButton);
    QTRY_COMPARE(m_f->server.count("/reports/dead-stock"), 1);
}

void TestReportCenter::tableCells()
{
    m_answer.insert("/reports/overview", salesAnswer());
    ReportCenterPage *page = makePage();
    QTRY_COMPARE(page->reportBody()->view(), ErpPagedView::rows);
    ErpDataTableView *t = page->table();
    QStringList headers;
    // Takes the headers from the model, so the order of the columns is pinned along with their
    // names.
    for (int c = 0; c < t->model()->columnCount(); ++c)
        headers << t->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    QCOMPARE(headers, (QStringList{"#", "名称", "数量", "金额", "毛利", "占比"}));
    const ErpSemanticColors &sem = ErpTheme::semantic();
    // Collects the texts of the six columns, so that a row can be compared in one go.
    const auto row = [t](int r) {
        QStringList out;
        for (int c = 0; c < 6; ++c)
            out << t->cellAt(r, c).text;
        return out;
    };
    // A quantity has no separator, an amount has; the share has one decimal.
    QCOMPARE(row(0), (QStringList{"1", "干果", "1234", "1,234.00", "-20.00", "12.3%"}));
    // The empty name and the zeros become dashes, but the row keeps its running number 2.
    QCOMPARE(row(1), (QStringList{"2", "—", "12.50", "—", "—", "—"}));
    // A loss is drawn in the danger colour. The row below it has a profit of 0 and counts as no
    // loss.
    QCOMPARE(t->cellAt(0, 4).color, sem.dangerColor);
    QCOMPARE(t->cellAt(1, 4).color, sem.successColor);
    QCOMPARE(t->cellAt(0, 3).weight, 600);
    QCOMPARE(t->cellAt(0, 5).color, sem.textMuted);
    // The card shows the server's total of 12.5. Adding up the rows would give 1234 + 12.5 =
    // 1246.5.
    QCOMPARE(erpChild<ErpStatCard>(page, "reportQuantity")->value(), QStringLiteral("12.50"));
    QCOMPARE(erpChild<ErpStatCard>(page, "reportAmount")->value(), QStringLiteral("1,234.00"));
}

void TestReportCenter::facesAndRetry()
{
    // The delay keeps the loading state up long enough to be recorded, for the failure and for the
    // retry after it.
    m_delay.insert("/reports/overview", 300);
    m_status.insert("/reports/overview", 500);
    ReportCenterPage *page = makePage();
    ErpPagedListBody *body = page->reportBody();
    // Starts with the view shown before loading begins, which is the empty one expected first in
    // the list below.
    QList<ErpPagedView> faces{body->view()};
    // Records a view only when it differs from the last one, because the signal may fire several
    // times without changing it.
    connect(page->controller(), &ReportCenterController::changed, page, [&] {
        if (faces.last() != body->view())
            faces << body->view();
    });
    QTRY_COMPARE(body->view(), ErpPagedView::error);
    // For a 500 the page shows its own general text and not the message from the server's body.
    QCOMPARE(erpChild<QLabel>(page, "reportErrorText")->text(), QStringLiteral("服务暂时不可用，请稍后重试"));
    auto *retry = erpChild<QPushButton>(page, "reportRetry");
    QCOMPARE(retry->text(), QStringLiteral("重试"));
    // The current report survives the failure: "重试" and "刷新" read it again.
    m_status.clear();
    // Starts the count afresh, so the 2 at the end stands for one retry and one refresh.
    m_f->server.clearLog();
    QTest::mouseClick(retry, Qt::LeftButton);
    // Checked without waiting: the press itself brings back the skeleton and switches the refresh
    // button off, so a second load cannot be started from it.
    QCOMPARE(body->view(), ErpPagedView::skeleton);
    QVERIFY(!erpChild<QPushButton>(page, "reportRefresh")->isEnabled());
    QTRY_COMPARE(body->view(), ErpPagedView::rows);
    QVERIFY(erpChild<QPushButton>(page, "reportRefresh")->isEnabled());
    // The complete run of views, so a brief flash of "empty" between loading and failure would be
    // noticed.
    QCOMPARE(faces, (QList<ErpPagedView>{ErpPagedView::empty, ErpPagedView::skeleton, ErpPagedView::error,
                                         ErpPagedView::skeleton, ErpPagedView::rows}));
    QTest::mouseClick(erpChild<QPushButton>(page, "reportRefresh"), Qt::LeftButton);
    QTRY_COMPARE(body->view(), ErpPagedView::rows);
    QCOMPARE(m_f->server.count("/reports/overview"), 2);
    QCOMPARE(m_f->server.requests().size(), 2);
}

void TestReportCenter::reportWithoutRowsShowsNoTotals()
{
    // The totals say 99 although there are no rows, to show that the rows decide whether the cards
    // appear.
    m_answer.insert("/reports/abc", QJsonObject{{"data", QJsonObject{{"totals", QJsonObject{{"amount", 99}}},
                                                                     {"rows", QJsonArray{}}}}});
    ReportCenterPage *page = makePage();
    QTRY_COMPARE(page->reportBody()->view(), ErpPagedView::rows);
    QTest::mouseClick(erpChild<ErpChip>(page, "reportTab_abc"), Qt::LeftButton);
    QTRY_COMPARE(page->reportBody()->view(), ErpPagedView::empty);
    // The title is put together from the current report's title, so it changes with the chip.
    QCOMPARE(page->reportBody()->emptyState()->title(), QStringLiteral("ABC 分析 暂无数据"));
    QCOMPARE(page->reportBody()->emptyState()->message(), QStringLiteral("所选时间段内没有符合条件的记录"));
    // The card still exists as a child of the page but is not shown.
    QVERIFY(!erpShownIn(erpChild<ErpStatCard>(page, "reportAmount"), page));
}

void TestReportCenter::reportThatIsNoObjectIsAFormatError()
{
    // A list where the report's object is due, or an answer without one, is no report "暂无数据": the failure,
    // with "重试". A null "data" stays a report without rows.
    m_answer.insert("/reports/turnover", QJsonObject{{"data", QJsonArray{QJsonObject{{"name", "干果"}}}}});
    // An answer without "data" and without any report keys fails with a message of its own,
    // different from the one for a list.
    m_answer.insert("/reports/abc", QJsonObject{});
    m_answer.insert("/reports/dead-stock", QJsonObject{{"data", QJsonValue::Null}});
    ReportCenterPage *page = makePage();
    // The overview loads first, so there is a good section in place that the failure has to
    // remove.
    QTRY_COMPARE(page->reportBody()->view(), ErpPagedView::rows);
    QTest::mouseClick(erpChild<ErpChip>(page, "reportTab_turnover"), Qt::LeftButton);
    QTRY_COMPARE(page->reportBody()->view(), ErpPagedView::error);
    // The overview's section is gone, so old figures cannot appear under the new chip.
    QVERIFY(!page->controller()->section());
    QCOMPARE(page->controller()->error().value_or(QString()),
             QStringLiteral("数据格式错误：应为一条记录，收到的是列表"));
    QVERIFY(erpShownIn(erpChild<QPushButton>(page, "reportRetry"), page));
    QTest::mouseClick(erpChild<ErpChip>(page, "reportTab_abc"), Qt::LeftButton);
    QTRY_COMPARE(page->reportBody()->view(), ErpPagedView::error);
    QCOMPARE(page->controller()->error().value_or(QString()), QStringLiteral("数据格式错误：响应中没有记录"));
    QTest::mouseClick(erpChild<ErpChip>(page, "reportTab_dead"), Qt::LeftButton);
    QTRY_COMPARE(page->reportBody()->view(), ErpPagedView::empty);
    // A null "data" leaves a section that exists but is empty, which is what separates "no data"
    // from a failure.
    QVERIFY(page->controller()->section() && page->controller()->section()->rows.isEmpty());
}

void TestReportCenter::chipChosenWhileLoadingSupersedesIt_data()
{
    QTest::addColumn<int>("overviewDelay");
    QTest::addColumn<int>("salesDelay");
    // Both orders are needed: a late overview must not replace the sales, and an early one must
    // not show up before them.
    QTest::newRow("the overview answers last") << 400 << 0;
    QTest::newRow("the overview answers first") << 0 << 400;
}

void TestReportCenter::chipChosenWhileLoadingSupersedesIt()
{
    QFETCH(int, overviewDelay);
    QFETCH(int, salesDelay);
    m_delay.insert("/reports/overview", overviewDelay);
    m_delay.insert("/reports/sales", salesDelay);
    ReportCenterController c(*m_f->api);
    QStringList shown; // the report of every section ever held, under the key current then
    connect(&c, &ReportCenterController::changed, &c, [&] {
        if (c.section())
            shown << c.currentKey() + "=" + c.section()->rows.value(0).name;
    });
    // The request is started without being awaited, and loading() is already true on the next
    // line.
    auto overview = c.load();
    QVERIFY(c.loading());
    // Asked while the overview is still open; the current key switches at once.
    auto sales = c.load(QStringLiteral("sales"));
    QCOMPARE(c.currentKey(), QStringLiteral("sales"));
    ERP_AWAIT(std::move(sales));
    // The replaced load has to finish as well, or a late overview could change the state after the
    // checks.
    ERP_AWAIT(std::move(overview));
    QCOMPARE(m_f->server.count("/reports/sales"), 1);
    // Exactly one section was ever held, and it was the sales under the sales key. In neither
    // order does the overview appear, not even for a moment.
    QCOMPARE(shown, QStringList{"sales=/reports/sales"});
    QVERIFY(!c.loading());

    // On the page: the chip chosen while the overview loads is the report that shows.
    m_delay.insert("/reports/overview", 400);
    m_delay.insert("/reports/sales", 0);
    ReportCenterPage *page = makePage();
    // Makes sure that the overview is still loading when the chip is pressed.
    QTRY_VERIFY(page->controller()->loading());
    QTest::mouseClick(erpChild<ErpChip>(page, "reportTab_sales"), Qt::LeftButton);
    QVERIFY(erpChild<ErpChip>(page, "reportTab_sales")->isChecked());
    QTRY_COMPARE(rowNames(page), QStringList{"/reports/sales"});
    // Checked again after the answer, since finishing the load must not move the mark back to the
    // overview.
    QVERIFY(erpChild<ErpChip>(page, "reportTab_sales")->isChecked());
}

void TestReportCenter::sameReportAgainIsReadOnceMoreAfter()
{
    // Counts answers sent, so that a request can be placed before or after them without measuring
    // time.
    int answered = 0;
    QList<int> answeredAtArrival;
    int calls = 0;
    m_f->server.setAnswered([&](const FakeRequest &, const FakeResponse &) { ++answered; });
    // Takes over this path from the general handler set up in init, so the answers can be
    // numbered.
    m_f->server.on("GET", "/reports/overview", [&](const FakeRequest &) {
        // Notes how many answers were out when this request arrived.
        answeredAtArrival << answered;
        const int call = ++calls;
        // The slow first answer leaves 300 ms in which a second request could wrongly overlap it.
        return FakeResponse::json(named(QStringLiteral("read %1").arg(call))).delayed(call == 1 ? 300 : 0);
    });
    ReportCenterController c(*m_f->api);
    auto first = c.load();
    // Names the report that is already loading. It is not dropped as a duplicate but read again
    // afterwards.
    auto again = c.load(QStringLiteral("overview"));
    ERP_AWAIT(std::move(again));
    ERP_AWAIT(std::move(first));
    // Sent after the first was answered, never beside it; what shows is the later read.
    QCOMPARE(answeredAtArrival, (QList<int>{0, 1}));
    QCOMPARE(c.section()->rows.value(0).name, QStringLiteral("read 2"));
    QVERIFY(!c.loading());
    // The hook refers to a local counter, while the server lives on until cleanup, so it is
    // removed before the counter goes.
    m_f->server.setAnswered({});
}

void TestReportCenter::chipRowScrollsSideways()
{
    // Narrow enough that the seven chips do not fit side by side.
    ReportCenterPage *page = makePage(QSize(420, 700));
    QTRY_COMPARE(page->reportBody()->view(), ErpPagedView::rows);
    QScrollArea *scroll = page->tabScroller();
    ErpChipGroup *chips = page->tabRow();
    // The range of the bar is settled by the layout, which may need a few event rounds, hence the
    // waiting check.
    QTRY_VERIFY(scroll->horizontalScrollBar()->maximum() > 0);
    // One row of chips, wider than its place.
    const int chipHeight = chips->chips().first()->height();
    // The group is as high as one chip, so the chips have not wrapped into a second row.
    QCOMPARE(chips->height(), chipHeight);
    QVERIFY(chips->width() > scroll->viewport()->width());
    // Equal tops confirm the single row chip by chip.
    for (ErpChip *chip : chips->chips())
        QCOMPARE(chip->y(), chips->chips().first()->y());
    // Wide enough, it stands without a bar.
    m_f->window->resize(1440, 900);
    // A maximum of 0 means that there is nothing to scroll, as the wider window has room for the
    // row.
    QTRY_COMPARE(scroll->horizontalScrollBar()->maximum(), 0);
}

void TestReportCenter::pageTableHoldsBothKeys()
{
    // Two keys of the page table open the same page, so removing either one would break whatever
    // still uses it.
    for (const QString &key : {QStringLiteral("finance.reports"), QStringLiteral("finance.reportCenter")}) {
        const PageFactory factory = quarnPageTable().value(key);
        // A key that the table does not hold gives an empty factory, and calling that would not
        // work; the check names the key.
        QVERIFY2(factory, qPrintable(key));
        // A fresh host for each pass, so the two pages do not share a parent.
        QWidget host;
        // The cast gives null when the factory builds another kind of page.
        QVERIFY(qobject_cast<ReportCenterPage *>(factory(PageContext{*m_f->api, *m_f->session}, &host)));
    }
}

void TestReportCenter::sampleBusinessReports()
{
    // A server of its own with the sample business, so the reports hold real rows in place of the
    // named ones.
    FakeServer server;
    const auto business = SampleBusiness::install(server);
    std::unique_ptr<ErpApiClient> api = SampleBusiness::signedInClient(server);
    QVERIFY(api);
    ReportCenterController c(*api);
    // One controller goes through all the reports, as the page does, so each load replaces the
    // section before it.
    for (const QString &key : ReportCenterController::tabs()) {
        ERP_AWAIT(c.load(key));
        QVERIFY2(c.section() && !c.section()->rows.isEmpty(), qPrintable(key));
        // Uses the page's own rule for the amount, with its fallback to the second key, and so
        // accepts either spelling.
        QVERIFY2(ReportCenterPage::totalAmount(*c.section()) > 0, qPrintable(key));
        double shares = 0;
        for (const ReportRow &r : c.section()->rows) {
            QVERIFY2(!r.name.isEmpty(), qPrintable(key));
            shares += r.ratio;
        }
        // Allows a difference of less than 1, because rounded shares need not add up exactly:
        // three times 33.3 gives 99.9.
        QVERIFY2(std::abs(shares - 100) < 1, qPrintable(key));
    }
    // Shuts the controller down while its client and server still exist.
    c.dispose();
}

QTEST_MAIN(TestReportCenter)
#include "tst_report_center.moc"
