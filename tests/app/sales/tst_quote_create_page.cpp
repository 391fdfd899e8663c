/*
 * Tests the page for entering a sales quotation: its lines, its number fields, the customer
 * suggestions, the request body and what happens after a save or a cancel. Tests mostly place the
 * page alone in a window and type through real key events, then compare the widgets with the
 * page's draft controller and the body that reached the fake server. The tests on closing start
 * from the quotations list instead, because they check that the list is read again. Saves are
 * followed through three outcomes: accepted, refused and never answered. The page works with the
 * fixture's api, so it is destroyed before the fixture.
 */
#include "app/screens/sales/quote_create_page.h"
#include "app/screens/sales/quote_table.h"
#include "app/screens/sales/sales_quotes_page.h"
#include "app/screens/shared/order_number_field.h"
#include "app/state/sales/sales_quote_list_controller.h"
#include "erp_ui/components/erp_date_picker.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/layout/erp_page.h"
#include "erp_ui/layout/erp_page_route.h"
#include "fake_paged_resource.h"
#include "session_fixture.h"
#include "toast_probe.h"
#include "widget_finders.h"
#include "widget_input.h"

#include <QCompleter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {
// Four entries, three of them usable: the bare 5 is no object and is skipped. The third has its id
// as a string and no phone, which the suggestions test relies on.
const QJsonObject kOptions{
    {"data",
     QJsonObject{{"customers", QJsonArray{QJsonObject{{"id", 11}, {"name", "艾力商行"}, {"phone", "13800001111"}},
                                          QJsonObject{{"id", 12}, {"name", "Gulnar 超市"}, {"phone", ""}},
                                          QJsonObject{{"id", "13"}, {"name", "古丽"}}, 5}}}}};

// Builds a quotation to copy from, with uneven items: a unit rate of 6, a price given as a string,
// and a third item without a product id. The customer name goes into the JSON text unescaped, so
// it must not contain quotes or backslashes.
SalesQuote templateQuote(const QString &customer)
{
    return SalesQuote::fromJson(QJsonDocument::fromJson(QStringLiteral(R"({
        "id": 8, "quote_no": "BJ008", "customer_id": 11, "customer_name": "%1", "valid_until": "2024-01-01",
        "items": [ {"product_id": 7, "product_name": "哈密瓜", "spec": "5kg", "unit_name": "箱", "unit_rate": 6,
                    "quantity": 2, "unit_price": 88.5},
                   {"product_id": 9, "product_name": "葡萄干", "spec": "500g", "unit_name": "袋", "quantity": 10,
                    "unit_price": "12"},
                   {"product_name": "定制礼盒", "unit_name": "盒", "quantity": 1, "unit_price": 30} ] })")
                                                            .arg(customer)
                                                            .toUtf8())
                                    .object());
}

// Replaces the field's text by key events, so the field's input limits apply as they do for a
// user. Everything is selected first, and the new text overwrites it.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    // Typing nothing would leave the old text standing, so the selection is deleted with a key.
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        erpTypeText(edit, text);
}
} // namespace

class TestQuoteCreatePage : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void newPageNeedsAFilledLine();
    void numbersReadAsTyped();
    void totalsAreRoundedPerLine();
    void bodyCarriesNullsAndRates();
    void requoteCopiesCustomerAndLines();
    void rowsShowTheirOwnLinesAfterARemoval();
    void suggestionsFilterOnNameOrPhone();
    void savedAnswersCloseThePage_data();
    void savedAnswersCloseThePage();
    void refusedAndUnknownSavesKeepTheDraft();
    void closingReloadsTheQuotations();
    void fitsTheWindow_data();
    void fitsTheWindow();

