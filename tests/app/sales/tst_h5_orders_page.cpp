/*
 * Drives the online orders page against a fake HTTP server and checks the texts, figures and
 * colours it shows and the requests it sends. A test puts rows into the shared fake resource,
 * signs in, shows the page and polls until the list reaches the expected view, since answers
 * arrive through the event loop. Later steps click the page's buttons or emit its combo box
 * signal, then compare the request log with the table and the cards. The rows can be changed
 * between requests, so the next load sees the new set. One data-driven test needs no page: it
 * parses a single order and checks its label, colour and pending state.
 */
#include "app/screens/sales/h5_orders_page.h"
#include "app/state/sales/h5_order_list_controller.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/tokens/erp_theme.h"
#include "fake_paged_resource.h"
#include "session_fixture.h"
#include "widget_finders.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {
// Order i: pending on every third, shipped otherwise.
QJsonObject orderJson(int i)
{
    // The number is padded to four digits: order 3 becomes "H50003" and is pending, order 4
    // becomes "H50004" and is shipped. The amount is a string on purpose; the page has to show it
    // as 1,288.50.
    return QJsonObject{{"id", i},
                       {"order_no", QStringLiteral("H5%1").arg(i, 4, 10, QLatin1Char('0'))},
                       {"customer_name", QStringLiteral("顾客%1").arg(i)},
                       {"customer_phone", "13900002222"},
                       {"shipping_address", "乌鲁木齐市天山区"},
                       {"total_amount", "1288.5"},
                       {"status", i % 3 == 0 ? "pending" : "shipped"},
                       {"created_at", "2024-03-05 10:00:00"}};
}
} // namespace

class TestH5OrdersPage : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void labelAndColour_data();
    void labelAndColour();
    void firstLoadShowsOrdersAndFigures();
    void pendingCountsEveryLoadedPage();
    void filtersSendOnlyWhatChanged();
    void emptyAndFailedLists();

private:
    void makePage(int total);
    // Reads through m_page, so it may be called only after a test has shown the page.
    ErpPagedView view() const { return m_page->listBody()->view(); }

    std::unique_ptr<SessionFixture> m_f;
    FakePagedResource m_orders;
    // A plain pointer that is never deleted here; it is valid only while the fixture of the same
    // test lives.
    H5OrdersPage *m_page = nullptr;
};

void TestH5OrdersPage::init()
{
    m_f = std::make_unique<SessionFixture>();
    // A fresh value drops the rows and the failure count an earlier test left behind.
    m_orders = FakePagedResource{};
    m_orders.itemsUnderData = true;
    // Looks at the status only. Without one in the query every row passes, and a keyword does not
    // narrow the rows.
    m_orders.filter = [](const QJsonObject &o, const FakeRequest &r) {
        const QString status = r.query.value("status");
        return status.isEmpty() || o.value("status") == status;
    };
    // The tests fill and change the rows after this call and expect to see them served, so the
    // resource is read when a request comes in, not copied here.
    m_orders.install(m_f->server, "/h5-orders");
}

void TestH5OrdersPage::cleanup()
{
    // The pointer is cleared before the fixture goes, so it never outlives what it points to.
    m_page = nullptr;
    m_f.reset();
}

// Serves orders 1 to total, of which total / 3 are pending: 25 orders give 8, 6 give 2. It leaves
// the failure count alone, so a test can set that beforehand.
void TestH5OrdersPage::makePage(int total)
{
    m_orders.rows.clear();
    for (int i = 1; i <= total; ++i)
        m_orders.rows.append(orderJson(i));
    QVERIFY(m_f->signIn());
    m_page = m_f->show<H5OrdersPage>(QSize(1440, 900));
}

void TestH5OrdersPage::labelAndColour_data()
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    QTest::addColumn<QJsonValue>("status");
    QTest::addColumn<QJsonValue>("label");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("pending");
    // The server's own label wins over the page's text for the code, while the colour still
    // follows the code.
    QTest::newRow("own label, pending colour")
        << QJsonValue("pending") << QJsonValue("等待仓库") << "等待仓库" << c.warningColor << true;
    QTest::newRow("label of the code") << QJsonValue("picked") << QJsonValue() << "配货完成" << c.infoColor << false;
    // An empty label counts as no label, so the text for the code is shown.
    QTest::newRow("received") << QJsonValue("received") << QJsonValue("") << "已收货" << c.successColor << false;
    QTest::newRow("cancelled") << QJsonValue("cancelled") << QJsonValue() << "已取消" << c.textFaint << false;
    QTest::newRow("unknown code shows itself")
        << QJsonValue("refunded") << QJsonValue() << "refunded" << c.textFaint << false;
    // QJsonValue() is a JSON null, not an undefined value: the order has both keys, each holding
    // null.
    QTest::newRow("nothing") << QJsonValue() << QJsonValue() << "未知" << c.textFaint << false;
    // Pending is the code exactly: with blanks it is an unknown code.
    QTest::newRow("pending with blanks") << QJsonValue(" pending") << QJsonValue() << " pending" << c.textFaint
                                         << false;
}

