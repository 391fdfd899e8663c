// A success the client cannot read reaches the pages as the failure it is, never as empty data.
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_stat_card.h"
#include "shell_fixture.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>

// Covers three ways a load can go wrong: a 200 whose JSON is cut short, a 200 whose JSON has the
// wrong shape, and a first load refused with 422. Every slot builds its own ShellFixture and goes
// in through the sign-in screen, so no server route or page state passes from one test or data row
// to the next.
class TestBrokenAnswers : public QObject
{
    Q_OBJECT
private slots:
    void productsPageShowsTheFailure();
    void dashboardShowsTheFailure();
    void misshapenListAnswersAreFailures_data();
    void misshapenListAnswersAreFailures();
    void figuresNeverLoadedShowADash_data();
    void figuresNeverLoadedShowADash();
};

namespace {
const QString kFormatMessage = QStringLiteral("数据格式错误：响应内容不是有效的 JSON");
// The text breaks off inside the second record while the first is complete. A reader that kept
// what it could parse would show one product, and that is what the pages must not do.
const QByteArray kCutShort = R"({"data":[{"id":1,"name":"雪菊花茶 100g","retail_price":"28.00"},{"id":2,"na)";
} // namespace

namespace {
// Whether a label of the page shows the text (wherever the page puts its error).
bool shows(QWidget *page, const QString &text)
{
    // The search goes through the whole widget tree below the page. isVisible() is true only when
    // the ancestors are shown as well, so an error label waiting on a hidden panel does not count.
    const QList<QLabel *> labels = page->findChildren<QLabel *>();
    return std::any_of(labels.begin(), labels.end(),
                       [&text](QLabel *l) { return l->isVisible() && l->text() == text; });
}
} // namespace

void TestBrokenAnswers::productsPageShowsTheFailure()
{
    ShellFixture f;
    f.server.on("GET", "/products",
                [](const FakeRequest &) { return FakeResponse::raw(kCutShort, "application/json"); });
    // The categories get a proper empty answer, so that the failure on the page can come from the
    // products request alone.
    f.server.onJson("GET", "/categories", QJsonObject{{"data", QJsonArray{}}});
    f.start();
    f.signInThroughUi();
    // The shell may not exist until the sign-in has gone through, hence the null test inside the
    // polled condition.
    QTRY_VERIFY_WITH_TIMEOUT(f.shell() && f.shell()->isVisible(), 10000);
    f.shell()->select(QStringLiteral("basic.products"));
    QWidget *page = f.shell()->pageFor(QStringLiteral("basic.products"));
    QVERIFY(page);
    QTRY_VERIFY_WITH_TIMEOUT(shows(page, kFormatMessage), 5000);
    QCOMPARE(f.server.count("/products"), 1); // not sent again: the server did answer
}

void TestBrokenAnswers::dashboardShowsTheFailure()
{
    ShellFixture f;
    f.server.on("GET", "/dashboard",
                [](const FakeRequest &) { return FakeResponse::raw(kCutShort, "application/json"); });
    f.start();
    f.signInThroughUi();
    QTRY_VERIFY_WITH_TIMEOUT(f.shell() && f.shell()->isVisible(), 10000);
    // No select() comes first: the dashboard has to be the page already on show after sign-in, or
    // the error panel could not become visible.
    QWidget *page = f.shell()->pageFor(QStringLiteral("dashboard.home"));
    auto *error = page->findChild<ErpEmptyState *>(QStringLiteral("dashboard_error"));
    QTRY_VERIFY_WITH_TIMEOUT(error->isVisible(), 5000);
    QCOMPARE(error->message(), kFormatMessage);
}

// The rows fall into two groups: the whole answer is null, a text or a number, or it is an object
// whose "data" is a text, a number or true. Each body is complete JSON, unlike kCutShort, so it is
// the shape that is wrong.
void TestBrokenAnswers::misshapenListAnswersAreFailures_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    // The body is wrapped in QByteArray because Qt Test stores a bare string literal as a QString,
    // which would not match the column's type.
    QTest::newRow("sales: null") << "sales.orders"
                                 << "/sales" << QByteArray("null");
    QTest::newRow("sales: a text") << "sales.orders"
                                   << "/sales" << QByteArray("\"ok\"");
    QTest::newRow("sales: a number") << "sales.orders"
                                     << "/sales" << QByteArray("12");
    QTest::newRow("sales: data a text") << "sales.orders"
                                        << "/sales" << QByteArray(R"({"data":"x"})");
    QTest::newRow("sales: data a number") << "sales.orders"
                                          << "/sales" << QByteArray(R"({"data":12})");
    QTest::newRow("stock: null") << "stock.overview"
                                 << "/stock" << QByteArray("null");
    QTest::newRow("counts: data a text") << "stock.checks"
                                         << "/stock-counts" << QByteArray(R"({"data":"x"})");
    QTest::newRow("serials: a number") << "batch.serials"
                                       << "/serials" << QByteArray("42");
    QTest::newRow("serials: data true") << "batch.serials" << "/serials" << QByteArray(R"({"data":true})");
}

