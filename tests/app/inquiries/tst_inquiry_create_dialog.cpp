/*
 * Operates the create dialog through its real widgets, by clicks, keys and the clipboard, and
 * checks the posted body, the banner and the dialog's result against a fake server. A test may
 * change the prepared answers, then calls open() and waits for the options before it picks
 * products. Saving posts the inquiry, refreshes the list and only then accepts the dialog. A
 * refusal keeps the dialog open for another try, while a timeout refreshes the list and locks the
 * save button. The window is the parent of dialog and list, and it has to go before the client
 * they use.
 */
#include "app/screens/inquiries/inquiry_create_dialog.h"
#include "app/screens/inquiries/inquiry_date_box.h"
#include "app/state/inquiries/inquiry_controllers.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_test_await.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_chip.h"
#include "erp_ui/components/erp_date_picker.h"
#include "erp_ui/tokens/erp_theme.h"
#include "fake_paged_resource.h"
#include "fake_server.h"
#include "widget_finders.h"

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

class TestInquiryCreateDialog : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the first test, so that the dialogs are built under the light theme.
    void initTestCase() { ErpTheme::apply(*qApp, ErpTheme::light()); }
    void init();
    void cleanup();
    void opensEmpty();
    void validLines_data();
    void validLines();
    void linesAddAndRemove();
    void requestBody();
    void unreadableQuantityOfAChosenProductIsSaid();
    void noSuppliersOnFile();
    void failedOptionsAreSaidWithRetry();
    void failedSaveKeepsEverything();
    void savingCannotBeDismissed();
    void unknownOutcomeRefreshesTheList();

private:
    InquiryCreateDialog *open();
    // Looks a widget up by object name below the current dialog, so open() must have been called
    // before. Lines carry their number in the name, such as inquiryCreateQuantity0.
    template <typename T> T *part(const QString &name) const { return erpChild<T>(m_dialog, name); }
    QString count() const { return part<QLabel>("inquiryCreateCount")->text(); }
    void chooseProduct(int line, int index);
    void fill(const QString &title, const QString &quantity);

    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<ErpApiClient> m_api;
    std::unique_ptr<QWidget> m_window;
    // Neither pointer owns anything: both objects are children of m_window and are deleted along
    // with it.
    InquiryListController *m_list = nullptr;
    InquiryCreateDialog *m_dialog = nullptr;
    FakePagedResource m_inquiries;
    // The options handler reads this at each request, so a test can change it after init, as long
    // as it does so before open() or a retry.
    QJsonObject m_options;
};

void TestInquiryCreateDialog::init()
{
    m_server = std::make_unique<FakeServer>();
    m_api = m_server->makeClient(2000, 20);
    m_options = QJsonObject{{"suppliers", QJsonArray{QJsonObject{{"id", 1}, {"name", "天山果业合作社"}},
                                                     QJsonObject{{"id", 2}, {"name", "喀什丝路干果批发"}},
                                                     QJsonObject{{"id", 3}, {"name", "伊犁河谷乳业"}}}},
                            {"products", QJsonArray{QJsonObject{{"id", 17}, {"name", "天润浓缩酸奶"}, {"spec", "180g"}},
                                                    QJsonObject{{"id", 19}, {"name", "卡瓦斯"}, {"spec", "1.5L"}}}},
                            {"warehouses", QJsonArray{}}};
    m_server->on("GET", "/inquiries/options", [this](const FakeRequest &) { return FakeResponse::json(m_options); });
    m_server->onJson("POST", "/inquiries", QJsonObject{{"data", QJsonObject{{"id", 7}}}}, 201);
    // Set back to a new resource for each test. It answers the list reads, while posts go to the
    // handler registered for them.
    m_inquiries = FakePagedResource();
    m_inquiries.install(*m_server, "/inquiries");
    m_window = std::make_unique<QWidget>();
    m_window->resize(1280, 900);
    m_window->show();
    // Not loaded here, so the first GET in the log is one that the dialog caused. The tests depend
    // on this when they expect exactly 0 or 1.
    m_list = new InquiryListController(*m_api, m_window.get());
}