private:
    QuoteCreatePage *makePage(std::optional<SalesQuote> quote = std::nullopt, QSize size = QSize(1280, 800));
    // Looks the row up at each call, so after a removal the index means the row that now stands
    // there. The index must be below the number of rows.
    QuoteLineRow *row(int i) const { return m_page->rows().at(i); }
    QPushButton *saveButton() const { return erpChild<QPushButton>(m_page, "quoteCreateSave"); }
    void fillLine(int i, const QString &name, const QString &quantity, const QString &price);

    std::unique_ptr<SessionFixture> m_f;
    // Holds the page in tests that show it alone; the tests that start from the list use the
    // fixture's window instead.
    std::unique_ptr<QWidget> m_window;
    // Never owned here: the window deletes the page, so this is set to null whenever that has
    // happened or is about to.
    QuoteCreatePage *m_page = nullptr;
};

void TestQuoteCreatePage::init()
{
    m_f = std::make_unique<SessionFixture>();
    // Has to be in place before a page exists, because a new page asks for the customers without
    // being told to.
    m_f->server.onJson("GET", "/sales-quotes/options", kOptions);
    QVERIFY(m_f->signIn());
}

void TestQuoteCreatePage::cleanup()
{
    m_page = nullptr;
    // The window takes the page with it while the api it was given still exists; the fixture
    // follows.
    m_window.reset();
    m_f.reset();
}

QuoteCreatePage *TestQuoteCreatePage::makePage(std::optional<SalesQuote> quote, QSize size)
{
    // Replaces the previous window and destroys the page in it, so a test may call this twice;
    // pointers to the first page are invalid afterwards.
    m_window = std::make_unique<QWidget>();
    m_window->resize(size);
    auto *layout = new QVBoxLayout(m_window.get());
    m_page = new QuoteCreatePage(*m_f->api, std::move(quote), m_window.get());
    layout->addWidget(m_page);
    // Belongs to the window like the page does; the messages read through ToastProbe appear in it.
    new ErpToastHost(m_window.get());
    m_window->show();
    return m_page;
}

// The line must already exist. The unit is left as it is, so a test that needs one types it
// separately.
void TestQuoteCreatePage::fillLine(int i, const QString &name, const QString &quantity, const QString &price)
{
    typeInto(row(i)->nameField(), name);
    typeInto(row(i)->quantityField(), quantity);
    typeInto(row(i)->priceField(), price);
}

// Walks through the rule for saving step by step: at least one line, a name that is not blank and
// a quantity above 0.
void TestQuoteCreatePage::newPageNeedsAFilledLine()
{
    makePage();
    QCOMPARE(m_page->frame()->title(), QStringLiteral("新建报价"));
    QCOMPARE(m_page->frame()->breadcrumbs(), (QStringList{"首页", "销售管理", "销售报价", "新建"}));
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/sales-quotes/options"), 1, 2000);
    // Loading the customers must not add a line; the draft starts with none.
    QVERIFY(m_page->rows().isEmpty());
    QVERIFY(!saveButton()->isEnabled());
    QTest::mouseClick(erpChild<QPushButton>(m_page, "quoteAddLine"), Qt::LeftButton);
    QCOMPARE(m_page->rows().size(), 1);
    QCOMPARE(row(0)->quantityField()->text(), QStringLiteral("1"));
    QCOMPARE(row(0)->priceField()->text(), QStringLiteral("0.00"));
    // A new line already has a quantity of 1, so here only the missing name blocks the save.
    QVERIFY(!saveButton()->isEnabled());
    typeInto(row(0)->nameField(), "   ");
    QVERIFY(!saveButton()->isEnabled());
    typeInto(row(0)->nameField(), "哈密瓜");
    // A price of 0 is allowed.
    QVERIFY(saveButton()->isEnabled());
    // Unlike the price, a quantity of 0 is refused.
    typeInto(row(0)->quantityField(), "0");
    QVERIFY(!saveButton()->isEnabled());
    // The line is counted although it cannot be saved yet.
    QCOMPARE(erpChild<QLabel>(m_page, "quoteSummaryLines")->text(), QStringLiteral("1 行"));
    QCOMPARE(erpChild<QLabel>(m_page, "quoteSummaryCustomer")->text(), QStringLiteral("散客"));
    QCOMPARE(erpChild<QLabel>(m_page, "quoteSummaryValidity")->text(), QStringLiteral("不限"));
}

