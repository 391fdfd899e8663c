/*
 * Runs the inquiries page against a fake paged list and follows a user through it: first load,
 * filters, scrolling to the next page, opening a row, creating a draft. Tests adjust m_inquiries
 * (rows, delay, failures to come), then call makePage() or click, and wait for the view to change.
 * Rows are generated from their number, so statuses, titles and suppliers can be worked out by
 * hand. The server's request log is the second witness: it shows which query was sent and that the
 * list was not read more often than needed.
 */
#include "app/screens/inquiries/inquiries_page.h"
#include "app/screens/inquiries/inquiry_create_dialog.h"
#include "app/screens/inquiries/inquiry_detail_page.h"
#include "app/screens/list/erp_data_table.h"
#include "app/screens/page_table.h"
#include "app/state/inquiries/inquiry_controllers.h"
#include "erp_test_await.h"
#include "erp_ui/components/erp_elided_label.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/layout/erp_page_route.h"
#include "fake_paged_resource.h"
#include "session_fixture.h"
#include "toast_probe.h"
#include "widget_finders.h"
#include "widget_input.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

#include <memory>

namespace {
// The order matters twice: inquiryJson() picks by index, and the status box lists the same order
// after its "all" entry, so choice 2 in the box is "sent", index 1 here.
const char *kCodes[] = {"draft", "sent", "received", "ordered", "closed"};

// Inquiry i: status by i % 5 (draft at 0), every seventh without a title, every third with a supplier.
QJsonObject inquiryJson(int i)
{
    // The number is padded to three digits, giving XJ202411001 for 1. Inquiry 1 alone has a
    // fractional quantity and an amount sent as text, which exercises both number formats.
    QJsonObject o{{"id", i},
                  {"inquiry_no", QStringLiteral("XJ202411%1").arg(i, 3, 10, QLatin1Char('0'))},
                  {"title", i % 7 == 0 ? QString() : QStringLiteral("询价%1").arg(i)},
                  {"status", kCodes[i % 5]},
                  {"quantity", i == 1 ? 12.5 : 12},
                  {"amount", i == 1 ? QJsonValue("980.5") : QJsonValue(12345)},
                  {"created_at", "2024-11-05 09:41:00"}};
    // Without a supplier both keys are left out altogether, and the table has to show "—" for
    // them.
    if (i % 3 == 0) {
        o.insert("supplier", QJsonObject{{"id", 2}, {"name", "喀什丝路干果批发"}});
        o.insert("expected_date", "2024-11-20");
    }
    return o;
}
} // namespace

class TestInquiriesPage : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void inThePageTable();
    void firstLoadFiguresAndCells();
    void failedFirstLoadAndRetry();
    void filtersAndTheirEmptyState();
    void noInquiriesInvitesTheFirst();
    void nextPageNearTheEnd();
    void rowOpensTheDetailAndTheListRefreshes();
    void createdDraftIsAnnounced();

private:
    void makePage();
    ErpPagedView view() const { return m_page->listBody()->view(); }
    // Looks below the page, so it needs makePage() to have run. Dialogs are searched through their
    // own pointer instead.
    template <typename T> T *part(const QString &name) const { return erpChild<T>(m_page, name); }
    ErpDataTable<InquiryRow> *table() const { return part<ErpDataTable<InquiryRow>>("inquiryTable"); }
    // Replaces the rows with inquiries 1 to n. Row r of an unfiltered table is therefore inquiry r
    // + 1.
    void setTotal(int n)
    {
        m_inquiries.rows.clear();
        for (int i = 1; i <= n; ++i)
            m_inquiries.rows.append(inquiryJson(i));
    }

    std::unique_ptr<SessionFixture> m_f;
    FakePagedResource m_inquiries;
    InquiriesPage *m_page = nullptr;
};