void TestInquiryCreateDialog::cleanup()
{
    // Deletes the dialog and the list while the client they refer to still exists. The dialog
    // pointer is dangling from then on and is cleared for that reason.
    m_window.reset();
    m_dialog = nullptr;
    // Lets events that are still queued run before the client and the server go away.
    QTest::qWait(20);
    m_api.reset();
    m_server.reset();
}

// Shows the dialog without blocking, so the test goes on at once while the options are still
// loading. Answers meant for that load have to be registered earlier.
InquiryCreateDialog *TestInquiryCreateDialog::open()
{
    m_dialog = new InquiryCreateDialog(*m_api, *m_list, m_window.get());
    m_dialog->open();
    return m_dialog;
}

// The index is the row in the combo box, not the product id: with the options from init, 0 is
// product 17 and 1 is product 19. The options must have loaded, or there is nothing to select.
void TestInquiryCreateDialog::chooseProduct(int line, int index)
{
    part<QComboBox>(QStringLiteral("inquiryCreateProduct%1").arg(line))->setCurrentIndex(index);
}

void TestInquiryCreateDialog::fill(const QString &title, const QString &quantity)
{
    part<QLineEdit>("inquiryCreateTitle")->setText(title);
    auto *q = part<QLineEdit>("inquiryCreateQuantity0");
    // Removes the preset 1 first, as the pasted text would otherwise be added to it.
    q->selectAll();
    q->del();
    // Pasted, as keyClicks types only ASCII.
    QGuiApplication::clipboard()->setText(quantity);
    // For an empty quantity nothing is pasted and the field stays blank, which is the case that
    // test wants.
    if (!quantity.isEmpty())
        QTest::keyClick(q, Qt::Key_V, Qt::ControlModifier);
}

void TestInquiryCreateDialog::opensEmpty()
{
    open();
    QTRY_VERIFY(m_dialog->options()->loaded());
    QCOMPARE(m_dialog->titleLabel()->text(), QStringLiteral("新建询价单"));
    QCOMPARE(m_dialog->lineCount(), 1);
    QCOMPARE(part<QLineEdit>("inquiryCreateQuantity0")->text(), QStringLiteral("1"));
    // No product is chosen in advance. With the first one preselected, the preset quantity 1 would
    // already make a valid line.
    QCOMPARE(part<QComboBox>("inquiryCreateProduct0")->currentIndex(), -1);
    QCOMPARE(part<QComboBox>("inquiryCreateProduct0")->itemText(1), QStringLiteral("卡瓦斯（1.5L）"));
    QCOMPARE(count(), QStringLiteral("0 种商品 · 0 家供应商"));
    QVERIFY(!m_dialog->submitButton()->isEnabled());
    // The single line cannot be removed, so the form keeps at least one.
    QVERIFY(!part<QPushButton>("inquiryCreateRemove0")->isEnabled());
    QCOMPARE(part<InquiryDateBox>("inquiryCreateDate")->shownText(), QStringLiteral("不指定"));
    // Focus arrives through the event loop after the dialog is shown, hence the repeated check.
    QTRY_VERIFY(part<QLineEdit>("inquiryCreateTitle")->hasFocus());
    QCOMPARE(m_dialog->findChildren<ErpChip *>().size(), 3);
    // isVisibleTo asks whether the label would show within the dialog, so it tells a hidden label
    // apart without depending on the state of the window.
    QVERIFY(!part<QLabel>("inquiryCreateNoSuppliers")->isVisibleTo(m_dialog));
}

