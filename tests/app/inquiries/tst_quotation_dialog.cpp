/*
 * Drives the quotation dialog with simulated keys and clicks and checks what it shows and what
 * reaches a fake server. Each test gets a new server, client, window and pair of controllers from
 * init(), with the supplier options already loaded, and cleanup() takes them down again. A save
 * goes from the submit button through the controller to a POST of the quotation, then a new GET of
 * the inquiry, and then the dialog closes as accepted. Since this happens over the event loop,
 * tests wait for the result before they read the body or the request counts.
 */
#include "app/screens/inquiries/inquiry_date_box.h"
#include "app/screens/inquiries/quotation_dialog.h"
#include "app/state/inquiries/inquiry_controllers.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_test_await.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_date_picker.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/tokens/erp_theme.h"
#include "fake_server.h"
#include "widget_finders.h"
#include "widget_input.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {
QJsonObject line(qint64 product, const QString &name, double quantity, double price, const QString &unit = "袋")
{
    return QJsonObject{{"product_id", product},
                       {"quantity", quantity},
                       {"unit_price", price},
                       {"product", QJsonObject{{"name", name}, {"spec", "500g"}, {"unit", unit}}}};
}

// 100 bags of dates at a noted 12, 40 of walnuts at 3.5, and 20 more dates on a second line.
InquiryDetail inquiry(bool priced = true)
{
    return InquiryDetail::fromJson(QJsonObject{
        {"inquiry_no", "XJ20241105001"},
        {"title", "干果补货"},
        {"status", "sent"},
        {"items", QJsonArray{line(1, "若羌灰枣", 100, priced ? 12 : 0), line(3, "阿克苏纸皮核桃", 40, priced ? 3.5 : 0),
                             line(1, "若羌灰枣", 20, 0)}}});
}

// A quotation as the dialog receives it for a correction. No end of validity is set, so the date
// box starts at 不设.
InquiryQuotation quotation(qint64 id, qint64 supplier, const QString &name, qint64 days, const QString &notes)
{
    InquiryQuotation q;
    q.id = id;
    q.supplierId = supplier;
    q.supplierName = name;
    q.deliveryDays = days;
    q.notes = notes;
    q.totalAmount = 500;
    return q;
}

// Sends the text key by key, so the field's input filter and its change signals work as they do
// for a user; setText() would go past a validator. An empty text just clears the field.
void type(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    edit->del();
    QTest::keyClicks(edit, text);
}
} // namespace

// Qt Test runs init() and cleanup() around each test, and around each row of a table, so request
// counts start from zero every time.
class TestQuotationDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ErpTheme::apply(*qApp, ErpTheme::light()); }
    void init();
    void cleanup();
    void prefillSharedPricesAndTotal();
    void saveNeedsASupplierAndSomePrice();
    void everyLineNeedsAPriceThatReads_data();
    void everyLineNeedsAPriceThatReads();
    void correctionKeepsItsSupplier();
    void validUntilFromThePicker();
    void failedSaveKeepsInputThenSucceeds();
    void unloadedSuppliersAreSaid();

private:
    // Without an existing quotation the dialog registers a new one; with one it corrects it. The
    // dialog is a child of the window, and the tests delete it themselves once they have read its
    // result.
    QuotationDialog *open(InquiryDetail detail, std::optional<InquiryQuotation> existing = std::nullopt);
    // Call this only after a save has reached the server: last() needs a list that is not empty.
    QJsonObject lastBody() const { return m_server->requestsTo("/inquiries/12/quotation").last().json(); }

    // The order matters on destruction, which runs from the last member to the first: the window
    // and the controllers in it go before the client, and the client before the server.
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<ErpApiClient> m_api;
    std::unique_ptr<QWidget> m_window;
    // Both controllers are children of m_window, so these pointers are valid from init() until
    // cleanup() and must not be deleted.
    InquiryDetailController *m_controller = nullptr;
    InquiryOptionsController *m_options = nullptr;
};