void TestInquiriesPage::init()
{
    m_f = std::make_unique<SessionFixture>();
    // A new object drops the rows, the delay and the pending failures of the test before.
    m_inquiries = FakePagedResource{};
    // The answer used while failNext is above zero. With this 422 the page shows the server's own
    // message, "数据库忙".
    m_inquiries.failure = FakeResponse::json(QJsonObject{{"message", "数据库忙"}}, 422);
    // Plays the server's part in filtering: the keyword is looked for in the title alone, and
    // status must be "all" or equal to the row's. Both conditions have to hold.
    m_inquiries.filter = [](const QJsonObject &row, const FakeRequest &r) {
        const QString keyword = r.query.value("keyword");
        const QString status = r.query.value("status");
        if (!keyword.isEmpty() && !row.value("title").toString().contains(keyword))
            return false;
        return status == QLatin1String("all") || row.value("status").toString() == status;
    };
    setTotal(8);
    m_inquiries.install(m_f->server, "/inquiries");
    // The create dialog's choices, empty by default; a test that needs a product registers its own
    // answer.
    m_f->server.onJson("GET", "/inquiries/options",
                       QJsonObject{{"suppliers", QJsonArray{}}, {"products", QJsonArray{}}});
    m_f->server.onJson("GET", "/products", QJsonObject{{"data", QJsonArray{}}});
}

void TestInquiriesPage::cleanup()
{
    // A plain pointer that does not own the page, cleared so that the next test cannot start with
    // the old one.
    m_page = nullptr;
    m_f.reset();
}

// Does not wait for rows, so a caller can look at the skeleton or expect an error. Rows and
// failures must be set before the call.
void TestInquiriesPage::makePage()
{
    QVERIFY(m_f->signIn());
    m_page = m_f->show<InquiriesPage>(QSize(1440, 900));
}

void TestInquiriesPage::inThePageTable()
{
    // Checked first, because the entry fetched below is called at once, and a missing key would
    // yield nothing to call.
    QVERIFY(quarnPageTable().contains(QStringLiteral("purchases.inquiries")));
    QVERIFY(m_f->signIn());
    // Declared before host, so it is still there when host is destroyed together with its
    // children.
    PageContext context{*m_f->api, *m_f->session};
    QWidget host;
    QWidget *page = quarnPageTable().value(QStringLiteral("purchases.inquiries"))(context, &host);
    QVERIFY(qobject_cast<InquiriesPage *>(page));
}

void TestInquiriesPage::firstLoadFiguresAndCells()
{
    // Keeps the first answer away long enough for the checks of the loading state that follow.
    m_inquiries.delayMs = 300;
    makePage();
    // Before the first answer: skeleton, placeholders, "刷新" waits.
    QCOMPARE(view(), ErpPagedView::skeleton);
    QTRY_VERIFY(m_page->controller()->loading());
    for (const char *name : {"inquiryStatTotal", "inquiryStatPending", "inquiryStatDraft"})
        QVERIFY(part<ErpStatCard>(name)->isLoading());
    QVERIFY(!part<QPushButton>("inquiryRefresh")->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::rows, 3000);
    // The whole query is compared, so an empty keyword must be left out rather than sent as an
    // empty value.
    QCOMPARE(m_f->server.requestsTo("/inquiries").first().query,
             (QMap<QString, QString>{{"page", "1"}, {"per_page", "20"}, {"status", "all"}}));

    // 8 rows: drafts 5; sent 1, 6 and received 2, 7.
    QCOMPARE(part<ErpStatCard>("inquiryStatTotal")->value(), QStringLiteral("8"));
    QCOMPARE(part<ErpStatCard>("inquiryStatPending")->value(), QStringLiteral("4"));
    QCOMPARE(part<ErpStatCard>("inquiryStatPending")->accent(), QColor(0xFFB45309));
    QCOMPARE(part<ErpStatCard>("inquiryStatDraft")->value(), QStringLiteral("1"));
    QCOMPARE(part<ErpStatCard>("inquiryStatDraft")->accent(), QColor(0xFF0369A1));
    QVERIFY(!part<ErpStatCard>("inquiryStatTotal")->isLoading());
    QVERIFY(part<QPushButton>("inquiryRefresh")->isEnabled());

    ErpDataTable<InquiryRow> *t = table();
    QCOMPARE(t->rowCount(), 8);
    // Row 6 is inquiry 7, which has no title; row 2 is inquiry 3, the first with a supplier; row 4
    // is inquiry 5, the first draft.
    const auto text = [t](int row, int column) { return t->cellAt(row, column).text; };
    QCOMPARE(text(0, 0), QStringLiteral("询价1"));
    QCOMPARE(t->cellAt(0, 0).second, QStringLiteral("XJ202411001"));
    QCOMPARE(text(6, 0), QStringLiteral("（未命名）"));
    // A fractional quantity gets two decimals and a whole one none, whereas amounts keep two
    // decimals in either case.
    QCOMPARE(text(0, 2), QStringLiteral("12.50"));
    QCOMPARE(text(1, 2), QStringLiteral("12"));
    QCOMPARE(text(0, 3), QStringLiteral("980.50"));
    QCOMPARE(text(1, 3), QStringLiteral("12,345.00"));
    QCOMPARE(t->cellAt(0, 3).toolTip, QStringLiteral("所有供应商报价的总和，不是单笔采购金额"));
    QCOMPARE(text(0, 4), QStringLiteral("—"));
    QCOMPARE(text(2, 4), QStringLiteral("喀什丝路干果批发"));
    QCOMPARE(text(0, 5), QStringLiteral("—"));
    QCOMPARE(text(2, 5), QStringLiteral("2024-11-20"));
    QCOMPARE(text(0, 6), QStringLiteral("2024-11-05"));
    // A draft row is tinted and its badge reads "草稿" in the info colour.
    QCOMPARE(text(4, 1), QStringLiteral("草稿"));
    QCOMPARE(t->cellAt(4, 1).color, ErpTheme::semantic().infoColor);
    QVERIFY(t->tableModel()->rowColorAt(4).has_value());
    QVERIFY(!t->tableModel()->rowColorAt(0).has_value());
}