void TestInquiryCreateDialog::validLines_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<int>("valid");
    QTest::newRow("one of 1") << "冬季乳品"
                              << "1" << 1;
    QTest::newRow("title of blanks") << "   "
                                     << "1" << 1;
    QTest::newRow("zero") << "冬季乳品"
                          << "0" << 0;
    QTest::newRow("below a hundredth") << "冬季乳品"
                                       << "0.001" << 0;
    QTest::newRow("a hundredth") << "冬季乳品"
                                 << "0.01" << 1;
    QTest::newRow("empty") << "冬季乳品"
                           << "" << 0;
    QTest::newRow("two points") << "冬季乳品"
                                << "1.2.3" << 0;
    // The letter is kept out on entry and the 2 remains, so the line counts as valid.
    QTest::newRow("letters do not go in") << "冬季乳品"
                                          << "2箱" << 1;
}

void TestInquiryCreateDialog::validLines()
{
    QFETCH(QString, title);
    QFETCH(QString, quantity);
    QFETCH(int, valid);
    open();
    QTRY_VERIFY(m_dialog->options()->loaded());
    // A product is chosen in each row, which leaves the quantity as the one thing that decides
    // whether the line is valid.
    chooseProduct(0, 0);
    fill(title, quantity);
    QCOMPARE(m_dialog->validLines().size(), valid);
    QCOMPARE(count(), QStringLiteral("%1 种商品 · 0 家供应商").arg(valid));
    // Saving needs both a valid line and a title that is more than blanks. The supplier count is 0
    // here and does not matter.
    QCOMPARE(m_dialog->submitButton()->isEnabled(), valid == 1 && !title.trimmed().isEmpty());
}

// Lines keep the number they were created with. After 1 and 0 are removed, the remaining line is
// still called 2, and its button is the one that gets disabled.
void TestInquiryCreateDialog::linesAddAndRemove()
{
    open();
    QTRY_VERIFY(m_dialog->options()->loaded());
    QTest::mouseClick(part<QPushButton>("inquiryCreateAddLine"), Qt::LeftButton);
    QTest::mouseClick(part<QPushButton>("inquiryCreateAddLine"), Qt::LeftButton);
    QCOMPARE(m_dialog->lineCount(), 3);
    QCOMPARE(part<QLineEdit>("inquiryCreateQuantity2")->text(), QStringLiteral("1"));
    QVERIFY(part<QPushButton>("inquiryCreateRemove0")->isEnabled());
    QTest::mouseClick(part<QPushButton>("inquiryCreateRemove1"), Qt::LeftButton);
    QTest::mouseClick(part<QPushButton>("inquiryCreateRemove0"), Qt::LeftButton);
    QCOMPARE(m_dialog->lineCount(), 1);
    // lineCount drops at once, but the widget itself may be deleted later by the event loop, so
    // this is polled.
    QTRY_VERIFY(!m_dialog->findChild<QWidget *>("inquiryCreateLine0"));
    QVERIFY(!part<QPushButton>("inquiryCreateRemove2")->isEnabled());
}

