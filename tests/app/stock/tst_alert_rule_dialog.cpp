/*
 * Drives the dialog that creates or edits a stock alert rule against a fake server, and checks
 * both what the form shows and what is sent. A typical test opens the dialog over a list that is
 * already loaded, waits for the products to arrive, fills inputs found by object name and clicks
 * save. A valid form goes out as POST or PUT, the list is read again and the dialog closes as
 * accepted; a refused one stays open. The fake handlers answer from fields of the test class, so a
 * test can change the products beforehand.
 */
#include "app/screens/stock/alert_rule_dialog.h"
#include "app/state/stock/alert_rule_list_controller.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_field.h"
#include "fake_paged_resource.h"
#include "fake_server.h"
#include "widget_finders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <memory>

// The window is the parent of the list and the dialog, so both are plain pointers here and die
// with m_window. init() and cleanup() run around each test function.
class TestAlertRuleDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void newRuleOffersOnlyProductsWithoutALoadedRule();
    void everyProductTakenSaysSoAndAsksForAProduct();
    void checksComeOneAtATime_data();
    void checksComeOneAtATime();
    void newRuleIsPostedAndTheListReadBeforeClosing();
    void reorderOffSendsNoQuantityButTheDays();
    void unreadableReorderQuantityIsRefused();
    void editingFillsTheFormAndPutsTheRule();
    void prefillTexts_data();
    void prefillTexts();
    void refusalKeepsTheInputAndSavingCannotBeDismissed();
    void failedProductsAreSaidWithRetry();

private:
    AlertRuleDialog *open(std::optional<StockAlertRule> existing = std::nullopt);
    template <typename T> T *part(const QString &name) const { return erpChild<T>(m_dialog, name); }
    QLineEdit *edit(const char *name) const { return part<QLineEdit>(QString::fromLatin1(name)); }
    QComboBox *product() const { return part<QComboBox>("alertRuleProduct"); }
    // The switches share one object name inside their rows, so the row is looked up first.
    QCheckBox *toggle(const char *row) const
    {
        return erpChild<QCheckBox>(part<QWidget>(QString::fromLatin1(row)), "switchToggle");
    }
    // The error line of the field that holds the input.
    static QString fieldError(QWidget *input)
    {
        // Walks up from the input to the ErpField around it. An input outside a field gives a text
        // of its own, as an empty string would pass for a field without an error.
        for (QWidget *w = input; w; w = w->parentWidget())
            if (auto *f = qobject_cast<ErpField *>(w))
                return f->error().value_or(QString());
        return QStringLiteral("<no field>");
    }
    // The click runs the checks at once, so field errors can be read straight after it. Sending
    // goes on in the event loop, so the tests poll for the result.
    void save() { QTest::mouseClick(m_dialog->submitButton(), Qt::LeftButton); }

    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<ErpApiClient> m_api;
    std::unique_ptr<QWidget> m_window;
    AlertRuleListController *m_list = nullptr;
    AlertRuleDialog *m_dialog = nullptr;
    FakePagedResource m_rules;
    // Read by the /products handler at the time of the request, not copied when the handler is
    // registered.
    QJsonArray m_products;
};

namespace {
QJsonObject ruleJson(int id, int product, const QString &name)
{
    return QJsonObject{{"id", id},
                       {"product_id", product},
                       {"min_quantity", 5},
                       {"product", QJsonObject{{"name", name}, {"category", QJsonObject{{"name", "主食"}}}}}};
}
} // namespace