void TestBrokenAnswers::misshapenListAnswersAreFailures()
{
    QFETCH(QString, key);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    ShellFixture f;
    f.server.on("GET", path, [body](const FakeRequest &) { return FakeResponse::raw(body, "application/json"); });
    f.start();
    f.signInThroughUi();
    QTRY_VERIFY_WITH_TIMEOUT(f.shell() && f.shell()->isVisible(), 10000);
    f.shell()->select(key);
    QWidget *page = f.shell()->pageFor(key);
    QVERIFY(page);
    // The failure with "重试" in the list's place: no empty list, no zero figures.
    const auto failureShown = [page] {
        const QList<QLabel *> labels = page->findChildren<QLabel *>();
        // Only the start of the message is compared. The part after it may differ with the fault,
        // as a broken body and a missing list need not be worded alike.
        return std::any_of(labels.begin(), labels.end(), [](QLabel *l) {
            return l->isVisible() && l->text().startsWith(QStringLiteral("数据格式错误"));
        });
    };
    QTRY_VERIFY_WITH_TIMEOUT(failureShown(), 5000);
    // The button is recognised by an object name ending in "Retry", so one check serves all the
    // pages in the table. It must also be enabled, or the user would be left with a message and no
    // way on.
    const QList<QPushButton *> buttons = page->findChildren<QPushButton *>();
    QVERIFY(std::any_of(buttons.begin(), buttons.end(), [](QPushButton *b) {
        return b->isVisible() && b->isEnabled() && b->objectName().endsWith(QLatin1String("Retry"));
    }));
    // An empty-state panel would tell the user that there are no records, which nobody knows after
    // a failed load. If one is visible, its title is printed with the failure.
    for (ErpEmptyState *empty : page->findChildren<ErpEmptyState *>())
        QVERIFY2(!empty->isVisible(), qPrintable(empty->title()));
}

// Each row names a page, the request that feeds it, and the object names of the stat cards
// expected on that page. Renaming a card in the page means renaming it here.
void TestBrokenAnswers::figuresNeverLoadedShowADash_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("cards");
    QTest::newRow("销售单") << "sales.orders"
                            << "/sales"
                            << QStringList{"saleStatCount", "saleStatAmount", "saleStatProfit", "saleStatDebt"};
    QTest::newRow("采购单") << "purchases.orders"
                            << "/purchases"
                            << QStringList{"purchaseStatCount", "purchaseStatTotal", "purchaseStatPaid",
                                           "purchaseStatDebt"};
    QTest::newRow("询价单") << "purchases.inquiries"
                            << "/inquiries"
                            << QStringList{"inquiryStatTotal", "inquiryStatPending", "inquiryStatDraft"};
    QTest::newRow("出入库流水") << "stock.logs"
                                << "/stock-transactions"
                                << QStringList{"stockLogStatTotal", "stockLogStatIn", "stockLogStatOut",
                                               "stockLogStatNet"};
}

void TestBrokenAnswers::figuresNeverLoadedShowADash()
{
    QFETCH(QString, key);
    QFETCH(QString, path);
    QFETCH(QStringList, cards);
    ShellFixture f;
    // This answer is readable and carries its own message, so the page is expected to pass on
    // "服务繁忙" instead of a format error.
    f.server.onJson("GET", path, QJsonObject{{"message", "服务繁忙"}}, 422);
    f.start();
    f.signInThroughUi();
    QTRY_VERIFY_WITH_TIMEOUT(f.shell() && f.shell()->isVisible(), 10000);
    f.shell()->select(key);
    QWidget *page = f.shell()->pageFor(key);
    QVERIFY(page);
    const auto failureShown = [page] {
        const QList<QLabel *> labels = page->findChildren<QLabel *>();
        return std::any_of(labels.begin(), labels.end(),
                           [](QLabel *l) { return l->isVisible() && l->text().contains(QStringLiteral("服务繁忙")); });
    };
    // The wait has to come before the cards are read. Until the answer is in, a dash could merely
    // mean that the load is still running.
    QTRY_VERIFY_WITH_TIMEOUT(failureShown(), 5000);
    // The failed first load leaves every figure unknown, suffix and all ("共 0 单" would be a figure).
    for (const QString &name : cards) {
        auto *card = page->findChild<ErpStatCard *>(name);
        QVERIFY2(card, qPrintable(name));
        QCOMPARE(card->value(), QStringLiteral("—"));
        // The second half of the shown value line must be empty as well, so that no unit is left
        // standing behind the dash.
        QCOMPARE(card->shownValueLine().second, QString());
    }
    // Looks beyond the cards too: a count elsewhere on the page, such as "共 0 单", would also state
    // a figure that was never received.
    const QList<QLabel *> labels = page->findChildren<QLabel *>();
    QVERIFY(std::none_of(labels.begin(), labels.end(),
                         [](QLabel *l) { return l->isVisible() && l->text().startsWith(QStringLiteral("共 0")); }));
}

QTEST_MAIN(TestBrokenAnswers)
#include "tst_broken_answers.moc"