void TestInquiriesPage::failedFirstLoadAndRetry()
{
    m_inquiries.failNext = 1;
    makePage();
    QTRY_COMPARE(view(), ErpPagedView::error);
    QCOMPARE(part<QLabel>("inquiryErrorText")->text(), QStringLiteral("数据库忙"));
    // Without a delay the skeleton could come and go between two looks of the wait below.
    m_inquiries.delayMs = 200;
    QTest::mouseClick(part<QPushButton>("inquiryRetry"), Qt::LeftButton);
    QTRY_COMPARE(view(), ErpPagedView::skeleton);
    QTRY_COMPARE(view(), ErpPagedView::rows);

    // A failed reload keeps the rows and is said.
    m_inquiries.failNext = 1;
    QTest::mouseClick(part<QPushButton>("inquiryRefresh"), Qt::LeftButton);
    QTRY_COMPARE(ToastProbe::lastText(m_page), QStringLiteral("数据库忙"));
    QCOMPARE(view(), ErpPagedView::rows);
    // Unlike the first load, a failed reload leaves the table in place, so the error goes to a
    // toast.
    QCOMPARE(table()->rowCount(), 8);
}

void TestInquiriesPage::filtersAndTheirEmptyState()
{
    makePage();
    QTRY_COMPARE(view(), ErpPagedView::rows);
    QVERIFY(!erpShownIn(part<QPushButton>("inquiryClearFilters"), m_page));
    auto *status = part<QComboBox>("inquiryStatus");
    QStringList choices;
    for (int i = 0; i < status->count(); ++i)
        choices << status->itemText(i);
    QCOMPARE(choices, (QStringList{"全部状态", "草稿", "已发送", "已收报价", "已转采购", "已关闭"}));
    // "已发送": of the eight, inquiries 1 and 6 have 1 as remainder by five, hence two rows.
    erpChoose(status, 2);
    QTRY_COMPARE(table()->rowCount(), 2);
    QCOMPARE(m_f->server.requestsTo("/inquiries").last().query.value("status"), QStringLiteral("sent"));
    QVERIFY(erpShownIn(part<QPushButton>("inquiryClearFilters"), m_page));

    // A keyword that matches nothing.
    QTest::keyClicks(part<QLineEdit>("inquirySearch"), QStringLiteral("xyz"));
    // The timeout is given because typing need not send a request at once.
    QTRY_COMPARE_WITH_TIMEOUT(view(), ErpPagedView::empty, 2000);
    ErpEmptyState *empty = m_page->listBody()->emptyState();
    QCOMPARE(empty->title(), QStringLiteral("没有符合条件的询价单"));
    QCOMPARE(empty->message(), QStringLiteral("换个状态或关键词试试"));
    QCOMPARE(m_f->server.requestsTo("/inquiries").last().query.value("keyword"), QStringLiteral("xyz"));
    QTest::mouseClick(empty->actionButton(), Qt::LeftButton);
    QTRY_COMPARE(view(), ErpPagedView::rows);
    QCOMPARE(table()->rowCount(), 8);
    QCOMPARE(status->currentText(), QStringLiteral("全部状态"));
    // The typed text stays in its field.
    QCOMPARE(part<QLineEdit>("inquirySearch")->text(), QStringLiteral("xyz"));
    // Equal to the query of the first load: clearing drops the keyword from the request although
    // the text is still in the field.
    QCOMPARE(m_f->server.requestsTo("/inquiries").last().query,
             (QMap<QString, QString>{{"page", "1"}, {"per_page", "20"}, {"status", "all"}}));
    QVERIFY(!erpShownIn(part<QPushButton>("inquiryClearFilters"), m_page));
}