void TestAlertRuleDialog::init()
{
    m_server = std::make_unique<FakeServer>();
    m_api = m_server->makeClient(2000, 20);
    // The four cover a filled, a null and an empty spec. With rules for 101 and 102 below, 103 and
    // 104 are left to offer.
    m_products = QJsonArray{QJsonObject{{"id", 101}, {"name", "玫瑰花馕"}, {"spec", "大"}},
                            QJsonObject{{"id", 102}, {"name", "乌苏啤酒"}, {"spec", "620ml"}},
                            QJsonObject{{"id", 103}, {"name", "库尔勒香梨"}, {"spec", QJsonValue::Null}},
                            QJsonObject{{"id", 104}, {"name", "酸奶"}, {"spec", ""}}};
    m_server->on("GET", "/products", [this](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"data", m_products}});
    });
    m_rules = FakePagedResource{};
    m_rules.rows = {ruleJson(1, 101, "玫瑰花馕"), ruleJson(2, 102, "乌苏啤酒")};
    m_rules.install(*m_server, "/stock-alert-rules");
    m_server->on("POST", "/stock-alert-rules", [this](const FakeRequest &r) {
        const QJsonObject body = r.json();
        // The row is put first, with the posted product but the fixed minimum of ruleJson(), so it
        // shows that the list was read again, not which limits were saved.
        m_rules.rows.prepend(ruleJson(30, body.value("product_id").toInt(), "新规则"));
        return FakeResponse::json(QJsonObject{{"data", QJsonObject{{"id", 30}}}}, 201);
    });
    m_window = std::make_unique<QWidget>();
    m_window->resize(1280, 900);
    m_window->show();
    m_list = new AlertRuleListController(*m_api, m_window.get());
    // Loaded before a dialog opens, since the dialog leaves out products that have a rule in this
    // list.
    ERP_AWAIT(m_list->load());
    // Drops this first read from the log, so the request counts in the tests start at zero.
    m_server->clearLog();
}

void TestAlertRuleDialog::cleanup()
{
    // The order matters: the list is disposed while it still exists, then the window takes the
    // list and the dialog with it. The event loop then runs for 20 ms while client and server are
    // still there for anything pending, and the client goes before the server it talks to.
    if (m_list)
        m_list->dispose();
    m_window.reset();
    m_dialog = nullptr;
    QTest::qWait(20);
    m_api.reset();
    m_server.reset();
}

AlertRuleDialog *TestAlertRuleDialog::open(std::optional<StockAlertRule> existing)
{
    // Without a rule the dialog creates one, with a rule it edits that one. open() returns while
    // the products are still being fetched, which is why callers wait for loadingProducts() to
    // turn false.
    m_dialog = new AlertRuleDialog(*m_api, *m_list, std::move(existing), m_window.get());
    m_dialog->open();
    return m_dialog;
}

void TestAlertRuleDialog::newRuleOffersOnlyProductsWithoutALoadedRule()
{
    // Takes the place of the handler from init(). The 200 ms delay keeps the loading state up long
    // enough to be checked.
    m_server->on("GET", "/products", [this](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"data", m_products}}).delayed(200);
    });
    open();
    QCOMPARE(m_dialog->titleLabel()->text(), QStringLiteral("新建预警规则"));
    QVERIFY(m_dialog->loadingProducts());
    QVERIFY(part<QProgressBar>("alertRuleProductsLoading")->isVisibleTo(m_dialog));
    QVERIFY(!product()->isVisibleTo(m_dialog));
    QTRY_VERIFY(!m_dialog->loadingProducts());
    QCOMPARE(m_server->requestsTo("/products").first().query, (QMap<QString, QString>{{"per_page", "500"}}));
    QVERIFY(product()->isVisibleTo(m_dialog));
    QVERIFY(product()->isEnabled());
    // 101 and 102 have rules: only the other two are offered, a null or empty 规格 without parentheses.
    QCOMPARE(product()->count(), 2);
    QCOMPARE(product()->itemText(0), QStringLiteral("库尔勒香梨"));
    QCOMPARE(product()->itemText(1), QStringLiteral("酸奶"));
    // Nothing is preselected, so a product must be chosen on purpose before saving.
    QCOMPARE(product()->currentIndex(), -1);
    QVERIFY(!part<QLabel>("alertRuleAllTaken")->isVisibleTo(m_dialog));
    // A new rule starts at 0 days, on, without automatic reorder.
    QCOMPARE(edit("alertRuleDays")->text(), QStringLiteral("0"));
    QVERIFY(toggle("alertRuleEnabled")->isChecked());
    QVERIFY(!toggle("alertRuleAutoReorder")->isChecked());
    QVERIFY(!part<QWidget>("alertRuleReorderRow")->isVisibleTo(m_dialog));
    toggle("alertRuleAutoReorder")->setChecked(true);
    QVERIFY(part<QWidget>("alertRuleReorderRow")->isVisibleTo(m_dialog));
}