void TestInquiryCreateDialog::requestBody()
{
    open();
    QTRY_VERIFY(m_dialog->options()->loaded());
    fill(QStringLiteral("  冬季乳品备货 "), QStringLiteral("240"));
    chooseProduct(0, 0);
    // A second line without a product does not block saving and is not sent; a repeated product is.
    QTest::mouseClick(part<QPushButton>("inquiryCreateAddLine"), Qt::LeftButton);
    QTest::mouseClick(part<QPushButton>("inquiryCreateAddLine"), Qt::LeftButton);
    chooseProduct(2, 0);
    // Suppliers in the order chosen; a second tap takes one out again.
    for (qint64 id : {1, 3, 2, 1})
        QTest::mouseClick(part<ErpChip>(QStringLiteral("inquiryCreateSupplier%1").arg(id)), Qt::LeftButton);
    QCOMPARE(m_dialog->chosenSuppliers(), (QList<qint64>{3, 2}));
    // Counts valid lines, not different products: product 17 twice gives 2.
    QCOMPARE(count(), QStringLiteral("2 种商品 · 2 家供应商"));
    QVERIFY(part<ErpChip>("inquiryCreateSupplier3")->isChecked());
    QVERIFY(!part<ErpChip>("inquiryCreateSupplier1")->isChecked());
    part<QPlainTextEdit>("inquiryCreateNotes")->setPlainText(QStringLiteral(" 冷链配送 "));

    // The day from the picker, zero-padded.
    QTest::mouseClick(part<InquiryDateBox>("inquiryCreateDate"), Qt::LeftButton);
    ErpDatePickerDialog *picker = nullptr;
    // The picker opens through the event loop, so it is looked for until it is there.
    QTRY_VERIFY((picker = erpShownDialog<ErpDatePickerDialog>()) != nullptr);
    const QDate today = QDate::currentDate();
    QCOMPARE(picker->firstDate(), today);
    QCOMPARE(picker->lastDate(), today.addDays(365));
    // Without a chosen day the picker starts a week ahead. The test takes day 9, so that a dialog
    // ignoring the choice and sending the preset would be noticed.
    QCOMPARE(picker->currentDay(), today.addDays(7));
    const QDate day = today.addDays(9);
    QVERIFY(picker->chooseDay(day));
    picker->accept();
    QTRY_COMPARE(part<InquiryDateBox>("inquiryCreateDate")->shownText(), day.toString(QStringLiteral("yyyy-MM-dd")));

    QTest::mouseClick(m_dialog->submitButton(), Qt::LeftButton);
    QTRY_COMPARE(m_dialog->result(), int(QDialog::Accepted));
    const QJsonObject body = m_server->requestsTo("/inquiries", "POST").first().json();
    // Title and notes lose their outer blanks, the suppliers keep the order of tapping, and the
    // items keep the order of the lines.
    QCOMPARE(body, (QJsonObject{{"title", "冬季乳品备货"},
                                {"expected_date", day.toString(QStringLiteral("yyyy-MM-dd"))},
                                {"notes", "冷链配送"},
                                {"supplier_ids", QJsonArray{3, 2}},
                                {"items", QJsonArray{QJsonObject{{"product_id", 17}, {"quantity", 240}},
                                                     QJsonObject{{"product_id", 17}, {"quantity", 1}}}}}));
    // The list was read again before the dialog answered.
    QCOMPARE(m_server->count("/inquiries", "GET"), 1);
}

// A line with a product but an unreadable quantity stops the save and is named in the banner. It
// differs from a line without a product, which is left out silently: here the user would lose
// something they had chosen.
void TestInquiryCreateDialog::unreadableQuantityOfAChosenProductIsSaid()
{
    open();
    QTRY_VERIFY(m_dialog->options()->loaded());
    fill(QStringLiteral("饮料"), QStringLiteral("24"));
    chooseProduct(0, 0);
    QTest::mouseClick(part<QPushButton>("inquiryCreateAddLine"), Qt::LeftButton);
    chooseProduct(1, 1);
    auto *second = part<QLineEdit>("inquiryCreateQuantity1");
    second->selectAll();
    QTest::keyClicks(second, QStringLiteral("1.2.3"));
    QCOMPARE(count(), QStringLiteral("1 种商品 · 0 家供应商"));
    QVERIFY(m_dialog->submitButton()->isEnabled());
    QTest::mouseClick(m_dialog->submitButton(), Qt::LeftButton);
    QCOMPARE(m_dialog->banner()->text(), QStringLiteral("数量至少为 0.01，请改正：卡瓦斯（1.5L）"));
    // A post sent in spite of the banner would reach the server within this time.
    QTest::qWait(50);
    QCOMPARE(m_server->count("/inquiries", "POST"), 0);
    QVERIFY(m_dialog->isVisible());
}