void TestInquiriesPage::noInquiriesInvitesTheFirst()
{
    setTotal(0);
    makePage();
    QTRY_COMPARE(view(), ErpPagedView::empty);
    ErpEmptyState *empty = m_page->listBody()->emptyState();
    QCOMPARE(empty->title(), QStringLiteral("还没有询价单"));
    QCOMPARE(empty->message(), QStringLiteral("想比较几家供应商的价格时，先发一张询价单"));
    // With nothing pending and no drafts both cards take this one accent, in place of the two
    // separate colours of the first-load test.
    QCOMPARE(part<ErpStatCard>("inquiryStatPending")->accent(), QColor(0xFF0E7C6B));
    QCOMPARE(part<ErpStatCard>("inquiryStatDraft")->accent(), QColor(0xFF0E7C6B));
    QTest::mouseClick(empty->actionButton(), Qt::LeftButton);
    InquiryCreateDialog *d = nullptr;
    QTRY_VERIFY((d = erpShownDialog<InquiryCreateDialog>()) != nullptr);
    QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(!erpShownDialog<InquiryCreateDialog>());
    // A toast could still come a moment after the dialog closes; checking at once would prove
    // nothing.
    QTest::qWait(50);
    QVERIFY(!m_f->toasts()->isShowing());
}

void TestInquiriesPage::nextPageNearTheEnd()
{
    setTotal(45);
    m_f->window.reset();
    QVERIFY(m_f->signIn());
    // Opened here and not through makePage() to have a lower window, 700 instead of 900.
    m_page = m_f->show<InquiriesPage>(QSize(1440, 700));
    QTRY_COMPARE(view(), ErpPagedView::rows);
    QCOMPARE(table()->rowCount(), 20);
    // Set after the first page is in, so that just the second one is slow and the loading sign can
    // be seen.
    m_inquiries.delayMs = 200;
    QScrollBar *bar = table()->verticalScrollBar();
    // The range exists only after the table has been laid out; with a maximum of 0 the next line
    // would not scroll.
    QTRY_VERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    QTRY_VERIFY(m_page->controller()->loadingMore());
    QVERIFY(erpShownIn(part<QWidget>("inquiryLoadingMore"), m_page));
    bar->setValue(bar->maximum()); // no second request meanwhile
    QTRY_COMPARE(table()->rowCount(), 40);
    // Two pages of 20 out of 45, each asked for once.
    QCOMPARE(m_f->server.requestsTo("/inquiries").size(), 2);
    QCOMPARE(m_f->server.requestsTo("/inquiries").last().query.value("page"), QStringLiteral("2"));
}