void TestAlertRuleDialog::everyProductTakenSaysSoAndAsksForAProduct()
{
    m_products = QJsonArray{QJsonObject{{"id", 101}, {"name", "玫瑰花馕"}}};
    open();
    QTRY_VERIFY(!m_dialog->loadingProducts());
    QCOMPARE(product()->count(), 0);
    QVERIFY(part<QLabel>("alertRuleAllTaken")->isVisibleTo(m_dialog));
    QCOMPARE(part<QLabel>("alertRuleAllTaken")->text(),
             QStringLiteral("所有商品都已设置规则。如需修改，请回到列表编辑已有规则。"));
    edit("alertRuleMin")->setText("5");
    save();
    QCOMPARE(fieldError(product()), QStringLiteral("请选择商品"));
    // Gives a request sent by mistake time to reach the server before the count is taken.
    QTest::qWait(50);
    QCOMPARE(m_server->count("/stock-alert-rules", "POST"), 0);
    QVERIFY(m_dialog->isVisible());
}

// Each row gives the inputs, the field that must show the error and its message. An empty message
// means the form is accepted and posted.
void TestAlertRuleDialog::checksComeOneAtATime_data()
{
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<QString>("min");
    QTest::addColumn<QString>("max");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("message");
    const QString minMessage = QStringLiteral("请填写有效的缺货下限");
    const QString maxMessage = QStringLiteral("积压上限必须大于缺货下限，或留空表示不限");
    // The minimum is empty as well, but the product is checked first and is the one field to
    // complain.
    QTest::newRow("no product first") << false << ""
                                      << ""
                                      << "alertRuleProduct"
                                      << "请选择商品";
    QTest::newRow("empty minimum") << true << ""
                                   << ""
                                   << "alertRuleMin" << minMessage;
    QTest::newRow("a dot is no number") << true << "."
                                        << ""
                                        << "alertRuleMin" << minMessage;
    QTest::newRow("maximum equal to minimum") << true << "5"
                                              << "5"
                                              << "alertRuleMax" << maxMessage;
    // 4.9 is below 5, while further down 5.5 passes, so the limits are compared with their
    // decimals and not as whole numbers.
    QTest::newRow("maximum below minimum") << true << "5"
                                           << "4.9"
                                           << "alertRuleMax" << maxMessage;
    QTest::newRow("unreadable maximum") << true << "5"
                                        << "."
                                        << "alertRuleMax" << maxMessage;
    QTest::newRow("maximum 5.5 is taken") << true << "5"
                                          << "5.5"
                                          << ""
                                          << "";
    // A minimum of 0 is a valid number, unlike an empty one, and an empty maximum means no limit.
    QTest::newRow("no maximum is taken") << true << "0"
                                         << ""
                                         << ""
                                         << "";
}