void TestQuoteCreatePage::numbersReadAsTyped()
{
    makePage();
    QTest::mouseClick(erpChild<QPushButton>(m_page, "quoteAddLine"), Qt::LeftButton);
    // "1." is a number still being typed. It counts as 1, and the field is not rewritten under the
    // user's cursor.
    fillLine(0, "哈密瓜", "1.", "12.5");
    QCOMPARE(m_page->draft()->lines().at(0).quantity, 1.0);
    QCOMPARE(row(0)->quantityField()->text(), QStringLiteral("1.")); // what was typed stays
    QVERIFY(saveButton()->isEnabled());
    // "-" cannot be typed.
    typeInto(row(0)->priceField(), "-3");
    // The minus sign is rejected and the 3 that follows replaces the selected text.
    QCOMPARE(row(0)->priceField()->text(), QStringLiteral("3"));
    QCOMPARE(m_page->draft()->lines().at(0).unitPrice, 3.0);

    // A text that reads as no number blocks the save with its field's message; it is never taken as 0.
    typeInto(row(0)->priceField(), ".");
    QVERIFY(!saveButton()->isEnabled());
    // The draft keeps the last price that could be read, 3, while the field shows the unreadable
    // text.
    QCOMPARE(m_page->draft()->lines().at(0).unitPrice, 3.0);
    QVERIFY(erpShownIn(erpChild<QLabel>(m_page, "quoteLinesProblem"), m_page));
    // Lines are numbered from 1 in the message, though the draft counts them from 0.
    QCOMPARE(erpChild<QLabel>(m_page, "quoteLinesProblem")->text(), QStringLiteral("第 1 行的单价不是有效的数字"));
    // An empty price is no number either; it is not taken as the allowed 0.
    typeInto(row(0)->priceField(), "");
    QVERIFY(!saveButton()->isEnabled());
    typeInto(row(0)->priceField(), "0");
    QVERIFY(saveButton()->isEnabled());
    QVERIFY(!erpShownIn(erpChild<QLabel>(m_page, "quoteLinesProblem"), m_page));
    // The controller refuses negative values from anywhere.
    m_page->draft()->updateLine(0, std::nullopt, -2, std::nullopt, -1);
    // Each refused value leaves the old one in place: the 1 read from "1." and the 0 typed just
    // before.
    QCOMPARE(m_page->draft()->lines().at(0).quantity, 1.0);
    QCOMPARE(m_page->draft()->lines().at(0).unitPrice, 0.0);
}

void TestQuoteCreatePage::totalsAreRoundedPerLine()
{
    makePage();
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(erpChild<QPushButton>(m_page, "quoteAddLine"), Qt::LeftButton);
        // One line is 1 × 0.333 = 0.333, shown as 0.33. Three rounded lines make 0.99; rounding
        // only the sum, 0.999, would give 1.00 and no longer match the subtotals on the page.
        fillLine(i, QStringLiteral("商品%1").arg(i), "1", "0.333");
    }
    for (int i = 0; i < 3; ++i)
        QCOMPARE(row(i)->subtotalLabel()->text(), QStringLiteral("0.33"));
    QCOMPARE(m_page->draft()->total(), 0.99);
    QCOMPARE(erpChild<QLabel>(m_page, "quoteTotal")->text(), QStringLiteral("0.99"));
    QCOMPARE(erpChild<QLabel>(m_page, "quoteSummaryLines")->text(), QStringLiteral("3 行"));
}