void TestH5OrdersPage::labelAndColour()
{
    QFETCH(QJsonValue, status);
    QFETCH(QJsonValue, label);
    QFETCH(QString, shown);
    QFETCH(QColor, colour);
    QFETCH(bool, pending);
    QJsonObject o{{"id", 1}};
    // Only an undefined value would leave the key out; a null is inserted as it is.
    if (!status.isUndefined())
        o.insert("status", status);
    if (!label.isUndefined())
        o.insert("status_label", label);
    const H5OrderRow row = H5OrderRow::fromJson(o);
    QCOMPARE(row.label(), shown);
    QCOMPARE(h5OrderStatusColor(row.status), colour);
    QCOMPARE(row.isPending(), pending);
}

void TestH5OrdersPage::firstLoadShowsOrdersAndFigures()
{
    // The first order lacks a number, address and phone, has a blank name and a numeric amount, so
    // each cell has to use its fallback. orderJson(1) beside it shows the ordinary texts.
    m_orders.rows = {QJsonObject{{"id", 5}, {"customer_name", "  "}, {"total_amount", 1000}, {"status", "pending"}},
                     orderJson(1)};
    QVERIFY(m_f->signIn());
    m_page = m_f->show<H5OrdersPage>(QSize(1440, 900));
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    // The whole query map is compared: a first load must not send an empty status or keyword
    // along.
    QCOMPARE(m_f->server.requests().at(0).query, (QMap<QString, QString>{{"page", "1"}, {"per_page", "20"}}));
    QCOMPARE(m_page->title(), QStringLiteral("网店订单"));
    const QAbstractItemModel *m = m_page->table()->model();
    auto text = [m](int row, int col) { return m->data(m->index(row, col)).toString(); };
    QCOMPARE(text(0, H5OrderTable::Number), QStringLiteral("#5"));
    QCOMPARE(text(0, H5OrderTable::Customer), QStringLiteral("未填收件人")); // and no phone line
    QCOMPARE(text(0, H5OrderTable::Address), QStringLiteral("—"));
    QCOMPARE(text(0, H5OrderTable::Amount), QStringLiteral("1,000.00"));
    QCOMPARE(text(0, H5OrderTable::Status), QStringLiteral("待配货"));
    QCOMPARE(text(1, H5OrderTable::Customer), QStringLiteral("顾客1\n13900002222"));
    QCOMPARE(text(1, H5OrderTable::Amount), QStringLiteral("1,288.50"));
    QCOMPARE(erpChild<ErpStatCard>(m_page, "h5OrderStatTotal")->value(), QStringLiteral("2"));
    QCOMPARE(erpChild<ErpStatCard>(m_page, "h5OrderStatPending")->value(), QStringLiteral("1"));
    QCOMPARE(erpChild<ErpStatCard>(m_page, "h5OrderStatPending")->accent(), QColor::fromRgba(0xFFB45309));
    QCOMPARE(erpChild<QLabel>(m_page, "h5OrderFooterText")->text(), QStringLiteral("共 2 单 · 已加载 2"));
    QStringList labels;
    auto *status = erpChild<QComboBox>(m_page, "h5OrderStatus");
    // The order of the entries matters to the other tests, which pick index 1 for 待配货 and index 7
    // for 已取消.
    for (int i = 0; i < status->count(); ++i)
        labels << status->itemText(i);
    QCOMPARE(labels,
             (QStringList{"全部状态", "待配货", "配货中", "配货完成", "打包完成", "已发货", "已收货", "已取消"}));
}

