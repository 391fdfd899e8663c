/*
 * Tests the product reviews page against a fake server: paging by scrolling, the status and rating
 * filters, the figures at the top, switching a review and recovering from errors. Reviews makes up
 * its answers from a few fields at each request, so a test changes the next reply by setting a
 * field and making the page load again. Each test signs in, installs the routes and only then
 * shows the page, which starts loading by itself. Most checks pair the page's state with the
 * requests the server recorded, because a request too many is as much an error as a wrong row.
 */
#include "app/screens/list/card_list_view.h"
#include "app/screens/list/list_page_parts.h"
#include "app/screens/products/product_reviews_page.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_error_card.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_theme.h"
#include "fake_paged_resource.h"
#include "session_fixture.h"
#include "widget_finders.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

namespace {

// n reviews; a status and a rating filter on the query; the figures beside the items under "data".
struct Reviews {
    // The number of reviews before any filter is applied; ids run from 1 to n.
    int n = 45;
    int delayMs = 0;
    double avg = 4.26;
    bool fail = false;
    // Ids switched by the toggle test. An id in here overrides the status worked out from its
    // number.
    QSet<qint64> approved;
    FakeResponse answer(const FakeRequest &r) const
    {
        if (fail)
            return FakeResponse::json(QJsonObject{{"message", "评价服务繁忙"}}, 422).delayed(delayMs);
        QList<QJsonObject> rows;
        for (int i = 1; i <= n; ++i) {
            // Odd ids are pending and even ones rejected until approved, so a filtered result can
            // be worked out by hand.
            const QString status = approved.contains(i) ? "approved" : (i % 2 ? "pending" : "rejected");
            // Runs through 2, 3, 4, 5, 1 as the id grows: review 3 has 4 stars and review 5 has 1.
            const int rating = i % 5 + 1;
            // A filter missing from the query lets everything through; one that is present must
            // match exactly.
            if (r.query.contains("status") && r.query.value("status") != status)
                continue;
            if (r.query.contains("rating") && r.query.value("rating") != QString::number(rating))
                continue;
            // A few reviews are irregular on purpose: number 2 has a null customer name, every
            // fourth has no content, and number 3 may not be switched.
            QJsonObject o{{"id", i},
                          {"customer_name", i == 2 ? QJsonValue() : QJsonValue(QStringLiteral("顾客%1").arg(i))},
                          {"rating", rating},
                          {"content", i % 4 ? QStringLiteral("好吃，第 %1 次买").arg(i) : QString()},
                          {"status", status},
                          {"status_label", status},
                          {"created_at", "2025-03-07 10:00"},
                          {"can_toggle", i != 3}};
            // Review 1 lacks the key altogether, which differs from the null customer name of
            // review 2. The page has to cope with both.
            if (i != 1)
                o.insert("product_name", QStringLiteral("商品%1").arg(i));
            rows.append(o);
        }
        // Paging is done after filtering. The helper's "meta" object becomes the base of "data",
        // and its list of rows moves in as "items", so paging figures, rows and averages end up
        // side by side.
        QJsonObject page = FakePagedResource::page(r, rows);
        QJsonObject data = page.value("meta").toObject();
        data.insert("items", page.value("data"));
        data.insert("avg_rating", avg);
        // Counts the reviews left after the filters, over all pages.
        data.insert("review_count", int(rows.size()));
        return FakeResponse::json(QJsonObject{{"data", data}}).delayed(delayMs);
    }
    void install(FakeServer &server)
    {
        // The handler keeps a pointer to this object, which has to outlive the requests.
        server.on("GET", "/product-reviews", [this](const FakeRequest &r) { return answer(r); });
    }
};

QList<qint64> idsOf(const ProductReviewsPage *page)
{
    QList<qint64> out;
    for (const auto &r : page->rows())
        out << r.id;
    return out;
}

void scrollToEnd(ProductReviewsPage *page)
{
    // The page asks for more when the scroll bar moves. Qt signals no change if the bar is already
    // at its maximum, so calling this twice on an unchanged list does nothing.
    QScrollBar *bar = page->list()->verticalScrollBar();
    bar->setValue(bar->maximum());
}

} // namespace

class TestReviewsPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ErpTheme::apply(*qApp, ErpTheme::light()); }
    void pagesUntilTheLast();
    void onePageAsksNoMore();
    void chipsSendTheirKeys();
    void aFilterDuringALoadSupersedesIt();
    void figuresAndTiles();
    void toggle();
    void failures();
};