void TestQuoteCreatePage::bodyCarriesNullsAndRates()
{
    makePage();
    // Wait for the options first, so that their arrival cannot get mixed up with the customer set
    // next.
    QTRY_COMPARE_WITH_TIMEOUT(m_page->draft()->customerOptions().size(), 3, 2000);
    // A picked customer, then one letter typed and deleted: the name stays, the id is dropped.
    m_page->draft()->setCustomer("艾力商行", 11);
    // The customer was set on the draft directly, so the field gets its text separately before the
    // typing starts.
    m_page->customerField()->setText("艾力商行");
    m_page->customerField()->setFocus();
    // Moves the cursor to the end without selecting, so the letter is appended and Backspace
    // removes just that letter.
    m_page->customerField()->end(false);
    QTest::keyClick(m_page->customerField(), Qt::Key_A);
    QTest::keyClick(m_page->customerField(), Qt::Key_Backspace);
    // The text equals the name of customer 11 again, but an edit by hand does not bring the id
    // back.
    QCOMPARE(m_page->draft()->customerId(), std::nullopt);
    // The blanks around the note, and around the product name below, must be gone in the body.
    typeInto(erpChild<QLineEdit>(m_page, "quoteNote"), "  月结 30 天 ");
    QTest::mouseClick(erpChild<QPushButton>(m_page, "quoteAddLine"), Qt::LeftButton);
    fillLine(0, " 定制礼盒 ", "2", "12.5");
    typeInto(row(0)->unitField(), "盒");

    m_f->server.onJson("POST", "/sales-quotes", QJsonObject{{"data", QJsonObject{{"id", 30}, {"quote_no", "BJ030"}}}});
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/sales-quotes", "POST"), 1, 2000);
    const QJsonObject body = m_f->server.requestsTo("/sales-quotes", "POST").first().json();
    // The full body is compared, so a missing or an extra key fails the test. What was not chosen
    // is sent as null, an untouched specification as an empty string, and the quantity as a
    // number.
    const QJsonObject expected{{"customer_id", QJsonValue::Null},
                               {"customer_name", "艾力商行"},
                               {"valid_until", QJsonValue::Null},
                               {"note", "月结 30 天"},
                               {"rows", QJsonArray{QJsonObject{{"product_id", QJsonValue::Null},
                                                               {"product_name", "定制礼盒"},
                                                               {"spec", ""},
                                                               {"unit_name", "盒"},
                                                               {"unit_rate", 1},
                                                               {"quantity", 2},
                                                               {"unit_price", 12.5}}}}};
    QCOMPARE(body, expected);
    // The number in the message comes from the server's answer; the page has none of its own.
    QTRY_COMPARE_WITH_TIMEOUT(ToastProbe::lastText(m_page), QStringLiteral("报价单 BJ030 已保存"), 2000);
}