void TestAlertRuleDialog::checksComeOneAtATime()
{
    QFETCH(bool, chosen);
    QFETCH(QString, min);
    QFETCH(QString, max);
    QFETCH(QString, field);
    QFETCH(QString, message);
    open();
    QTRY_VERIFY(!m_dialog->loadingProducts());
    if (chosen)
        product()->setCurrentIndex(0);
    edit("alertRuleMin")->setText(min);
    edit("alertRuleMax")->setText(max);
    // check() returns the first refusal, or nothing, and marks the field itself: the errors are
    // compared before save() is clicked.
    const std::optional<QString> refusal = m_dialog->check();
    QCOMPARE(refusal.value_or(QString()), message);
    for (const char *name : {"alertRuleProduct", "alertRuleMin", "alertRuleMax"}) {
        QWidget *input = part<QWidget>(QString::fromLatin1(name));
        QCOMPARE(fieldError(input), field == QLatin1String(name) ? message : QString());
    }
    save();
    if (message.isEmpty()) {
        QTRY_COMPARE(m_dialog->result(), int(QDialog::Accepted));
        QCOMPARE(m_server->count("/stock-alert-rules", "POST"), 1);
    } else {
        QTest::qWait(50);
        QCOMPARE(m_server->count("/stock-alert-rules", "POST"), 0);
    }
}

void TestAlertRuleDialog::newRuleIsPostedAndTheListReadBeforeClosing()
{
    open();
    QTRY_VERIFY(!m_dialog->loadingProducts());
    product()->setCurrentIndex(0); // 库尔勒香梨, 103
    edit("alertRuleMin")->setText("5");
    toggle("alertRuleAutoReorder")->setChecked(true);
    edit("alertRuleReorder")->setText("20.5");
    edit("alertRuleDays")->setText("3");
    toggle("alertRuleEnabled")->setChecked(false);
    QCOMPARE(m_dialog->submitButton()->text(), QStringLiteral("保存"));
    save();
    // The text changes within the click, before the server's answer is handled, and the cancel
    // button is locked meanwhile.
    QCOMPARE(m_dialog->submitButton()->text(), QStringLiteral("保存中…"));
    QVERIFY(!m_dialog->cancelButton()->isEnabled());
    QTRY_VERIFY(m_dialog->isClosed());
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    const auto log = m_server->requests();
    // The log holds the product request, the POST and the list read, so mid(3 - 2) skips the
    // first.
    const QList<FakeRequest> after = log.mid(log.size() - 2);
    QCOMPARE(after.at(0).method, QStringLiteral("POST"));
    QCOMPARE(after.at(0).path, QStringLiteral("/stock-alert-rules"));
    // Compared as objects, so the order of keys does not matter. An empty maximum must go out as
    // an explicit null, not be left out.
    QCOMPARE(after.at(0).json(), QJsonDocument::fromJson(R"({"product_id":103,"min_quantity":5,"max_quantity":null,
        "auto_reorder":true,"reorder_quantity":20.5,"reorder_trigger_days":3,"status":false})")
                                     .object());
    // Closed only once the list holds the new rule.
    QCOMPARE(after.at(1).method, QStringLiteral("GET"));
    QCOMPARE(after.at(1).query.value("page"), QStringLiteral("1"));
    QCOMPARE(m_list->count(), 3);
    QVERIFY(m_list->hasRuleFor(103));
}

void TestAlertRuleDialog::reorderOffSendsNoQuantityButTheDays()
{
    open();
    QTRY_VERIFY(!m_dialog->loadingProducts());
    product()->setCurrentIndex(1);
    edit("alertRuleMin")->setText("2.5");
    edit("alertRuleMax")->setText("40");
    // The switch for automatic reorder is off, so the 9 must be dropped and null sent. Empty days
    // become 0.
    edit("alertRuleReorder")->setText("9"); // typed while on, then turned off
    edit("alertRuleDays")->setText("");
    save();
    QTRY_COMPARE(m_dialog->result(), int(QDialog::Accepted));
    const QJsonObject body = m_server->requestsTo("/stock-alert-rules", "POST").first().json();
    QCOMPARE(body.value("product_id").toInt(), 104);
    QCOMPARE(body.value("min_quantity").toDouble(), 2.5);
    QCOMPARE(body.value("max_quantity").toDouble(), 40.0);
    QCOMPARE(body.value("auto_reorder"), QJsonValue(false));
    QVERIFY(body.value("reorder_quantity").isNull());
    QCOMPARE(body.value("reorder_trigger_days"), QJsonValue(0));
    QCOMPARE(body.value("status"), QJsonValue(true));
}