void TestReviewsPage::pagesUntilTheLast()
{
    SessionFixture f;
    QVERIFY(f.signIn());
    Reviews res;
    res.install(f.server);
    auto *page = f.show<ProductReviewsPage>(QSize(1280, 700));
    // Checked before the first answer is in, when there are no rows to show yet.
    QCOMPARE(page->areaState(), QStringLiteral("skeleton"));
    QTRY_COMPARE_WITH_TIMEOUT(page->rows().size(), 20, 3000);
    QCOMPARE(page->areaState(), QStringLiteral("list"));
    QCOMPARE(f.server.requests().value(0).query, (QMap<QString, QString>{{"page", "1"}, {"per_page", "20"}}));
    // 45 reviews at 20 a page: the second page brings the count to 40 and the third to 45.
    for (int expected : {40, 45}) {
        scrollToEnd(page);
        QTRY_COMPARE_WITH_TIMEOUT(page->rows().size(), qsizetype(expected), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), 2000);
    }
    // One past the last page loaded. As the last page is 3, there is nothing left to ask for.
    QCOMPARE(page->nextPage(), 4);
    scrollToEnd(page);
    QTest::qWait(200);
    QCOMPARE(f.server.count("/product-reviews"), 3);
    QCOMPARE(f.server.requestsTo("/product-reviews").at(2).query.value("page"), QStringLiteral("3"));
    QList<qint64> expected;
    for (int i = 1; i <= 45; ++i)
        expected << i;
    QCOMPARE(idsOf(page), expected); // each once, in answer order
}

void TestReviewsPage::onePageAsksNoMore()
{
    SessionFixture f;
    QVERIFY(f.signIn());
    Reviews res;
    // Fewer than the 20 of one page, so the first answer is also the last.
    res.n = 15;
    res.install(f.server);
    auto *page = f.show<ProductReviewsPage>(QSize(1280, 500));
    QTRY_COMPARE_WITH_TIMEOUT(page->rows().size(), 15, 3000);
    // The next page, 2, lies beyond the last page, 1, and this is what stops the scroll below from
    // asking.
    QCOMPARE(page->nextPage(), 2);
    QCOMPARE(page->lastPage(), 1);
    scrollToEnd(page);
    QTest::qWait(200);
    QCOMPARE(f.server.count("/product-reviews"), 1);
}

void TestReviewsPage::chipsSendTheirKeys()
{
    SessionFixture f;
    QVERIFY(f.signIn());
    Reviews res;
    res.n = 10;
    res.install(f.server);
    auto *page = f.show<ProductReviewsPage>();
    QTRY_COMPARE_WITH_TIMEOUT(page->rows().size(), 10, 3000);
    auto *all = erpChild<QPushButton>(page, "reviewStatusAll");
    QCOMPARE(erpButtonKind(all), ErpButtonKind::filled);
    QTest::mouseClick(all, Qt::LeftButton); // the chosen chip sends nothing
    QTest::qWait(100);
    QCOMPARE(f.server.count("/product-reviews"), 1);

    QTest::mouseClick(erpChild<QPushButton>(page, "reviewStatusPending"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(f.server.count("/product-reviews"), 2, 2000);
    QCOMPARE(f.server.requests().last().query.value("status"), QStringLiteral("pending"));
    QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), 2000);
    QCOMPARE(erpButtonKind(erpChild<QPushButton>(page, "reviewStatusPending")), ErpButtonKind::filled);
    QCOMPARE(erpButtonKind(all), ErpButtonKind::outlined);

    auto *four = erpChild<QPushButton>(page, "reviewRating4");
    QCOMPARE(four->text(), QStringLiteral("4 星"));
    QTest::mouseClick(four, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(f.server.count("/product-reviews"), 3, 2000);
    // The two filters add up, and a change of filter starts again at page 1. Of the ten reviews
    // only number 3 is both pending and rated 4.
    QCOMPARE(f.server.requests().last().query,
             (QMap<QString, QString>{{"page", "1"}, {"per_page", "20"}, {"status", "pending"}, {"rating", "4"}}));
    QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), 2000);
    QCOMPARE(erpButtonKind(four), ErpButtonKind::filled);
    QTest::mouseClick(four, Qt::LeftButton); // again: all ratings
    QTRY_COMPARE_WITH_TIMEOUT(f.server.count("/product-reviews"), 4, 2000);
    QVERIFY(!f.server.requests().last().query.contains("rating"));
    // A rating chip that is not chosen is a text button, while a status chip in that state is
    // outlined.
    QCOMPARE(erpButtonKind(four), ErpButtonKind::text);

    // The rating was dropped just before, so this last click takes the page back to no filter at
    // all.
    QTest::mouseClick(all, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(f.server.count("/product-reviews"), 5, 2000);
    QVERIFY(!f.server.requests().last().query.contains("status"));
}