void TestQuoteCreatePage::requoteCopiesCustomerAndLines()
{
    // The name is blank but the id is 11, so the two can be told apart in what gets copied.
    makePage(templateQuote("  "));
    QCOMPARE(m_page->frame()->title(), QStringLiteral("按此报价再报一次"));
    QCOMPARE(m_page->rows().size(), 3);
    QCOMPARE(row(0)->nameField()->text(), QStringLiteral("哈密瓜"));
    QCOMPARE(row(1)->quantityField()->text(), QStringLiteral("10"));
    // The price "12" arrived as a string and is shown with two decimals; the quantity above stays
    // a plain 10.
    QCOMPARE(row(1)->priceField()->text(), QStringLiteral("12.00"));
    // A blank name is not copied, the id is; the validity starts empty.
    QCOMPARE(m_page->draft()->customerName(), QString());
    // The id survives without its name, although the summary then shows the walk-in text.
    QCOMPARE(m_page->draft()->customerId(), std::optional<qint64>(11));
    QCOMPARE(erpChild<QLabel>(m_page, "quoteSummaryCustomer")->text(), QStringLiteral("散客"));
    // The copied quotation was valid until 2024-01-01; that day must not be carried over.
    QCOMPARE(m_page->validityField()->text(), QString());

    // A picked day shows in the field and the summary at once, and is sent.
    QTest::mouseClick(m_page->validityField(), Qt::LeftButton);
    ErpDatePickerDialog *picker = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((picker = erpShownDialog<ErpDatePickerDialog>()) != nullptr, 2000);
    // Days before today cannot be the start of the picker, and it opens on the page's suggested
    // day although the field is still empty.
    QCOMPARE(picker->firstDate(), QDate::currentDate());
    QCOMPARE(picker->currentDay(), QuoteCreatePage::initialValidDay());
    const QDate day = QDate::currentDate().addDays(3);
    // Only choosing and then accepting hands the day to the page, which is why the field is polled
    // afterwards.
    QVERIFY(picker->chooseDay(day));
    picker->accept();
    const QString dayText = day.toString("yyyy-MM-dd");
    QTRY_COMPARE_WITH_TIMEOUT(m_page->validityField()->text(), dayText, 2000);
    QCOMPARE(erpChild<QLabel>(m_page, "quoteSummaryValidity")->text(), dayText);

    m_f->server.onJson("POST", "/sales-quotes", QJsonObject{{"data", QJsonObject{{"quote_no", "BJ031"}}}});
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/sales-quotes", "POST"), 1, 2000);
    const QJsonObject body = m_f->server.requestsTo("/sales-quotes", "POST").first().json();
    QCOMPARE(body.value("customer_id").toInteger(), 11);
    QCOMPARE(body.value("customer_name").toString(), QString());
    // The day is sent in the same yyyy-MM-dd form that the field shows.
    QCOMPARE(body.value("valid_until").toString(), dayText);
    const QJsonArray rows = body.value("rows").toArray();
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0).toObject().value("product_id").toInteger(), 7);
    QCOMPARE(rows.at(0).toObject().value("spec").toString(), QStringLiteral("5kg"));
    // The first item had a rate of 6, so this would fail if the rate were copied.
    QCOMPARE(rows.at(0).toObject().value("unit_rate").toDouble(), 1.0); // whatever the item's rate was
    // The third item had no product id; it is sent as null, not as 0.
    QVERIFY(rows.at(2).toObject().value("product_id").isNull());

    // A quotation without items starts with no lines.
    SalesQuote bare = templateQuote("艾力商行");
    // Only the items are removed, so the customer must still be copied.
    bare.items.clear();
    makePage(bare);
    QVERIFY(m_page->rows().isEmpty());
    QCOMPARE(m_page->customerField()->text(), QStringLiteral("艾力商行"));
}

void TestQuoteCreatePage::rowsShowTheirOwnLinesAfterARemoval()
{
    makePage(templateQuote("艾力商行"));
    // Edited before the removal, so the test shows that the new price moves up together with its
    // line.
    typeInto(row(1)->priceField(), "13");
    QTest::mouseClick(row(0)->removeButton(), Qt::LeftButton);
    // Polled, so the rows may be rebuilt after the click has returned.
    QTRY_COMPARE_WITH_TIMEOUT(m_page->rows().size(), 2, 1000);
    QCOMPARE(row(0)->nameField()->text(), QStringLiteral("葡萄干"));
    QCOMPARE(row(0)->unitField()->text(), QStringLiteral("袋"));
    QCOMPARE(row(0)->quantityField()->text(), QStringLiteral("10"));
    // The typed "13" now reads "13.00": after the removal the row shows the draft's value, not the
    // old field's text. Its subtotal is 10 × 13 = 130.00.
    QCOMPARE(row(0)->priceField()->text(), QStringLiteral("13.00"));
    QCOMPARE(row(0)->subtotalLabel()->text(), QStringLiteral("130.00"));
    QCOMPARE(row(1)->nameField()->text(), QStringLiteral("定制礼盒"));
    QCOMPARE(row(1)->quantityField()->text(), QStringLiteral("1"));
    QCOMPARE(row(1)->priceField()->text(), QStringLiteral("30.00"));
    QCOMPARE(row(1)->subtotalLabel()->text(), QStringLiteral("30.00"));
    // Editing a row after the removal edits its own line.
    typeInto(row(1)->quantityField(), "4");
    QCOMPARE(m_page->draft()->lines().at(1).quantity, 4.0);
    QCOMPARE(m_page->draft()->lines().at(0).quantity, 10.0);
}