// With automatic reorder on, a lone dot is refused at the field, while an empty quantity is
// accepted and sent as null.
void TestAlertRuleDialog::unreadableReorderQuantityIsRefused()
{
    open();
    QTRY_VERIFY(!m_dialog->loadingProducts());
    product()->setCurrentIndex(0);
    edit("alertRuleMin")->setText("5");
    toggle("alertRuleAutoReorder")->setChecked(true);
    edit("alertRuleReorder")->setText(".");
    save();
    QCOMPARE(fieldError(edit("alertRuleReorder")), QStringLiteral("请填写有效的补货数量"));
    QTest::qWait(50);
    QCOMPARE(m_server->count("/stock-alert-rules", "POST"), 0);
    // Empty means no quantity: the server proposes none.
    edit("alertRuleReorder")->setText("");
    save();
    QTRY_COMPARE(m_dialog->result(), int(QDialog::Accepted));
    QVERIFY(m_server->requestsTo("/stock-alert-rules", "POST").first().json().value("reorder_quantity").isNull());
}

void TestAlertRuleDialog::editingFillsTheFormAndPutsTheRule()
{
    // Among the limits ruleJson() sets the minimum alone, so the other values are filled in here,
    // different from those a new rule starts with.
    StockAlertRule rule = StockAlertRule::fromJson(ruleJson(1, 101, "玫瑰花馕"));
    rule.maxQuantity = 100;
    rule.reorderQuantity = 20.5;
    rule.autoReorder = true;
    rule.triggerDays = 3;
    rule.enabled = false;
    m_server->onJson("PUT", "/stock-alert-rules/1", QJsonObject{{"data", QJsonObject{{"id", 1}}}});
    open(rule);
    QCOMPARE(m_dialog->titleLabel()->text(), QStringLiteral("编辑预警规则"));
    QCOMPARE(edit("alertRuleMin")->text(), QStringLiteral("5"));
    QCOMPARE(edit("alertRuleMax")->text(), QStringLiteral("100.0"));
    QCOMPARE(edit("alertRuleReorder")->text(), QStringLiteral("20.5"));
    QCOMPARE(edit("alertRuleDays")->text(), QStringLiteral("3"));
    QVERIFY(toggle("alertRuleAutoReorder")->isChecked());
    QVERIFY(!toggle("alertRuleEnabled")->isChecked());
    QTRY_VERIFY(!m_dialog->loadingProducts());
    // Its own product, fixed, under the rule's name; every product is selectable when editing.
    QVERIFY(!product()->isEnabled());
    QCOMPARE(product()->count(), 1);
    QCOMPARE(product()->currentText(), QStringLiteral("玫瑰花馕"));
    QCOMPARE(m_dialog->selectable().size(), 4);
    QVERIFY(!part<QLabel>("alertRuleAllTaken")->isVisibleTo(m_dialog));

    // Clearing the maximum has to remove the 100 of the rule, so the PUT must carry null for it.
    // The untouched values are sent along.
    edit("alertRuleMax")->setText("");
    save();
    QTRY_COMPARE(m_dialog->result(), int(QDialog::Accepted));
    QCOMPARE(m_server->count("/stock-alert-rules", "POST"), 0);
    const QJsonObject body = m_server->requestsTo("/stock-alert-rules/1", "PUT").first().json();
    QCOMPARE(body.value("product_id").toInt(), 101);
    QVERIFY(body.value("max_quantity").isNull());
    QCOMPARE(body.value("reorder_quantity").toDouble(), 20.5);
    QCOMPARE(body.value("status"), QJsonValue(false));
    QCOMPARE(m_server->count("/stock-alert-rules", "GET"), 1);
}