void TestReviewsPage::aFilterDuringALoadSupersedesIt()
{
    SessionFixture f;
    QVERIFY(f.signIn());
    Reviews res;
    res.n = 10;
    // Holds the unfiltered first answer back until after the filter has been clicked.
    res.delayMs = 300;
    res.install(f.server);
    auto *page = f.show<ProductReviewsPage>();
    QTRY_COMPARE_WITH_TIMEOUT(f.server.count("/product-reviews"), 1, 2000);
    QVERIFY(page->isLoading());
    QTest::mouseClick(erpChild<QPushButton>(page, "reviewStatusRejected"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(f.server.count("/product-reviews"), 2, 2000);
    QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), 3000);
    QTest::qWait(400); // the first answer, come late, changes nothing
    // The even ids are the rejected ones. All ten ids here would mean the unfiltered answer had
    // won.
    QCOMPARE(idsOf(page), (QList<qint64>{2, 4, 6, 8, 10}));
    QCOMPARE(page->statusFilter(), QStringLiteral("rejected"));
}

void TestReviewsPage::figuresAndTiles()
{
    SessionFixture f;
    QVERIFY(f.signIn());
    Reviews res;
    res.n = 4;
    res.install(f.server);
    auto *page = f.show<ProductReviewsPage>();
    QTRY_COMPARE_WITH_TIMEOUT(page->rows().size(), 4, 3000);
    // 4.26 is shown rounded to one decimal.
    QCOMPARE(erpChild<QLabel>(page, "reviewAverage")->text(), QStringLiteral("4.3"));
    QCOMPARE(erpChild<QLabel>(page, "reviewCount")->text(), QStringLiteral("平均评分 · 共 4 条评价"));
    // Only a review the server lets switch has the button.
    CardListView *list = page->list();
    QCOMPARE(list->buttonsOf(0).size(), 1);
    // Row 2 is review 3, the one with "can_toggle" false.
    QCOMPARE(list->buttonsOf(2).size(), 0);
    // A key that is missing and a value that is null both end as an unset field, not as an empty
    // string.
    QVERIFY(!page->rows().at(0).productName);
    QVERIFY(!page->rows().at(1).customerName);
    // A review without content is a shorter tile.
    QVERIFY(list->cardRect(3).height() < list->cardRect(2).height());

    // An average of 0 stands for no rating and is shown as a dash, not as "0.0".
    res.avg = 0;
    QTest::mouseClick(erpChild<QPushButton>(page, "reviewRefresh"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(erpChild<QLabel>(page, "reviewAverage")->text(), QStringLiteral("—"), 3000);

    res.n = 0;
    QTest::mouseClick(erpChild<QPushButton>(page, "reviewRefresh"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(page->areaState(), QStringLiteral("empty"), 3000);
    QCOMPARE(erpChild<ErpEmptyState>(page, "reviewEmpty")->title(), QStringLiteral("暂无评论"));

    // "刷新" stands in for pulling the list down: it stays enabled while the list loads.
    res.delayMs = 300;
    auto *refresh = erpChild<QPushButton>(page, "reviewRefresh");
    QTest::mouseClick(refresh, Qt::LeftButton);
    QVERIFY(page->isLoading());
    QVERIFY(refresh->isEnabled());
    // The page lays out its own column: the list frame's unused figure row is hidden, off the page's corner.
    QVERIFY(!erpShownIn(erpChild<ListFigureRow>(page, "reviewSummary"), page));
    QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), 3000);
}

void TestReviewsPage::toggle()
{
    SessionFixture f;
    QVERIFY(f.signIn());
    Reviews res;
    res.n = 45;
    res.install(f.server);
    // Numbers the POSTs, as each has a part to play: the first succeeds, the second is refused and
    // the third gets no answer.
    int answers = 0;
    f.server.on("POST", "/product-reviews/*", [&](const FakeRequest &r) {
        ++answers;
        if (answers == 2)
            return FakeResponse::json(QJsonObject{{"message", "该评价已删除"}}, 422);
        if (answers == 3) {
            FakeResponse none;
            none.neverAnswer = true;
            return none;
        }
        // The path starts with a slash, so section 0 is empty, section 1 is "product-reviews" and
        // section 2 is the id: "/product-reviews/1/toggle" gives 1.
        res.approved.insert(r.path.section('/', 2, 2).toLongLong());
        // The delay leaves time to see the button switched off and to click it a second time.
        return FakeResponse::json(QJsonObject{}).delayed(200);
    });
    auto *page = f.show<ProductReviewsPage>(QSize(1280, 700));
    QTRY_COMPARE_WITH_TIMEOUT(page->rows().size(), 20, 3000);
    // Two pages are loaded first, so that falling back to 20 rows afterwards proves the list was
    // read again from page 1.
    scrollToEnd(page);
    QTRY_COMPARE_WITH_TIMEOUT(page->rows().size(), 40, 3000);
    QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), 2000);

    // The first review: sent once, its button off while the request runs, then page 1 again.
    CardListView *list = page->list();
    // The first card must be back in view, because the click goes to a point in the viewport.
    list->verticalScrollBar()->setValue(0);
    const QPoint button = list->buttonsOf(0).at(0).rect.center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, button);
    QVERIFY(page->isToggling(1));
    QVERIFY(!list->buttonsOf(0).at(0).enabled);
    // The same point again while the request runs. The button is off, so the count of answers
    // below stays at 1.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, button);
    QTRY_VERIFY_WITH_TIMEOUT(!page->isToggling(1), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(page->rows().size(), 20, 3000);
    QCOMPARE(answers, 1);
    QCOMPARE(f.server.requestsTo("/product-reviews/1/toggle").value(0).json(), QJsonObject{}); // no body given
    QCOMPARE(f.server.requestsTo("/product-reviews").last().query.value("page"), QStringLiteral("1"));
    // Review 1 was pending because its id is odd. The new status comes from the reloaded list.
    QCOMPARE(page->rows().at(0).status, QStringLiteral("approved"));
    QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), 2000);

    // A refusal: the message, the rows as they were.
    const int gets = f.server.count("/product-reviews");
    // Row 1 is review 2. This is the second POST, which the server refuses, so the number of list
    // requests must not grow.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->buttonsOf(1).at(0).rect.center());
    QTRY_COMPARE_WITH_TIMEOUT(f.toasts()->currentText(), QStringLiteral("该评价已删除"), 3000);
    QCOMPARE(f.server.count("/product-reviews"), gets);

    // No answer: it may have been switched, so the list is read again and the user told.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->buttonsOf(3).at(0).rect.center());
    // Row 3 is review 4, as review 3 has no button. The wait is long because the page must first
    // give up on the missing answer.
    QTRY_COMPARE_WITH_TIMEOUT(f.server.count("/product-reviews"), gets + 1, 6000);
    QTRY_VERIFY_WITH_TIMEOUT(f.toasts()->currentText().contains(QStringLiteral("列表已刷新")), 8000);
    // Sent once only. After a lost answer the switch may have happened, and sending it again could
    // turn it back.
    QCOMPARE(f.server.count("/product-reviews/4/toggle"), 1);
}