void TestQuoteCreatePage::suggestionsFilterOnNameOrPhone()
{
    makePage();
    QTRY_COMPARE_WITH_TIMEOUT(m_page->draft()->customerOptions().size(), 3, 2000);
    const QuoteDraftController &d = *m_page->draft();
    // Returns just the names, in the order the controller suggests them.
    auto names = [&d](const QString &text) {
        QStringList out;
        for (const QuoteCustomerOption &o : d.suggestions(text))
            out << o.name;
        return out;
    };
    // Blanks do not filter, so all three customers are offered in the server's order.
    QCOMPARE(names("  "), (QStringList{"艾力商行", "Gulnar 超市", "古丽"}));
    // The digits occur only in the phone number 13800001111, so this match comes from the phone.
    QCOMPARE(names("1111"), (QStringList{"艾力商行"}));
    QCOMPARE(names("Gul"), (QStringList{"Gulnar 超市"}));
    QCOMPARE(names("gul"), QStringList{}); // letters match case-sensitively
    // An id that is no JSON number reads as 0.
    QCOMPARE(d.customerOptions().at(2).id, 0);

    // Choosing an entry puts its name in the field and keeps its id.
    typeInto(m_page->customerField(), "艾力");
    // The cast is unchecked and relies on the page giving its completer a QStandardItemModel.
    auto *model = static_cast<QStandardItemModel *>(m_page->customerCompleter()->model());
    QCOMPARE(model->rowCount(), 1);
    // An entry shows the phone on a second line, but only the name may end up in the field.
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("艾力商行\n13800001111"));
    // Emitted by hand in place of a click in the popup; the overload with an index is the one that
    // identifies the entry.
    Q_EMIT m_page->customerCompleter()->activated(model->index(0, 0));
    QCOMPARE(m_page->customerField()->text(), QStringLiteral("艾力商行"));
    QCOMPARE(d.customerId(), std::optional<qint64>(11));
    QCOMPARE(erpChild<QLabel>(m_page, "quoteSummaryCustomer")->text(), QStringLiteral("艾力商行"));
}

void TestQuoteCreatePage::savedAnswersCloseThePage_data()
{
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<QString>("snack");
    QTest::newRow("with the quotation") << QJsonObject{{"data", QJsonObject{{"quote_no", "BJ040"}}}}
                                        << "报价单 BJ040 已保存";
    // A 2xx is a success, also without the record: it is never reported as failed.
    QTest::newRow("without data") << QJsonObject{{"message", "ok"}} << "报价单已保存";
}