void TestInquiryCreateDialog::noSuppliersOnFile()
{
    // Changed before open(), since the dialog asks for the options when it comes up.
    m_options.insert("suppliers", QJsonArray{});
    open();
    QTRY_VERIFY(m_dialog->options()->loaded());
    // An empty list that did load shows the hint and not the error box. Saving stays possible,
    // with no supplier ids in the body.
    QVERIFY(part<QLabel>("inquiryCreateNoSuppliers")->isVisibleTo(m_dialog));
    QVERIFY(!part<QWidget>("inquiryCreateOptionsError")->isVisibleTo(m_dialog));
    fill(QStringLiteral("饮料"), QStringLiteral("24"));
    chooseProduct(0, 1);
    QTest::mouseClick(m_dialog->submitButton(), Qt::LeftButton);
    QTRY_COMPARE(m_dialog->result(), int(QDialog::Accepted));
    QCOMPARE(m_server->requestsTo("/inquiries", "POST").first().json().value("supplier_ids").toArray(), QJsonArray{});
}

void TestInquiryCreateDialog::failedOptionsAreSaidWithRetry()
{
    // Takes the place of the working handler from init until the test puts that one back below.
    m_server->onJson("GET", "/inquiries/options", QJsonObject{{"message", "x"}}, 503);
    open();
    QTRY_VERIFY(m_dialog->options()->error().has_value());
    // Not "no suppliers on file": the list did not come.
    QVERIFY(!part<QLabel>("inquiryCreateNoSuppliers")->isVisibleTo(m_dialog));
    QVERIFY(part<QWidget>("inquiryCreateOptionsError")->isVisibleTo(m_dialog));
    // A fixed beginning followed by the error of the options controller. For a 503 this is the
    // client's own text, and the server's "x" does not appear.
    QCOMPARE(part<QLabel>("inquiryCreateOptionsErrorText")->text(),
             QStringLiteral("供应商和商品没有加载成功：服务暂时不可用，请稍后重试"));
    QCOMPARE(part<QComboBox>("inquiryCreateProduct0")->count(), 0);

    m_server->on("GET", "/inquiries/options", [this](const FakeRequest &) { return FakeResponse::json(m_options); });
    QTest::mouseClick(part<QPushButton>("inquiryCreateOptionsRetry"), Qt::LeftButton);
    QTRY_VERIFY(m_dialog->options()->loaded());
    QVERIFY(!part<QWidget>("inquiryCreateOptionsError")->isVisibleTo(m_dialog));
    QCOMPARE(part<QComboBox>("inquiryCreateProduct0")->count(), 2);
    QCOMPARE(m_dialog->findChildren<ErpChip *>().size(), 3);
}

// A refused save leaves the input, the chosen supplier and the usable button as they were, so the
// user can correct and save again in the same dialog.
void TestInquiryCreateDialog::failedSaveKeepsEverything()
{
    m_server->onJson("POST", "/inquiries", QJsonObject{{"message", "至少需要一个询价商品"}}, 422);
    open();
    QTRY_VERIFY(m_dialog->options()->loaded());
    fill(QStringLiteral("饮料"), QStringLiteral("24"));
    chooseProduct(0, 1);
    QTest::mouseClick(part<ErpChip>("inquiryCreateSupplier2"), Qt::LeftButton);
    QTest::mouseClick(m_dialog->submitButton(), Qt::LeftButton);
    QTRY_COMPARE(m_dialog->banner()->text(), QStringLiteral("至少需要一个询价商品"));
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(m_dialog->submitButton()->text(), QStringLiteral("保存为草稿"));
    QVERIFY(m_dialog->submitButton()->isEnabled());
    QCOMPARE(part<QLineEdit>("inquiryCreateTitle")->text(), QStringLiteral("饮料"));
    QCOMPARE(m_dialog->chosenSuppliers(), QList<qint64>{2});
    // Nothing was created, so there is no reason to read the list again.
    QCOMPARE(m_server->count("/inquiries", "GET"), 0);

    m_server->onJson("POST", "/inquiries", QJsonObject{{"data", QJsonObject{{"id", 7}}}}, 201);
    QTest::mouseClick(m_dialog->submitButton(), Qt::LeftButton);
    QTRY_COMPARE(m_dialog->result(), int(QDialog::Accepted));
    // One refused post and one accepted: the first was not repeated by itself.
    QCOMPARE(m_server->count("/inquiries", "POST"), 2);
}