void TestReviewsPage::failures()
{
    SessionFixture f;
    QVERIFY(f.signIn());
    Reviews res;
    res.fail = true;
    res.install(f.server);
    auto *page = f.show<ProductReviewsPage>(QSize(1280, 700));
    QTRY_COMPARE_WITH_TIMEOUT(page->areaState(), QStringLiteral("error"), 3000);
    QCOMPARE(erpChild<ErpErrorCard>(page, "reviewError")->message(), QStringLiteral("评价服务繁忙"));
    // The flag is read at each request, so the retry gets a normal answer.
    res.fail = false;
    QTest::mouseClick(erpChild<QPushButton>(page, "reviewRetry"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(page->rows().size(), 20, 3000);

    // A failed next page keeps the rows, says so, and is asked again on the next movement near the end.
    res.fail = true;
    scrollToEnd(page);
    QTRY_COMPARE_WITH_TIMEOUT(f.toasts()->currentText(), QStringLiteral("评价服务繁忙"), 3000);
    QCOMPARE(page->rows().size(), 20);
    QCOMPARE(page->areaState(), QStringLiteral("list"));
    // The failed page is not counted as loaded, so page 2 is still the next one.
    QCOMPARE(page->nextPage(), 2);
    res.fail = false;
    QScrollBar *bar = page->list()->verticalScrollBar();
    // The bar already stands at its maximum, and setting that again would signal nothing. Ten
    // pixels less is a real movement that is still near the end.
    bar->setValue(bar->maximum() - 10);
    QTRY_COMPARE_WITH_TIMEOUT(page->rows().size(), 40, 3000);
    QCOMPARE(f.server.requestsTo("/product-reviews").last().query.value("page"), QStringLiteral("2"));
}

// Supplies main(). The moc output is included after it because the test class is declared in this
// source file and not in a header.
QTEST_MAIN(TestReviewsPage)
#include "tst_reviews_page.moc"