// The same number reads differently in the two limits: 5 is "5" from limitText() but "5.0" from
// upperLimitText(). An upper limit of 0 becomes an empty text, as does a missing one, and the form
// takes an empty maximum as no limit.
void TestAlertRuleDialog::prefillTexts_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QString>("upper");
    QTest::newRow("5") << 5.0 << "5"
                       << "5.0";
    QTest::newRow("2.5") << 2.5 << "2.5"
                         << "2.5";
    QTest::newRow("12.6") << 12.6 << "12.6"
                          << "12.6";
    QTest::newRow("100") << 100.0 << "100"
                         << "100.0";
    QTest::newRow("0") << 0.0 << "0"
                       << "";
}

void TestAlertRuleDialog::prefillTexts()
{
    QFETCH(double, value);
    QFETCH(QString, limit);
    QFETCH(QString, upper);
    QCOMPARE(AlertRuleDialog::limitText(value), limit);
    QCOMPARE(AlertRuleDialog::upperLimitText(value), upper);
    QCOMPARE(AlertRuleDialog::upperLimitText(std::nullopt), QString());
}

void TestAlertRuleDialog::refusalKeepsTheInputAndSavingCannotBeDismissed()
{
    // Refuses with 422 after 300 ms, which leaves time to try to close the dialog while it is
    // saving.
    m_server->on("POST", "/stock-alert-rules", [](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"message", "该商品已有预警规则"}}, 422).delayed(300);
    });
    open();
    QTRY_VERIFY(!m_dialog->loadingProducts());
    product()->setCurrentIndex(1);
    edit("alertRuleMin")->setText("8");
    save();
    QVERIFY(m_dialog->isBusy());
    QVERIFY(!m_dialog->closeButton()->isEnabled());
    QVERIFY(!m_dialog->cancelButton()->isEnabled());
    // Escape, and reject() called directly, must both be ignored while busy; closing now would
    // hide the coming refusal.
    QTest::keyClick(m_dialog, Qt::Key_Escape);
    m_dialog->reject();
    QVERIFY(m_dialog->isVisible());
    QTRY_VERIFY(!m_dialog->isBusy());
    // The server's own message is shown as it came, and the entered values stay for another try.
    QCOMPARE(m_dialog->banner()->text(), QStringLiteral("该商品已有预警规则"));
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(m_dialog->submitButton()->text(), QStringLiteral("保存"));
    QCOMPARE(product()->currentText(), QStringLiteral("酸奶"));
    QCOMPARE(edit("alertRuleMin")->text(), QStringLiteral("8"));
    // Refused: the list is not read again.
    QCOMPARE(m_server->count("/stock-alert-rules", "GET"), 0);
}

void TestAlertRuleDialog::failedProductsAreSaidWithRetry()
{
    // A failed read also ends the loading state, so loadingProducts() turning false does not tell
    // success.
    m_server->onJson("GET", "/products", QJsonObject{{"message", "商品服务维护中"}}, 422);
    open();
    QTRY_VERIFY(!m_dialog->loadingProducts());
    QVERIFY(part<QWidget>("alertRuleProductsFailed")->isVisibleTo(m_dialog));
    QVERIFY(part<QLabel>("alertRuleProductsFailedText")->text().contains(QStringLiteral("商品服务维护中")));
    // A failure is no "every product has a rule".
    QVERIFY(!part<QLabel>("alertRuleAllTaken")->isVisibleTo(m_dialog));
    // Replaces the failing handler, so the same dialog can recover through its retry button
    // without being opened again.
    m_server->on("GET", "/products", [this](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"data", m_products}});
    });
    QTest::mouseClick(part<QPushButton>("alertRuleProductsRetry"), Qt::LeftButton);
    QTRY_COMPARE(product()->count(), 2);
    QVERIFY(!part<QWidget>("alertRuleProductsFailed")->isVisibleTo(m_dialog));
}

QTEST_MAIN(TestAlertRuleDialog)
#include "tst_alert_rule_dialog.moc"