void TestQuotationDialog::init()
{
    m_server = std::make_unique<FakeServer>();
    m_api = m_server->makeClient(2000, 20);
    // One supplier without a contact person and one with, so that both forms of the label occur in
    // the list.
    m_server->onJson(
        "GET", "/inquiries/options",
        QJsonObject{
            {"suppliers", QJsonArray{QJsonObject{{"id", 1}, {"name", "天山果业"}},
                                     QJsonObject{{"id", 2}, {"name", "喀什丝路干果"}, {"contact_person", "阿不都"}}}},
            {"products", QJsonArray{QJsonObject{{"id", 1}, {"name", "若羌灰枣"}}}}});
    // Answers the read that follows a successful save. The dialog itself is opened on a detail
    // built by hand, so a count on this path shows reads made by saving.
    m_server->onJson("GET", "/inquiries/12", QJsonObject{{"data", QJsonObject{{"status", "received"}}}});
    m_server->onJson("POST", "/inquiries/12/quotation", QJsonObject{{"message", "ok"}});
    m_window = std::make_unique<QWidget>();
    m_window->resize(1200, 900);
    m_window->show();
    m_controller = new InquiryDetailController(*m_api, 12, m_window.get());
    m_options = new InquiryOptionsController(*m_api, m_window.get());
    // Waiting here means the dialogs open with their suppliers in place;
    // unloadedSuppliersAreSaid() covers the other case.
    ERP_AWAIT(m_options->load());
}

void TestQuotationDialog::cleanup()
{
    // The window takes the dialogs and controllers with it while the client they use still exists.
    // The short wait then lets pending events run before the client and the server go.
    m_window.reset();
    QTest::qWait(20);
    m_api.reset();
    m_server.reset();
}

QuotationDialog *TestQuotationDialog::open(InquiryDetail detail, std::optional<InquiryQuotation> existing)
{
    auto *dialog =
        new QuotationDialog(*m_controller, std::move(detail), *m_options, std::move(existing), m_window.get());
    // open() returns at once, unlike exec(), so the test can go on to type and click.
    dialog->open();
    return dialog;
}

