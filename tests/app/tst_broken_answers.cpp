// A success the client cannot read reaches the pages as the failure it is, never as empty data.
#include "erp_ui/components/erp_empty_state.h"
#include "shell_fixture.h"

#include <QLabel>

#include <algorithm>

class TestBrokenAnswers : public QObject
{
    Q_OBJECT
private slots:
    void productsPageShowsTheFailure();
    void dashboardShowsTheFailure();
};

namespace {
const QString kFormatMessage = QStringLiteral("数据格式错误：响应内容不是有效的 JSON");
const QByteArray kCutShort = R"({"data":[{"id":1,"name":"雪菊花茶 100g","retail_price":"28.00"},{"id":2,"na)";
} // namespace

namespace {
// Whether a label of the page shows the text (wherever the page puts its error).
bool shows(QWidget *page, const QString &text)
{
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
    f.server.onJson("GET", "/categories", QJsonObject{{"data", QJsonArray{}}});
    f.start();
    f.signInThroughUi();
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
    QWidget *page = f.shell()->pageFor(QStringLiteral("dashboard.home"));
    auto *error = page->findChild<ErpEmptyState *>(QStringLiteral("dashboard_error"));
    QTRY_VERIFY_WITH_TIMEOUT(error->isVisible(), 5000);
    QCOMPARE(error->message(), kFormatMessage);
}

QTEST_MAIN(TestBrokenAnswers)
#include "tst_broken_answers.moc"