void TestH5OrdersPage::pendingCountsEveryLoadedPage()
{
    // A repeated id on the next page is not added twice.
    makePage(25);
    // Index 20 is the first row of page two at 20 rows a page. Page one holds orders 1 to 20, with
    // 3, 6, 9, 12, 15 and 18 pending; page two brings order 3 again, then 21 to 25.
    m_orders.rows.insert(20, orderJson(3));
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    QCOMPARE(m_page->controller()->pendingOnPage(), 6);
    QTest::mouseClick(erpChild<QPushButton>(m_page, "h5OrderLoadMore"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_page->table()->rowCount(), 25, 3000);
    // Orders 21 and 24 add two to the six. Counting the repeated order 3 would give 9 here and 26
    // rows above.
    QCOMPARE(m_page->controller()->pendingOnPage(), 8);
    QCOMPARE(erpChild<ErpStatCard>(m_page, "h5OrderStatPending")->value(), QStringLiteral("8"));

    // None pending: green.
    m_orders.rows = {orderJson(1), orderJson(2)};
    // Refreshing replaces all loaded pages, so the table falls from 25 rows to 2 instead of
    // merging them.
    QTest::mouseClick(erpChild<QPushButton>(m_page, "h5OrderRefresh"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_page->table()->rowCount(), 2, 3000);
    QCOMPARE(erpChild<ErpStatCard>(m_page, "h5OrderStatPending")->value(), QStringLiteral("0"));
    QCOMPARE(erpChild<ErpStatCard>(m_page, "h5OrderStatPending")->accent(), QColor::fromRgba(0xFF15803D));
}

void TestH5OrdersPage::filtersSendOnlyWhatChanged()
{
    makePage(6);
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    m_f->server.clearLog();
    auto *search = erpChild<QLineEdit>(m_page, "h5OrderSearch");
    // Blanks count as no keyword: a request follows, but without the parameter, and the button
    // that clears filters stays hidden.
    QTest::keyClicks(search, "   ");
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/h5-orders"), 1, 2000);
    QVERIFY(!m_f->server.requests().last().query.contains("keyword"));
    QVERIFY(!erpShownIn(erpChild<QPushButton>(m_page, "h5OrderClearFilters"), m_page));
    search->clear();
    m_page->controller()->setKeyword(QString());
    QTRY_VERIFY_WITH_TIMEOUT(!m_page->controller()->loading(), 2000);
    // Lets a delayed search request finish before the log is cleared; a late one would upset the
    // exact counts below.
    QTest::qWait(400);

    auto *status = erpChild<QComboBox>(m_page, "h5OrderStatus");
    m_f->server.clearLog();
    status->setCurrentIndex(1);
    // Setting the index in code does not emit activated, which Qt keeps for a choice by the user,
    // so the test emits it. Of six orders, 3 and 6 are pending.
    Q_EMIT status->activated(1);
    QTRY_COMPARE_WITH_TIMEOUT(m_page->table()->rowCount(), 2, 2000);
    QCOMPARE(m_f->server.requests().last().query.value("status"), QStringLiteral("pending"));
    Q_EMIT status->activated(1); // the same status again: nothing
    // Nothing happens that could be polled for, so a fixed wait gives an unwanted request time to
    // show up.
    QTest::qWait(100);
    QCOMPARE(m_f->server.count("/h5-orders"), 1);

    QTest::mouseClick(erpChild<QPushButton>(m_page, "h5OrderClearFilters"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/h5-orders"), 2, 2000);
    QCOMPARE(status->currentText(), QStringLiteral("全部状态"));
    m_page->controller()->clearFilters(); // nothing set: nothing sent
    QTest::qWait(100);
    QCOMPARE(m_f->server.count("/h5-orders"), 2);
}

void TestH5OrdersPage::emptyAndFailedLists()
{
    // Set before the page is shown, so its very first load fails.
    m_orders.failNext = 1;
    makePage(0);
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::error, 3000);
    QCOMPARE(erpChild<QLabel>(m_page, "h5OrderErrorText")->text(), QStringLiteral("服务繁忙"));
    // An unknown total shows a dash, not 0.
    QCOMPARE(erpChild<ErpStatCard>(m_page, "h5OrderStatTotal")->value(), QStringLiteral("—"));
    // The single failure is used up, so the same request now succeeds with no rows.
    QTest::mouseClick(erpChild<QPushButton>(m_page, "h5OrderRetry"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::empty, 3000);
    auto *empty = erpChild<ErpEmptyState>(m_page, "h5OrderEmpty");
    QCOMPARE(empty->title(), QStringLiteral("还没有网店订单"));
    QCOMPARE(empty->message(), QStringLiteral("顾客在小程序 / H5 下单后，订单会显示在这里"));

    // An answer without "data" is empty too, with the total it carries.
    m_f->server.onJson("GET", "/h5-orders", QJsonObject{{"total", 4}, {"items", QJsonArray{orderJson(1)}}});
    auto *status = erpChild<QComboBox>(m_page, "h5OrderStatus");
    // With a status chosen, the empty state has to speak of the filter instead of a shop without
    // orders.
    status->setCurrentIndex(7);
    Q_EMIT status->activated(7);
    QTRY_COMPARE_WITH_TIMEOUT(empty->title(), QStringLiteral("没有符合条件的网店订单"), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(erpChild<ErpStatCard>(m_page, "h5OrderStatTotal")->value(), QStringLiteral("4"), 2000);
    QCOMPARE(empty->message(), QStringLiteral("放宽状态或清空关键词再试"));
}

// The test class is declared in a .cpp file, so its moc output has to be included here as well.
QTEST_MAIN(TestH5OrdersPage)
#include "tst_h5_orders_page.moc"