void TestQuotationDialog::prefillSharedPricesAndTotal()
{
    QuotationDialog *d = open(inquiry());
    QCOMPARE(d->titleLabel()->text(), QStringLiteral("登记报价"));
    QCOMPARE(erpChild<QLabel>(d, "quotationInquiryNo")->text(), QStringLiteral("XJ20241105001"));
    // Prices noted on the inquiry: whole without decimals, else two; the later dates line shares the first's.
    QCOMPARE(erpChild<QLineEdit>(d, "quotationPrice0")->text(), QStringLiteral("12"));
    QCOMPARE(erpChild<QLineEdit>(d, "quotationPrice1")->text(), QStringLiteral("3.50"));
    QCOMPARE(erpChild<QLineEdit>(d, "quotationPrice2")->text(), QStringLiteral("12"));
    QCOMPARE(erpChild<QLabel>(d, "quotationQuantity0")->text(), QStringLiteral("100 袋"));
    // 100 × 12 = 1,200 and 40 × 3.5 = 140. The third line adds 20 × 12 = 240 with its shared
    // price, which makes 1,580.
    QCOMPARE(erpChild<QLabel>(d, "quotationSubtotal0")->text(), QStringLiteral("1,200.00"));
    QCOMPARE(erpChild<QLabel>(d, "quotationSubtotal1")->text(), QStringLiteral("140.00"));
    QCOMPARE(erpChild<QLabel>(d, "quotationTotal")->text(), QStringLiteral("1,580.00"));
    QCOMPARE(erpChild<QLineEdit>(d, "quotationDays")->text(), QStringLiteral("0"));
    QCOMPARE(erpChild<InquiryDateBox>(d, "quotationValidUntil")->shownText(), QStringLiteral("不设"));

    // Typing in one line of a product changes the other; both count.
    type(erpChild<QLineEdit>(d, "quotationPrice2"), QStringLiteral("11.5"));
    QCOMPARE(erpChild<QLineEdit>(d, "quotationPrice0")->text(), QStringLiteral("11.5"));
    // The new price counts on both lines: 100 × 11.5 = 1,150 and 20 × 11.5 = 230, with the
    // unchanged 140 making 1,520.
    QCOMPARE(erpChild<QLabel>(d, "quotationSubtotal0")->text(), QStringLiteral("1,150.00"));
    QCOMPARE(erpChild<QLabel>(d, "quotationSubtotal2")->text(), QStringLiteral("230.00"));
    QCOMPARE(erpChild<QLabel>(d, "quotationTotal")->text(), QStringLiteral("1,520.00"));
    // Only digits and points go in, typed or pasted.
    type(erpChild<QLineEdit>(d, "quotationPrice1"), QStringLiteral("-3a,5"));
    // The minus, the letter and the comma are dropped one by one and the digits close up, so a
    // comma does not act as a decimal point: 35, not 3.5.
    QCOMPARE(erpChild<QLineEdit>(d, "quotationPrice1")->text(), QStringLiteral("35"));
    // The paste goes through the real shortcut. The currency sign and the blank are removed and
    // the rest is kept, instead of the whole text being refused.
    QGuiApplication::clipboard()->setText(QStringLiteral("¥ 4.20"));
    erpChild<QLineEdit>(d, "quotationPrice1")->selectAll();
    QTest::keyClick(erpChild<QLineEdit>(d, "quotationPrice1"), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(erpChild<QLineEdit>(d, "quotationPrice1")->text(), QStringLiteral("4.20"));

    // A supplier picked: saved with one price per line, rounded to cents.
    auto *supplier = erpChild<QComboBox>(d, "quotationSupplier");
    // All lines have prices by now, so the missing supplier alone keeps the button off.
    QVERIFY(!d->submitButton()->isEnabled());
    QCOMPARE(supplier->itemText(1), QStringLiteral("喀什丝路干果（阿不都）"));
    erpChoose(supplier, 1);
    QVERIFY(d->submitButton()->isEnabled());
    // Leading zeros are accepted in the field and disappear when it is read as a number: the body
    // below has 7.
    type(erpChild<QLineEdit>(d, "quotationDays"), QStringLiteral("007"));
    // The blanks around the notes are there to show that the dialog sends them as typed.
    erpChild<QPlainTextEdit>(d, "quotationNotes")->setPlainText(QStringLiteral(" 含运费 "));
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    QTRY_COMPARE(d->result(), int(QDialog::Accepted));
    // The whole body is compared: product 1 appears twice, once per line, and there is neither a
    // quotation_id nor a valid_until for a new quotation without a date.
    QCOMPARE(lastBody(), QJsonDocument::fromJson(R"({"supplier_id": 2, "delivery_days": 7, "notes": " 含运费 ",
        "items": [{"product_id": 1, "unit_price": 11.5}, {"product_id": 3, "unit_price": 4.2},
                  {"product_id": 1, "unit_price": 11.5}]})")
                             .object());
    // The inquiry was read again before the dialog closed.
    QCOMPARE(m_server->count("/inquiries/12"), 1);
    delete d;
}

void TestQuotationDialog::saveNeedsASupplierAndSomePrice()
{
    QuotationDialog *d = open(inquiry(false));
    QVERIFY(!d->submitButton()->isEnabled());
    type(erpChild<QLineEdit>(d, "quotationPrice0"), QStringLiteral("9"));
    QVERIFY(!d->submitButton()->isEnabled()); // no supplier, whatever the prices
    auto *supplier = erpChild<QComboBox>(d, "quotationSupplier");
    erpChoose(supplier, 0);
    QVERIFY(d->submitButton()->isEnabled());
    type(erpChild<QLineEdit>(d, "quotationPrice0"), QStringLiteral("   "));
    QCOMPARE(erpChild<QLineEdit>(d, "quotationPrice0")->text(), QString()); // blanks are not price characters
    QVERIFY(!d->submitButton()->isEnabled());
    // Zeros on every line are a quotation of nothing, and allowed.
    for (const char *name : {"quotationPrice0", "quotationPrice1"})
        type(erpChild<QLineEdit>(d, name), QStringLiteral("0"));
    QVERIFY(d->submitButton()->isEnabled());
    QCOMPARE(erpChild<QLabel>(d, "quotationTotal")->text(), QStringLiteral("0.00"));
    // A subtotal of nothing is shown as a dash, while the total keeps its figures.
    QCOMPARE(erpChild<QLabel>(d, "quotationSubtotal0")->text(), QStringLiteral("—"));
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    QTRY_COMPARE(d->result(), int(QDialog::Accepted));
    // A typed 0 is sent as a price on every line, so the server can tell it from a missing one.
    QCOMPARE(lastBody().value("items").toArray(), (QJsonArray{QJsonObject{{"product_id", 1}, {"unit_price", 0}},
                                                              QJsonObject{{"product_id", 3}, {"unit_price", 0}},
                                                              QJsonObject{{"product_id", 1}, {"unit_price", 0}}}));
    delete d;
}