void TestInquiriesPage::rowOpensTheDetailAndTheListRefreshes()
{
    // The answer carries no expected date and comes late, so a date seen on the detail page before
    // it arrives must be taken from the row.
    m_f->server.on("GET", "/inquiries/3", [](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"data", QJsonObject{{"title", "询价3"}, {"status", "sent"}}}})
            .delayed(300);
    });
    makePage();
    QTRY_COMPARE(view(), ErpPagedView::rows);
    // Forgets the first load, so the counts below start at zero.
    m_f->server.clearLog();
    // Row 2 is inquiry 3, which matches the path registered above and has an expected date.
    table()->tableModel()->tapRow(2);
    ErpPageRoute *route = nullptr;
    QTRY_VERIFY((route = m_f->window->findChild<ErpPageRoute *>()) != nullptr);
    auto *detail = qobject_cast<InquiryDetailPage *>(route->page());
    QVERIFY(detail);
    // The row's own figures until the inquiry arrives.
    QCOMPARE(erpChild<ErpElidedLabel>(detail, "inquiryDetailTitle")->text(), QStringLiteral("询价3"));
    QCOMPARE(erpChild<QLabel>(detail, "inquiryDetailExpected")->text(), QStringLiteral("期望到货 2024-11-20"));
    QTRY_COMPARE(m_f->server.count("/inquiries/3"), 1);
    // Opening a row must not read the list; that happens on the way back.
    QCOMPARE(m_f->server.count("/inquiries"), 0);

    // Back (even before the inquiry answered): the list is read again.
    QTest::mouseClick(route->backButton(), Qt::LeftButton);
    QTRY_COMPARE(m_f->server.count("/inquiries"), 1);
    QTRY_VERIFY(!m_f->window->findChild<ErpPageRoute *>());
}

void TestInquiriesPage::createdDraftIsAnnounced()
{
    m_f->server.onJson("GET", "/inquiries/options",
                       QJsonObject{{"products", QJsonArray{QJsonObject{{"id", 17}, {"name", "天润浓缩酸奶"}}}}});
    // The new row goes to the front of the fake list, so the next read returns it first.
    // inquiryJson(99) would be "closed" (99 % 5 = 4), hence the status is overwritten.
    m_f->server.on("POST", "/inquiries", [this](const FakeRequest &r) {
        QJsonObject row = inquiryJson(99);
        row.insert("title", r.json().value("title"));
        row.insert("status", "draft");
        m_inquiries.rows.prepend(row);
        return FakeResponse::json(QJsonObject{{"data", row}}, 201);
    });
    makePage();
    QTRY_COMPARE(view(), ErpPagedView::rows);
    QTest::mouseClick(part<QPushButton>("inquiryCreate"), Qt::LeftButton);
    InquiryCreateDialog *d = nullptr;
    QTRY_VERIFY((d = erpShownDialog<InquiryCreateDialog>()) != nullptr);
    // The product box is filled from the options, so choosing one has to wait for them.
    QTRY_VERIFY(d->options()->loaded());
    erpChild<QLineEdit>(d, "inquiryCreateTitle")->setText(QStringLiteral("年货饮料"));
    erpChild<QComboBox>(d, "inquiryCreateProduct0")->setCurrentIndex(0);
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    QTRY_COMPARE(ToastProbe::lastText(m_page), QStringLiteral("询价单已保存为草稿，发送后才能收报价"));
    // The dialog had the list read again; the page does not read it a second time.
    QCOMPARE(table()->cellAt(0, 0).text, QStringLiteral("年货饮料"));
    // Inquiry 5 and the new one.
    QCOMPARE(part<ErpStatCard>("inquiryStatDraft")->value(), QStringLiteral("2"));
    QTest::qWait(100);
    // The first load and one read after saving. Restricted to GET because the POST goes to the
    // same path; the wait above gives an extra read time to show up.
    QCOMPARE(m_f->server.requestsTo("/inquiries", "GET").size(), 2);
    // One snack bar of four seconds, nothing queued behind it.
    QVERIFY(m_f->toasts()->remainingMs() > 3000);
    QCOMPARE(m_f->toasts()->queuedCount(), 0);
}

QTEST_MAIN(TestInquiriesPage)
#include "tst_inquiries_page.moc"