// Closing during a save would hide its outcome. The answer takes 300 ms, which leaves time to try
// each way out while the dialog is busy.
void TestInquiryCreateDialog::savingCannotBeDismissed()
{
    m_server->on("POST", "/inquiries", [](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"data", QJsonObject{{"id", 7}}}}, 201).delayed(300);
    });
    open();
    QTRY_VERIFY(m_dialog->options()->loaded());
    fill(QStringLiteral("饮料"), QStringLiteral("24"));
    chooseProduct(0, 1);
    QTest::mouseClick(m_dialog->submitButton(), Qt::LeftButton);
    // Busy right after the click, before the event loop runs, so a quick second click finds the
    // dialog locked already.
    QVERIFY(m_dialog->isBusy());
    // The cross, "取消", Esc and the window's close all wait for the answer.
    QVERIFY(!m_dialog->closeButton()->isEnabled());
    QVERIFY(!m_dialog->cancelButton()->isEnabled());
    // Escape and reject() report nothing back, so the visible check below stands for both. close()
    // returns false when the dialog turns it down.
    QTest::keyClick(m_dialog, Qt::Key_Escape);
    m_dialog->reject();
    QVERIFY(!m_dialog->close());
    QVERIFY(m_dialog->isVisible());
    // Once the answer is in, the dialog accepts by itself, and by then the list has been read
    // once.
    QTRY_COMPARE(m_dialog->result(), int(QDialog::Accepted));
    QCOMPARE(m_server->count("/inquiries", "GET"), 1);
}

// After a timeout the inquiry may or may not exist. The dialog therefore stays open with its text,
// refreshes the list for the user to compare, and does not permit a second save that could create
// a duplicate.
void TestInquiryCreateDialog::unknownOutcomeRefreshesTheList()
{
    // The client with the lower first value takes the place of the one from init, and a new list
    // is made on it. Both have to be in place before open(), which passes them to the dialog.
    m_api = m_server->makeClient(300, 20);
    m_list = new InquiryListController(*m_api, m_window.get());
    m_server->on("POST", "/inquiries", [](const FakeRequest &) {
        FakeResponse never;
        never.neverAnswer = true;
        return never;
    });
    open();
    QTRY_VERIFY(m_dialog->options()->loaded());
    fill(QStringLiteral("饮料"), QStringLiteral("24"));
    chooseProduct(0, 1);
    QTest::mouseClick(m_dialog->submitButton(), Qt::LeftButton);
    // Busy ends only after the timeout and the list refresh, so this gets a wider limit than the
    // other waits.
    QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->isBusy(), 3000);
    QCOMPARE(m_dialog->banner()->text(),
             QStringLiteral("请求超时，不确定操作是否成功，已刷新询价单列表，请核对后再操作"));
    QCOMPARE(m_server->count("/inquiries", "POST"), 1);
    QCOMPARE(m_server->count("/inquiries", "GET"), 1);
    QVERIFY(m_dialog->isVisible());
    // The draft may exist: the same create is not offered again.
    QVERIFY(!m_dialog->submitButton()->isEnabled());
    // A click on the disabled button must have no effect. The wait lets a stray post arrive before
    // the count is checked again.
    QTest::mouseClick(m_dialog->submitButton(), Qt::LeftButton);
    QTest::qWait(100);
    QCOMPARE(m_server->count("/inquiries", "POST"), 1);
}

// Widgets, focus and the clipboard need a full application object, so the variant without a GUI
// would not do here.
QTEST_MAIN(TestInquiryCreateDialog)
#include "tst_inquiry_create_dialog.moc"