void TestQuotationDialog::everyLineNeedsAPriceThatReads_data()
{
    QTest::addColumn<QString>("dates");
    QTest::addColumn<QString>("walnuts");
    QTest::addColumn<QString>("missing");
    QTest::newRow("one line priced") << "12"
                                     << ""
                                     << "阿克苏纸皮核桃";
    QTest::newRow("a lone point") << "."
                                  << "3"
                                  << "若羌灰枣";
    // The filter looks at single characters and lets this through; it fails when the text is read
    // as a number.
    QTest::newRow("two points") << "1.2.3"
                                << "3"
                                << "若羌灰枣";
    // The dates stand on two lines without a price, yet their name is listed once, joined to the
    // other by 、.
    QTest::newRow("neither reads") << "."
                                   << ".."
                                   << "若羌灰枣、阿克苏纸皮核桃";
}

void TestQuotationDialog::everyLineNeedsAPriceThatReads()
{
    QFETCH(QString, dates);
    QFETCH(QString, walnuts);
    QFETCH(QString, missing);
    QuotationDialog *d = open(inquiry(false));
    auto *supplier = erpChild<QComboBox>(d, "quotationSupplier");
    erpChoose(supplier, 0);
    type(erpChild<QLineEdit>(d, "quotationPrice0"), dates);
    type(erpChild<QLineEdit>(d, "quotationPrice1"), walnuts);
    // Any text enables the button; saving names the lines without a price, and sends nothing.
    QVERIFY(d->submitButton()->isEnabled());
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    QCOMPARE(d->banner()->text(), QStringLiteral("请给每个商品填写单价（0 也算）：") + missing);
    // Gives a request sent by mistake the time to arrive; a count taken right after the click
    // could be 0 too early.
    QTest::qWait(50);
    QVERIFY(d->isVisible());
    QCOMPARE(m_server->count("/inquiries/12/quotation"), 0);
    // An unreadable price adds nothing and shows no subtotal.
    if (dates.startsWith(QLatin1Char('.')) || dates.count(QLatin1Char('.')) > 1)
        QCOMPARE(erpChild<QLabel>(d, "quotationSubtotal0")->text(), QStringLiteral("—"));
    delete d;
}