void TestQuoteCreatePage::savedAnswersCloseThePage()
{
    QFETCH(QJsonObject, answer);
    QFETCH(QString, snack);
    // Serves an empty list of quotations, so the list page can finish loading behind the entry
    // page.
    FakePagedResource quotes;
    quotes.itemsUnderData = true;
    quotes.install(m_f->server, "/sales-quotes");
    auto *list = m_f->show<SalesQuotesPage>(QSize(1280, 800));
    // The first load must be over before the log is cleared, otherwise it could pass for the
    // reload checked at the end.
    QTRY_VERIFY_WITH_TIMEOUT(list->controller()->loaded(), 2000);
    QTest::mouseClick(erpChild<QPushButton>(list, "quoteCreate"), Qt::LeftButton);
    QuoteCreatePage *page = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((page = m_f->window->findChild<QuoteCreatePage *>()) != nullptr, 2000);
    // The helpers for rows and buttons work on m_page, so the page opened by the list is stored
    // there.
    m_page = page;
    QTest::mouseClick(erpChild<QPushButton>(m_page, "quoteAddLine"), Qt::LeftButton);
    fillLine(0, "哈密瓜", "2", "10");
    // Set after the paged resource was installed on the same path; only POST is answered
    // differently, reads still go to the list.
    m_f->server.onJson("POST", "/sales-quotes", answer, 201);
    m_f->server.clearLog();
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    // Looked up from the list page, because the entry page may already be gone when the message
    // shows.
    QTRY_COMPARE_WITH_TIMEOUT(ToastProbe::lastText(list), snack, 2000);
    QTRY_VERIFY_WITH_TIMEOUT(ErpPageRoute::routesOver(m_f->window.get()).isEmpty(), 2000);
    // The route has closed, so the pointer must not be used any more.
    m_page = nullptr;
    // The quotations are read again once the page has closed.
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/sales-quotes", "GET"), 1, 2000);
    QCOMPARE(m_f->server.count("/sales-quotes", "POST"), 1);
}

void TestQuoteCreatePage::refusedAndUnknownSavesKeepTheDraft()
{
    // This fixture replaces the one from init(), so the options answer and the sign-in have to be
    // repeated on it.
    m_f = std::make_unique<SessionFixture>(300, 20);
    m_f->server.onJson("GET", "/sales-quotes/options", kOptions);
    QVERIFY(m_f->signIn());
    makePage();
    QTest::mouseClick(erpChild<QPushButton>(m_page, "quoteAddLine"), Qt::LeftButton);
    fillLine(0, "哈密瓜", "2", "10");
    // A refusal with a clear answer: the server's message is shown, the lines stay, and saving
    // again needs no question.
    m_f->server.onJson("POST", "/sales-quotes", QJsonObject{{"message", "客户已停用"}}, 422);
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(ToastProbe::lastText(m_page), QStringLiteral("客户已停用"), 2000);
    QVERIFY(saveButton()->isEnabled());
    QCOMPARE(row(0)->nameField()->text(), QStringLiteral("哈密瓜"));

    // No answer: sent once; the next save asks first.
    m_f->server.on("POST", "/sales-quotes", [](const FakeRequest &) {
        FakeResponse r = FakeResponse::json(QJsonObject{});
        // The request stays open until the client gives up, so the page cannot know whether the
        // quotation was stored.
        r.neverAnswer = true;
        return r;
    });
    // Drops the refused POST from the log, so the counts below start at zero.
    m_f->server.clearLog();
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    QVERIFY(!saveButton()->isEnabled());
    // Cancelling is blocked as well while the save runs, so the page cannot close before the
    // outcome is known.
    QVERIFY(!erpChild<QPushButton>(m_page, "quoteCreateCancel")->isEnabled());
    // Only the start of the message is compared; the generous limit leaves room for the client's
    // own timeout.
    QTRY_VERIFY_WITH_TIMEOUT(ToastProbe::lastText(m_page).startsWith(QStringLiteral("保存结果未知：请求超时")), 8000);
    // Gives an automatic resend time to show up. There must be none, since the first request may
    // have created the quotation.
    QTest::qWait(150);
    QCOMPARE(m_f->server.count("/sales-quotes", "POST"), 1);
    QVERIFY(saveButton()->isEnabled());
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    ErpConfirmDialog *ask = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((ask = erpShownDialog<ErpConfirmDialog>()) != nullptr, 2000);
    QCOMPARE(ask->objectName(), QStringLiteral("quoteSaveAgain"));
    // Declining the question must send nothing, so the count stays at one.
    ask->reject();
    QTest::qWait(100);
    QCOMPARE(m_f->server.count("/sales-quotes", "POST"), 1);
}