void TestQuotationDialog::correctionKeepsItsSupplier()
{
    // A supplier the options do not list, on an inquiry whose noted prices are not the quotation's.
    QuotationDialog *d = open(inquiry(), quotation(8, 9, QStringLiteral("伊犁河谷乳业"), 5, QStringLiteral("冷链")));
    QCOMPARE(d->titleLabel()->text(), QStringLiteral("修改报价"));
    auto *supplier = erpChild<QComboBox>(d, "quotationSupplier");
    // The supplier is locked in a correction, and the lock's tooltip says why.
    QVERIFY(!supplier->isEnabled());
    // Supplier 9 is not among the loaded options, so this name can only come from the quotation
    // itself.
    QCOMPARE(supplier->currentText(), QStringLiteral("伊犁河谷乳业"));
    QCOMPARE(erpChild<QLabel>(d, "quotationSupplierLock")->toolTip(), QStringLiteral("修改报价时不能更换供应商"));
    QCOMPARE(erpChild<QLineEdit>(d, "quotationDays")->text(), QStringLiteral("5"));
    QCOMPARE(erpChild<QPlainTextEdit>(d, "quotationNotes")->toPlainText(), QStringLiteral("冷链"));
    QCOMPARE(erpChild<InquiryDateBox>(d, "quotationValidUntil")->shownText(), QStringLiteral("不设"));
    // The quotation brings no line prices of its own here, just a total of 500, so the fields
    // start from the prices noted on the inquiry.
    QCOMPARE(erpChild<QLineEdit>(d, "quotationPrice0")->text(), QStringLiteral("12"));
    // An emptied days field does not block the save; it is sent as 0.
    type(erpChild<QLineEdit>(d, "quotationDays"), QString());
    QVERIFY(d->submitButton()->isEnabled());
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    QTRY_COMPARE(d->result(), int(QDialog::Accepted));
    const QJsonObject body = lastBody();
    // The id of the quotation is what marks the body as a correction; the body of a new one has no
    // such key.
    QCOMPARE(body.value("quotation_id").toInt(), 8);
    QCOMPARE(body.value("supplier_id").toInt(), 9);
    QCOMPARE(body.value("delivery_days").toInt(), 0);
    QVERIFY(!body.contains("valid_until"));
    delete d;

    // "录入" on an invited supplier's empty quotation: fixed supplier, days at 0.
    QuotationDialog *invited = open(inquiry(false), quotation(4, 1, QStringLiteral("天山果业"), 0, QString()));
    // The title depends on whether a quotation was handed over, not on whether it has been filled
    // in.
    QCOMPARE(invited->titleLabel()->text(), QStringLiteral("修改报价"));
    QCOMPARE(erpChild<QComboBox>(invited, "quotationSupplier")->currentText(), QStringLiteral("天山果业"));
    QCOMPARE(erpChild<QLineEdit>(invited, "quotationDays")->text(), QStringLiteral("0"));
    delete invited;
}

void TestQuotationDialog::validUntilFromThePicker()
{
    QuotationDialog *d = open(inquiry(), quotation(8, 1, QStringLiteral("天山果业"), 3, QString()));
    const QDate today = QDate::currentDate();
    QTest::mouseClick(erpChild<InquiryDateBox>(d, "quotationValidUntil"), Qt::LeftButton);
    ErpDatePickerDialog *picker = nullptr;
    // The picker may appear only after the click has been handled, so its lookup is repeated until
    // it gives a dialog.
    QTRY_VERIFY((picker = erpShownDialog<ErpDatePickerDialog>()) != nullptr);
    // The picker allows today and the 365 days after it. With no date set yet it starts a week
    // ahead.
    QCOMPARE(picker->firstDate(), today);
    QCOMPARE(picker->lastDate(), today.addDays(365));
    QCOMPARE(picker->currentDay(), today.addDays(7));
    // A day outside the range is refused with false, here yesterday.
    QVERIFY(!picker->chooseDay(today.addDays(-1)));
    QVERIFY(picker->chooseDay(today.addDays(30)));
    picker->accept();
    const QString shown = today.addDays(30).toString(QStringLiteral("yyyy-MM-dd"));
    QTRY_COMPARE(erpChild<InquiryDateBox>(d, "quotationValidUntil")->shownText(), shown);

    // Dismissing the picker the second time keeps the chosen day.
    QTest::mouseClick(erpChild<InquiryDateBox>(d, "quotationValidUntil"), Qt::LeftButton);
    QTRY_VERIFY((picker = erpShownDialog<ErpDatePickerDialog>()) != nullptr);
    // This time it starts on the chosen day and not a week ahead.
    QCOMPARE(picker->currentDay(), today.addDays(30));
    picker->reject();
    // The box is read after the picker has gone; a look before that would prove nothing about the
    // dismissal.
    QTRY_VERIFY(!erpShownDialog<ErpDatePickerDialog>());
    QCOMPARE(erpChild<InquiryDateBox>(d, "quotationValidUntil")->shownText(), shown);

    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    QTRY_COMPARE(d->result(), int(QDialog::Accepted));
    QCOMPARE(lastBody().value("valid_until").toString(), shown);
    delete d;
}

void TestQuotationDialog::failedSaveKeepsInputThenSucceeds()
{
    // Takes the place of the answer set in init(). The delay of 150 ms keeps the dialog busy long
    // enough to be examined.
    m_server->on("POST", "/inquiries/12/quotation", [](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"message", "询价单已结束，不能再登记报价"}}, 422).delayed(150);
    });
    QuotationDialog *d = open(inquiry(), quotation(8, 1, QStringLiteral("天山果业"), 3, QStringLiteral("含运费")));
    type(erpChild<QLineEdit>(d, "quotationPrice1"), QStringLiteral("4"));
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    // While it saves nothing closes it.
    QVERIFY(d->isBusy());
    QVERIFY(!d->closeButton()->isEnabled() && !d->cancelButton()->isEnabled());
    // This is the call that Escape makes on a dialog, so it must be held off as well as the two
    // disabled buttons.
    d->reject();
    QVERIFY(d->isVisible());
    QTRY_VERIFY(!d->isBusy());
    // For a 422 the server's own message is shown.
    QCOMPARE(d->banner()->text(), QStringLiteral("询价单已结束，不能再登记报价"));
    QCOMPARE(erpChild<QLineEdit>(d, "quotationPrice1")->text(), QStringLiteral("4"));
    QCOMPARE(erpChild<QPlainTextEdit>(d, "quotationNotes")->toPlainText(), QStringLiteral("含运费"));
    QCOMPARE(m_server->count("/inquiries/12"), 0); // a refusal reads nothing again

    // An empty object is enough for a success: the dialog needs no message in the answer.
    m_server->onJson("POST", "/inquiries/12/quotation", QJsonObject{});
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    // The old message goes as soon as the new save starts, before its answer is in.
    QVERIFY(!d->banner()->isShowing());
    QTRY_COMPARE(d->result(), int(QDialog::Accepted));
    // One refused and one accepted, so the second click really sent the quotation again.
    QCOMPARE(m_server->count("/inquiries/12/quotation"), 2);
    delete d;
}

void TestQuotationDialog::unloadedSuppliersAreSaid()
{
    // The controller from init() has its suppliers already, so a second one is made that meets
    // this refusal on its first load.
    m_server->onJson("GET", "/inquiries/options", QJsonObject{{"message", "服务繁忙"}}, 429);
    auto *failed = new InquiryOptionsController(*m_api, m_window.get());
    ERP_AWAIT(failed->load());
    auto *d = new QuotationDialog(*m_controller, inquiry(), *failed, std::nullopt, m_window.get());
    d->open();
    // The field is found by going two parents up from its combo box. If that nesting changes, the
    // cast gives null and the next check stops the test.
    auto *field = qobject_cast<ErpField *>(erpChild<QComboBox>(d, "quotationSupplier")->parentWidget()->parentWidget());
    QVERIFY(field);
    // For a 429 the client puts its own wording in place of the server's 服务繁忙, unlike the 422 of a
    // refused save.
    QCOMPARE(field->error(), std::optional<QString>(QStringLiteral("供应商列表没有加载：操作过于频繁，请稍后再试")));
    QVERIFY(!d->submitButton()->isEnabled());

    // Loaded later, the suppliers show without reopening.
    m_server->onJson("GET", "/inquiries/options",
                     QJsonObject{{"suppliers", QJsonArray{QJsonObject{{"id", 5}, {"name", "北园春古丽商行"}}}},
                                 {"products", QJsonArray{QJsonObject{{"id", 1}}}}});
    ERP_AWAIT(failed->load());
    // A count of 1 also shows that the list holds suppliers alone, with no placeholder entry in
    // front.
    QCOMPARE(erpChild<QComboBox>(d, "quotationSupplier")->count(), 1);
    QCOMPARE(field->error(), std::nullopt);
    delete d;
}

// Widgets need a full QApplication, which this main function creates.
QTEST_MAIN(TestQuotationDialog)
#include "tst_quotation_dialog.moc"