void TestQuoteCreatePage::closingReloadsTheQuotations()
{
    FakePagedResource quotes;
    quotes.itemsUnderData = true;
    // A single item is enough to show that the entry page is filled from the row.
    quotes.rows = {QJsonObject{{"id", 8},
                               {"quote_no", "BJ008"},
                               {"status", "open"},
                               {"customer_name", "艾力商行"},
                               {"items", QJsonArray{QJsonObject{{"product_name", "哈密瓜"}}}}}};
    quotes.install(m_f->server, "/sales-quotes");
    auto *list = m_f->show<SalesQuotesPage>(QSize(1280, 800));
    QTRY_COMPARE_WITH_TIMEOUT(list->table()->rowCount(), 1, 2000);
    // "按此报价再报一次" on the row opens the entry page prefilled.
    const QRect rect = list->table()->actionRect(0, 7, 0);
    // The rectangle is used in the viewport's coordinates, so the click goes to the viewport and
    // not to the table itself.
    QTest::mouseClick(list->table()->viewport(), Qt::LeftButton, {}, rect.center());
    QuoteCreatePage *page = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((page = m_f->window->findChild<QuoteCreatePage *>()) != nullptr, 2000);
    QCOMPARE(page->frame()->title(), QStringLiteral("按此报价再报一次"));
    // One item in the quotation gives one line on the page.
    QCOMPARE(page->rows().size(), 1);
    m_f->server.clearLog();
    QTest::mouseClick(erpChild<QPushButton>(page, "quoteCreateCancel"), Qt::LeftButton);
    // Cancelling leads to one new read of the list, just as a save does, but nothing is posted.
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/sales-quotes", "GET"), 1, 2000);
    QCOMPARE(m_f->server.count("/sales-quotes", "POST"), 0);
}

void TestQuoteCreatePage::fitsTheWindow_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("beside"); // the summary beside the details
    QTest::newRow("1440×900") << QSize(1440, 900) << true;
    QTest::newRow("900×700") << QSize(900, 700) << false;
}

// Compares the positions of the summary and the details in a wide and a narrow window. Labels that
// wrap are left out of the width check, because they may be narrower than their size hint and
// still show everything.
void TestQuoteCreatePage::fitsTheWindow()
{
    QFETCH(QSize, size);
    QFETCH(bool, beside);
    makePage(std::nullopt, size);
    QTest::mouseClick(erpChild<QPushButton>(m_page, "quoteAddLine"), Qt::LeftButton);
    QTRY_COMPARE(m_page->rows().size(), 1);
    // Lets the layout settle after the new line, so the positions below are final.
    QTest::qWait(50);
    auto *summary = erpChild<QWidget>(m_page, "quoteSummary");
    auto *details = erpChild<QWidget>(m_page, "quoteDetails");
    // Both rectangles are mapped to the window, so they can be compared even if the widgets have
    // different parents.
    const QRect summaryRect(summary->mapTo(m_window.get(), QPoint(0, 0)), summary->size());
    const QRect detailsRect(details->mapTo(m_window.get(), QPoint(0, 0)), details->size());
    // Never past the window's right edge; narrow, under the details.
    QVERIFY2(summaryRect.right() < m_window->width(), qPrintable(QString::number(summaryRect.right())));
    // Checked in both directions: side by side when wide, and not side by side when narrow.
    QCOMPARE(summaryRect.left() > detailsRect.right(), beside);
    if (!beside)
        QVERIFY(summaryRect.top() > detailsRect.bottom());
    // Its figures whole.
    for (QLabel *label : summary->findChildren<QLabel *>())
        if (label->isVisible() && !label->wordWrap())
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
    // The name field keeps room for a product's name.
    QVERIFY2(row(0)->nameField()->width() >= 160, qPrintable(QString::number(row(0)->nameField()->width())));
}

QTEST_MAIN(TestQuoteCreatePage)
#include "tst_quote_create_page.moc"
