/*
 * Drives the order entry page for sales and purchases through its widgets, key strokes and
 * dialogs, against a fake server that logs requests. Each test builds an Entry, which signs in,
 * shows a window and pushes the page; the first load waits for the event loop, so a test can still
 * replace a route before it waits. Input changes the page's draft, a save turns the draft into one
 * POST, and the result of the pushed route lands in the probe. Scan and dialog timings are static
 * settings, set before a test and reset after it. Fixed waits are there to show that something did
 * not happen.
 */
#include "app/screens/orders/order_create_page.h"
#include "app/screens/orders/quarn_wechat_pay_dialog.h"
#include "app/screens/orders/widgets/order_line_table.h"
#include "app/screens/orders/widgets/order_product_finder.h"
#include "app/screens/shared/order_number_field.h"
#include "erp_core/scan/erp_global_scanner.h"
#include "erp_core/scan/erp_scan_timing.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_card.h"
#include "erp_ui/components/erp_chip.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/layout/erp_page.h"
#include "erp_ui/layout/erp_page_route.h"
#include "erp_ui/tokens/erp_theme.h"
#include "route_probe.h"
#include "sample_business.h"
#include "session_fixture.h"
#include "toast_probe.h"
#include "widget_finders.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;

// QTest keeps table cells as QVariant, so addColumn and QFETCH need OrderKind to be a known
// metatype. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(OrderKind)

namespace {
// Cost is half of retail, so 29.9 gives a cost of 14.95 and a test can tell which of the two
// prices a line took.
QJsonObject product(qint64 id, const QString &name, double retail, const QString &barcode = {})
{
    QJsonObject o{{"id", id}, {"name", name}, {"retail_price", retail}, {"cost_price", retail / 2}, {"unit", "袋"}};
    // Without a barcode the key is absent, not an empty string, like a product that has no code.
    if (!barcode.isEmpty())
        o.insert("barcode", barcode);
    return o;
}

// Wraps rows as a list answer that is complete on its first page: current and last page are both 1
// and the total is the row count.
QJsonObject page(const QJsonArray &rows)
{
    return QJsonObject{{"data", rows},
                       {"meta", QJsonObject{{"current_page", 1}, {"last_page", 1}, {"total", rows.size()}}}};
}
} // namespace

// The order entry pushed over a window, against the sample business (signed in as its demo account).
struct Entry {
    // Declared first and so destroyed last: the server, session, API and window outlive the
    // members below.
    SessionFixture f;
    QWidget *root = nullptr;
    QWidget *opener = nullptr;
    // A guarded pointer, because the page is deleted with its route while the Entry lives on. It
    // turns null by itself, which the destructor and cancelAnswersFalse() rely on.
    QPointer<OrderCreatePage> page;
    // Its answer stays empty until the pushed route ends. Then it holds true after a save and
    // false after a cancel, so an empty answer means that the page is still open.
    PushProbe probe;
    // Holding the pointer keeps the sample state alive for as long as the Entry.
    std::shared_ptr<SampleBusiness::State> business;

    // The order matters: routes, sign-in, window, then the push. A failed sign-in or an unexposed
    // window only logs a warning, because a constructor cannot end the test; the checks that
    // follow will then fail. The default width of 1440 puts the panes side by side.
    explicit Entry(OrderKind kind, QSize size = QSize(1440, 900))
    {
        // Comes before the sign-in, since the login request is answered by the routes installed
        // here.
        business = SampleBusiness::install(f.server);
        const bool in = ERP_AWAIT(f.session->login(SampleBusiness::account, QString(), SampleBusiness::password));
        if (!in)
            qWarning("sample sign-in failed");
        f.window = std::make_unique<QWidget>();
        f.window->resize(size);
        auto *column = new QVBoxLayout(f.window.get());
        column->setContentsMargins(0, 0, 0, 0);
        root = new QWidget;
        root->setProperty("erpRouteRoot", true);
        column->addWidget(root);
        auto *inner = new QVBoxLayout(root);
        opener = new QWidget;
        opener->setFocusPolicy(Qt::StrongFocus);
        inner->addWidget(opener);
        // The window owns the host. It sits on the window and not on the page, so a toast can
        // still be read after a save has closed the page.
        new ErpToastHost(f.window.get());
        f.window->show();
        // scan() sends keys to the native window handle, which exists only once the window has
        // been shown.
        if (!QTest::qWaitForWindowExposed(f.window.get()))
            qWarning("window not exposed");
        // hasFocus() is true only inside the active window, so without this the focus checks would
        // depend on the desktop.
        QApplication::setActiveWindow(f.window.get());
        page = new OrderCreatePage(*f.api, *f.session, kind);
        // Pushes from the opener and leaves the outcome in the probe. No load has been answered
        // yet when the constructor returns.
        runPush(opener, page, &probe);
    }
    ~Entry()
    {
        // Routes go first, so that the handlers a test installed are gone before its local
        // variables and the page are.
        f.server.clearRoutes();
        // After a successful save or a cancel the page has already gone and the pointer is null,
        // so there is nothing to pop.
        if (page)
            ErpPageRoute::pop(page, QVariant());
        // Runs the event loop once more, so deferred deletions happen while the window and the
        // server still exist.
        QTest::qWait(20);
    }

    // Looks a widget up by object name. Callers use the result without a null check, so the name
    // and the type must match a widget of a page that is still open.
    template <typename T> T *part(const char *name) const { return erpChild<T>(page.data(), name); }
    OrderProductFinder *finder() const { return page->finder(); }
    OrderDraftController *draft() const { return page->draft(); }
    QList<OrderLineRow *> rows() const { return page->lineTable()->rows(); }
    // A filled warehouse box stands for a finished first load. It can never turn true when the
    // warehouse list fails; failedOptionListIsSaidAndStopsTheSave() therefore waits for the
    // partner box.
    bool loaded() const { return part<QComboBox>("orderWarehouse")->count() > 0; }
    // Folds "no error" into an empty string for easy comparison. A test that must tell the two
    // apart reads page->error() directly.
    QString error() const { return page->error().value_or(QString()); }
    // Keys typed into the window, as a keyboard-wedge scanner sends them.
    void scan(const QString &code) const
    {
        // Keys go to the window and not to a widget, so Qt hands them to whatever has the focus,
        // as it would with real hardware. A character outside Latin-1 would become 0, so codes
        // must be plain digits or letters.
        for (const QChar c : code)
            QTest::keyClick(f.window->windowHandle(), c.toLatin1());
        // Enter closes the code, which is what separates a finished scan from loose keys.
        QTest::keyClick(f.window->windowHandle(), Qt::Key_Return);
    }
    // At least one POST to the path must have been logged, because last() must not be called on an
    // empty list.
    QJsonObject lastBody(const QString &path) const { return f.server.requestsTo(path, "POST").last().json(); }
};

// QTest runs the private slots in order, and init() and cleanup() surround each data row. Tests
// share no page or server; only the theme and the static timings reach beyond a single test.
class TestOrderCreatePage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensAndPicksTheFirstOptions_data();
    void opensAndPicksTheFirstOptions();
    void failedOptionListIsSaidAndStopsTheSave();
    void packScansByBothRoads_data();
    void packScansByBothRoads();
    void scanIntoAnotherFieldTypesThere();
    void typedBarcodeWithEnterIsAddedOnce();
    void searchHitsMarksAndNotices();
    void unknownCodeFallsBackToASearch();
    void olderSearchAnswerIsDropped();
    void typingNeverDeletesLinesOrManglesNumbers();
    void amountsPane_data();
    void amountsPane();
    void saveSendsTheOrderOnce_data();
    void saveSendsTheOrderOnce();
    void saveFailures_data();
    void saveFailures();
    void uncertainSaveAsksBeforeSendingAgain();
    void wechatCollectionStaysOnTheOrder();
    void wechatChecksBeforeCollecting();
    void unsettledChargeIsCheckedByTheNextDialog();
    void panesFollowTheWindowWidth_data();
    void panesFollowTheWindowWidth();
    void cancelAnswersFalse();
};

// Runs once for the whole class. amountsPane() compares label colours with the theme's own, so a
// theme has to be in force before any page is built.
void TestOrderCreatePage::initTestCase()
{
    ErpTheme::apply(*qApp, ErpTheme::light());
}

void TestOrderCreatePage::init()
{
    // A gap no loaded machine stretches a burst beyond.
    ErpScanTiming::set(ErpScanTiming{250ms, 1000ms, 800ms});
    // The setting is static and would outlive the test, so cleanup() has to put the default back.
    QuarnWechatPayDialog::setTiming({20ms});
}

// QTest calls this after a failed row too, so the 1 ms gap set by
// typedBarcodeWithEnterIsAddedOnce() cannot leak into the next test.
void TestOrderCreatePage::cleanup()
{
    ErpScanTiming::set(ErpScanTiming{});
    QuarnWechatPayDialog::setTiming({});
}

// One row for each order kind. The partner is a customer for a sale and a supplier for a purchase,
// so the path of the option list changes along with the titles.
void TestOrderCreatePage::opensAndPicksTheFirstOptions_data()
{
    QTest::addColumn<OrderKind>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("partnerPath");
    QTest::addColumn<QString>("partner");
    QTest::newRow("sale") << OrderKind::sale << "新建销售单"
                          << "销售管理"
                          << "/customers"
                          << "散客";
    QTest::newRow("purchase") << OrderKind::purchase << "新建采购单"
                              << "采购管理"
                              << "/suppliers"
                              << "若羌红枣合作社";
}

// Checks the untouched page: headings, empty table, first options chosen and stored in the draft,
// and a scanner that listens from the start.
void TestOrderCreatePage::opensAndPicksTheFirstOptions()
{
    QFETCH(OrderKind, kind);
    QFETCH(QString, title);
    QFETCH(QString, subtitle);
    QFETCH(QString, partnerPath);
    QFETCH(QString, partner);
    Entry e(kind);
    auto *frame = e.page->findChild<ErpPage *>();
    QCOMPARE(frame->title(), title);
    QCOMPARE(frame->subtitle(), subtitle);
    QCOMPARE(frame->breadcrumbs(), (QStringList{"首页", subtitle, title}));
    // Checked before any wait: the empty state must not depend on the option lists having arrived.
    QVERIFY(e.page->lineTable()->showsEmptyState());
    QTRY_VERIFY(e.loaded());
    QCOMPARE(e.part<QComboBox>("orderWarehouse")->currentText(), QStringLiteral("米东总仓"));
    QCOMPARE(e.part<QComboBox>("orderPartner")->currentText(), partner);
    // The box shows a name but the draft keeps the id, so both are checked. The order is sent with
    // the id.
    QCOMPARE(e.draft()->warehouseId, std::optional<qint64>(1));
    // The whole query map is compared, so an extra parameter would fail as well as a missing one.
    for (const QString &path : {QStringLiteral("/warehouses"), partnerPath})
        QCOMPARE(e.f.server.requestsTo(path).first().query, (QMap<QString, QString>{{"per_page", "200"}}));
    // The search field does not take the focus, so that a scanner reaches the page-wide listener.
    QVERIFY(!e.finder()->searchField()->hasFocus());
    QVERIFY(e.page->scanner()->isListening());
    // Choosing another warehouse is what the order is saved with.
    auto *warehouse = e.part<QComboBox>("orderWarehouse");
    warehouse->setCurrentIndex(1);
    // Qt emits activated() only for a choice by the user, not for setCurrentIndex(), so the test
    // emits it by hand to reach the page's handler.
    Q_EMIT warehouse->activated(1);
    QCOMPARE(e.draft()->warehouseId, std::optional<qint64>(2));
}

// One failed list must not hold up the other: partners still load, the warehouse box stays empty
// with index -1, and a save is refused on the page without a request.
void TestOrderCreatePage::failedOptionListIsSaidAndStopsTheSave()
{
    Entry e(OrderKind::sale);
    // Before the page's first load, which runs once control is back in the event loop.
    e.f.server.onJson("GET", "/warehouses", QJsonObject{{"message", "boom"}}, 500);
    // loaded() cannot be used here, because the warehouse box stays empty for good.
    QTRY_VERIFY(e.part<QComboBox>("orderPartner")->count() > 0);
    QCOMPARE(e.part<QComboBox>("orderWarehouse")->count(), 0);
    QCOMPARE(e.part<QComboBox>("orderWarehouse")->currentIndex(), -1);
    // The text joins the name of the list with a general message for a 500 answer; the server's
    // own "boom" is not shown.
    QCOMPARE(e.error(), QStringLiteral("仓库加载失败：服务暂时不可用，请稍后重试"));
    // With a line in the order, an empty order cannot be what stops the save.
    e.draft()->addProduct(product(1, "若羌灰枣", 29.9), false);
    e.part<QPushButton>("orderSave")->click();
    QCOMPARE(e.error(), QStringLiteral("请选择仓库"));
    // Gives a request sent by mistake the time to reach the server's log before the count is read.
    QTest::qWait(50);
    QCOMPARE(e.f.server.count("/sales", "POST"), 0);
    // The bar closes with its button.
    QTest::mouseClick(e.part<QToolButton>("closeBannerButton"), Qt::LeftButton);
    QCOMPARE(e.page->error(), std::nullopt);
}

// The case holds 12 bottles: 12 × 8.00 = 96.00 at retail for a sale, 12 × 4.80 = 57.60 at cost for
// a purchase.
void TestOrderCreatePage::packScansByBothRoads_data()
{
    QTest::addColumn<OrderKind>("kind");
    QTest::addColumn<double>("boxPrice");
    QTest::addColumn<double>("piecePrice");
    QTest::newRow("sale: 12 × the retail price") << OrderKind::sale << 96.0 << 8.0;
    QTest::newRow("purchase: 12 × the cost") << OrderKind::purchase << 57.6 << 4.8;
}

// The same case code is scanned twice, first with the focus on a button and then with it in the
// search field. Both ways must end in one lookup each and in the same line, while the bottle's
// code opens a second line.
void TestOrderCreatePage::packScansByBothRoads()
{
    QFETCH(OrderKind, kind);
    QFETCH(double, boxPrice);
    QFETCH(double, piecePrice);
    Entry e(kind);
    QTRY_VERIFY(e.loaded());
    // No field has the focus: the page-wide scanner takes the code.
    e.opener->window()->activateWindow();
    // A button takes no text, so the keys cannot end up in a field.
    e.part<QPushButton>("orderCancel")->setFocus();
    // This is the code of the bottle, scanned further down, with a 2 in front. The lookup has to
    // tell the two apart by the whole code.
    e.scan(QStringLiteral("26971234500219"));
    QTRY_COMPARE(e.rows().size(), 1);
    // It reached the scan path, not a field.
    QCOMPARE(e.finder()->searchField()->text(), QString());
    QCOMPARE(e.part<QPlainTextEdit>("orderNotes")->toPlainText(), QString());
    OrderLine box = e.rows().first()->line();
    QCOMPARE(box.unit, QStringLiteral("箱"));
    // QCOMPARE compares doubles with a small tolerance, so 12 × 4.8 need not equal 57.6 to the
    // last bit.
    QCOMPARE(box.unitPrice, boxPrice);
    QCOMPARE(e.rows().first()->priceField()->text(), QString::number(boxPrice, 'f', 2));
    // The search field has the focus after an addition; the next scan types into it and its buffer sees the burst.
    QTRY_VERIFY(e.finder()->searchField()->hasFocus());
    e.scan(QStringLiteral("26971234500219"));
    // A repeated code raises the quantity of its line from 1 to 2; no second line appears.
    QTRY_COMPARE(e.rows().first()->line().quantity, 2.0);
    QCOMPARE(e.rows().first()->quantityField()->text(), QStringLiteral("2"));
    // The burst was typed into the field, so the scan path has to take the text out again, or the
    // next code would be appended to it.
    QCOMPARE(e.finder()->searchField()->text(), QString());
    // The bottle's own code is a line of its own, in bottles.
    e.scan(QStringLiteral("6971234500219"));
    QTRY_COMPARE(e.rows().size(), 2);
    QCOMPARE(e.rows().at(1)->line().unit, QStringLiteral("瓶"));
    QCOMPARE(e.rows().at(1)->line().unitPrice, piecePrice);
    // The bottle must not be merged into the case line, although both belong to one product
    // family: the unit is part of what makes a line.
    QCOMPARE(e.rows().first()->line().quantity, 2.0);
    QCOMPARE(e.part<ErpCard>("orderLinesCard")->subtitle(), QStringLiteral("共 2 行"));
    // Three lookups, no search: a scan's Enter leaves nothing scheduled.
    QTest::qWait(450);
    // One lookup for each of the three scans. The wait above is longer than the 300 ms search
    // delay, so a search left scheduled would show in the next count.
    QCOMPARE(e.f.server.count("/products/by-code"), 3);
    QCOMPARE(e.f.server.count("/products", "GET"), 0);
    // For a sale 2 × 96 + 8 = 200, for a purchase 2 × 57.6 + 4.8 = 120.
    QCOMPARE(e.draft()->subtotal(), 2 * boxPrice + piecePrice);
}

// The page-wide listener must leave a burst alone when a text field other than the search has the
// focus; otherwise a code meant for the notes would also add a line.
void TestOrderCreatePage::scanIntoAnotherFieldTypesThere()
{
    Entry e(OrderKind::sale);
    QTRY_VERIFY(e.loaded());
    auto *notes = e.part<QPlainTextEdit>("orderNotes");
    notes->setFocus();
    QTRY_VERIFY(notes->hasFocus());
    e.scan(QStringLiteral("6971234500011"));
    QTest::qWait(100);
    // Only the start is compared, because Enter adds a line break in a multi-line field.
    QVERIFY(notes->toPlainText().startsWith(QStringLiteral("6971234500011")));
    QCOMPARE(e.f.server.count("/products/by-code"), 0);
    QVERIFY(e.rows().isEmpty());
}

// Covers the third way in, a code typed by hand. It goes through the product search instead of the
// code lookup, and must add the product once even though both Enter and the typing delay could
// start a search.
void TestOrderCreatePage::typedBarcodeWithEnterIsAddedOnce()
{
    // A person types: every key comes after the longest gap of a burst.
    ErpScanTiming::set(ErpScanTiming{1ms, 1000ms, 800ms});
    Entry e(OrderKind::sale);
    QTRY_VERIFY(e.loaded());
    QLineEdit *search = e.finder()->searchField();
    search->setFocus();
    // The 3 ms between keys exceed the 1 ms gap set above, so the keys do not count as a scan.
    QTest::keyClicks(search, QStringLiteral("6971234500011"), Qt::NoModifier, 3);
    QVERIFY(e.finder()->searchScheduled());
    QTest::keyClick(search, Qt::Key_Return);
    // Enter searches at once and must drop the scheduled search, or the same text would be
    // searched a second time.
    QVERIFY(!e.finder()->searchScheduled());
    // The one hit has exactly that barcode: added at once, the field cleared, no list.
    QTRY_COMPARE(e.rows().size(), 1);
    QCOMPARE(e.rows().first()->line().name, QStringLiteral("若羌灰枣"));
    QCOMPARE(search->text(), QString());
    QVERIFY(!e.finder()->showsHits());
    // Outlasts the 300 ms delay. A leftover search would make the request count 2 and could raise
    // the quantity to 2.
    QTest::qWait(450);
    QCOMPARE(e.rows().first()->line().quantity, 1.0);
    QCOMPARE(e.f.server.count("/products", "GET"), 1);
    QCOMPARE(e.f.server.requestsTo("/products").first().query,
             (QMap<QString, QString>{{"search", "6971234500011"}, {"per_page", "30"}, {"warehouse_id", "1"}}));

    // Typing and pausing searches once, 300 ms after the last key; clearing the field cancels it.
    e.f.server.clearLog();
    // keyClicks() handles only plain ASCII, so the Chinese character is sent as the text of a key
    // event with an unknown key.
    QTest::sendKeyEvent(QTest::Click, search, Qt::Key_unknown, QStringLiteral("枣"), Qt::NoModifier);
    QTRY_COMPARE_WITH_TIMEOUT(e.f.server.count("/products", "GET"), 1, 2000);
    QTRY_VERIFY(e.finder()->showsHits());
    // Schedules another search, which the Backspace below cancels well within 300 ms. The count at
    // the end therefore stays at 1.
    QTest::keyClicks(search, QStringLiteral("x"));
    search->selectAll();
    QTest::keyClick(search, Qt::Key_Backspace);
    QVERIFY(!e.finder()->searchScheduled());
    QVERIFY(!e.finder()->showsHits());
    QCOMPARE(e.finder()->notice(), QString());
    QTest::qWait(450);
    QCOMPARE(e.f.server.count("/products", "GET"), 1);
}

// Uses two hand-made products with gaps in their data to check the fallbacks in the hit list, then
// the code mark, a tap on a hit and the notice for an empty result.
void TestOrderCreatePage::searchHitsMarksAndNotices()
{
    Entry e(OrderKind::sale);
    QJsonObject noRetail{{"id", 41},
                         {"name", "散装核桃"},
                         {"wholesale_price", 8},
                         {"barcode", "6970000000417"},
                         {"stock", QJsonArray{QJsonObject{{"quantity", -5}}, QJsonObject{{"quantity", 2}}}}};
    // Price and stock arrive as strings here, and there is neither barcode nor unit. The page has
    // to read "36.00" and "7" as numbers.
    QJsonObject coded{
        {"id", 42}, {"name", "核桃仁"}, {"retail_price", "36.00"}, {"product_code", "HT-042"}, {"instock", "7"}};
    // Answers by the exact search text, so the first query matches only if the page trims the
    // blanks around it. Any other text gets an empty page.
    e.f.server.on("GET", "/products", [noRetail, coded](const FakeRequest &r) {
        const QString q = r.query.value("search");
        if (q == QStringLiteral("核桃"))
            return FakeResponse::json(page(QJsonArray{noRetail, coded}));
        if (q == QLatin1String("69700000004"))
            return FakeResponse::json(page(QJsonArray{noRetail}));
        return FakeResponse::json(page(QJsonArray{}));
    });
    QTRY_VERIFY(e.loaded());
    e.finder()->doSearch(QStringLiteral("  核桃 "));
    QTRY_VERIFY(e.finder()->showsHits());
    OrderHitModel *hits = e.finder()->hits();
    QCOMPARE(hits->rowCount(), 2);
    QCOMPARE(hits->index(0).data(OrderHitModel::PriceRole).toString(), QStringLiteral("¥0.00"));
    // The stock entries add up to -5 + 2 = -3. The list shows 0 for it and marks the product as
    // out of stock.
    QCOMPARE(hits->index(0).data(OrderHitModel::StockRole).toString(), QStringLiteral("库存 0"));
    QVERIFY(hits->index(0).data(OrderHitModel::StockOutRole).toBool());
    // Neither product names a unit, so 件 stands in. The second also lacks a barcode, and its
    // product code is not shown in that place.
    QCOMPARE(hits->index(0).data(OrderHitModel::MetaRole).toString(), QStringLiteral("6970000000417 · 件"));
    QCOMPARE(hits->index(1).data(OrderHitModel::MetaRole).toString(), QStringLiteral("无条码 · 件"));
    QCOMPARE(hits->index(1).data(OrderHitModel::StockRole).toString(), QStringLiteral("库存 7"));
    QVERIFY(!hits->index(0).data(OrderHitModel::CodeHitRole).toBool());
    // lastQuery() holds the trimmed text of the search whose answer is on show, so waiting for it
    // is a way to wait for that answer.
    QCOMPARE(e.finder()->lastQuery(), std::optional<QString>("核桃"));

    // One hit whose barcode only contains the text: listed, with the mark.
    e.finder()->doSearch(QStringLiteral("69700000004"));
    QTRY_COMPARE(e.finder()->lastQuery(), std::optional<QString>("69700000004"));
    // The text is the first 11 digits of the 13-digit barcode. A single hit is added by itself
    // only when the barcode matches in full; a partial match is listed for the user to decide.
    QCOMPARE(hits->rowCount(), 1);
    QVERIFY(hits->index(0).data(OrderHitModel::CodeHitRole).toBool());
    QVERIFY(OrderProductFinder::isCodeHit(coded, QStringLiteral("ht-042").toUpper()));
    // Blank text must not count as a match, although an empty string is contained in any code.
    QVERIFY(!OrderProductFinder::isCodeHit(coded, QStringLiteral("  ")));

    // A tap adds the hit (at its wholesale price, though the list shows ¥0.00), clears and closes everything.
    QListView *list = e.finder()->hitList();
    // Item views receive mouse events on their viewport, and visualRect() is given in viewport
    // coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(hits->index(0)).center());
    QTRY_COMPARE(e.rows().size(), 1);
    QCOMPARE(e.rows().first()->line().unitPrice, 8.0);
    QVERIFY(!e.finder()->showsHits());
    QCOMPARE(e.finder()->notice(), QString());
    // The focus returns to the search field, so the next product can be typed or scanned without a
    // click.
    QTRY_VERIFY(e.finder()->searchField()->hasFocus());

    e.finder()->doSearch(QStringLiteral("zzz"));
    QTRY_COMPARE(e.finder()->notice(), QStringLiteral("未找到「zzz」，可直接按条码再试一次"));
    // Blanks clear without a request.
    const int asked = e.f.server.count("/products", "GET");
    e.finder()->doSearch(QStringLiteral("   "));
    QCOMPARE(e.finder()->notice(), QString());
    // Read without waiting for an answer: clearing happens inside doSearch().
    QCOMPARE(e.f.server.count("/products", "GET"), asked);
}

// Follows a code through the lookup's outcomes: found, not known, and failed. Only a code that is
// not known leads on to a search.
void TestOrderCreatePage::unknownCodeFallsBackToASearch()
{
    Entry e(OrderKind::sale);
    QTRY_VERIFY(e.loaded());
    // Hits shown, then a scan: they close.
    e.finder()->doSearch(QStringLiteral("枣"));
    QTRY_VERIFY(e.finder()->showsHits());
    // Takes the focus off the search field, so the code goes through the page-wide scanner while
    // hits are still on show.
    e.part<QPushButton>("orderCancel")->setFocus();
    e.scan(QStringLiteral("6971234500066"));
    QTRY_COMPARE(e.rows().size(), 1);
    QVERIFY(!e.finder()->showsHits());
    QCOMPARE(e.finder()->notice(), QString());

    // A code the lookup does not know is searched for; nothing found names the code.
    e.finder()->scanAdd(QStringLiteral("6900000000000"));
    QTRY_COMPARE(e.finder()->notice(), QStringLiteral("未找到「6900000000000」，可直接按条码再试一次"));
    // The fallback passes the code on unchanged as the search text.
    QCOMPARE(e.f.server.requestsTo("/products").last().query.value("search"), QStringLiteral("6900000000000"));
    // A failed lookup warns and changes nothing.
    e.f.server.onJson("POST", "/products/by-code", QJsonObject{{"message", "boom"}}, 500);
    e.finder()->scanAdd(QStringLiteral("6971234500011"));
    // A failed lookup says nothing about whether the code exists, so it shows a toast instead of
    // claiming that nothing was found.
    QTRY_COMPARE(ToastProbe::lastText(e.page), QStringLiteral("服务暂时不可用，请稍后重试"));
    QCOMPARE(e.rows().size(), 1);
}

// Two searches overlap and the first is answered last. The list must keep the answer to the latest
// search, whatever the order of arrival.
void TestOrderCreatePage::olderSearchAnswerIsDropped()
{
    Entry e(OrderKind::sale);
    e.f.server.on("GET", "/products", [](const FakeRequest &r) {
        const bool slow = r.query.value("search") == QStringLiteral("慢");
        // Two hits for each text, with different ids and names, so the first row shows which
        // answer is in the list.
        return FakeResponse::json(page(QJsonArray{product(slow ? 1 : 2, slow ? "旧" : "新", 3),
                                                  product(slow ? 3 : 4, slow ? "旧2" : "新2", 3)}))
            .delayed(slow ? 400 : 0);
    });
    QTRY_VERIFY(e.loaded());
    e.finder()->doSearch(QStringLiteral("慢"));
    e.finder()->doSearch(QStringLiteral("快"));
    QTRY_COMPARE(e.finder()->lastQuery(), std::optional<QString>("快"));
    // Already false although the slow request is still under way: the state follows the latest
    // search only.
    QVERIFY(!e.finder()->isSearching());
    // Longer than the 400 ms delay, so the old answer has arrived by now and had its chance to
    // replace the list.
    QTest::qWait(550);
    QCOMPARE(e.finder()->lastQuery(), std::optional<QString>("快"));
    QCOMPARE(e.finder()->hits()->index(0).data().toString(), QStringLiteral("新"));
}

// Typed text and stored value are kept apart: a line's fields change the draft only on Enter or
// when the focus leaves, and are reformatted only then. The test walks through half-typed numbers,
// a merge during typing, unreadable text, the discount limit and removal.
void TestOrderCreatePage::typingNeverDeletesLinesOrManglesNumbers()
{
    Entry e(OrderKind::sale);
    QTRY_VERIFY(e.loaded());
    e.draft()->addProduct(product(1, "若羌灰枣", 29.9), false);
    e.draft()->addProduct(product(2, "孜然粉", 12), false);
    OrderLineRow *row = e.rows().first();
    OrderNumberField *quantity = row->quantityField();
    OrderNumberField *price = row->priceField();

    // "0.5": not removed at its "0", committed on Enter.
    quantity->setFocus();
    quantity->selectAll();
    QTest::keyClick(quantity, Qt::Key_0);
    // A typed 0 is not yet a quantity of 0. Reacting to each key would delete the line before ".5"
    // could follow.
    QCOMPARE(e.rows().size(), 2);
    QCOMPARE(quantity->text(), QStringLiteral("0"));
    QTest::keyClicks(quantity, QStringLiteral(".5"));
    QCOMPARE(quantity->text(), QStringLiteral("0.5"));
    // The draft still has the old quantity while the field shows 0.5.
    QCOMPARE(e.draft()->lines().first().quantity, 1.0);
    QTest::keyClick(quantity, Qt::Key_Return);
    QCOMPARE(e.draft()->lines().first().quantity, 0.5);
    QCOMPARE(quantity->text(), QStringLiteral("0.50"));
    // 0.5 × 29.90 = 14.95. The field shows the fraction with two decimals, while a whole quantity
    // such as 2 has none.
    QCOMPARE(row->subtotalText(), QStringLiteral("¥14.95"));

    // "12.5" is not reformatted after its first digit; it commits when the field loses the focus.
    price->setFocus();
    price->selectAll();
    QTest::keyClicks(price, QStringLiteral("1"));
    QCOMPARE(price->text(), QStringLiteral("1"));
    QTest::keyClicks(price, QStringLiteral("2.5"));
    QCOMPARE(price->text(), QStringLiteral("12.5"));
    // A scan merged into the line meanwhile leaves the typed text alone.
    e.draft()->addProduct(product(1, "若羌灰枣", 29.9), false);
    QCOMPARE(price->text(), QStringLiteral("12.5"));
    e.finder()->searchField()->setFocus();
    // Moving the focus to the search field is what commits the price; no Enter was pressed.
    QCOMPARE(e.draft()->lines().first().unitPrice, 12.5);
    QCOMPARE(price->text(), QStringLiteral("12.50"));
    // The row widget is updated in place and not rebuilt. Otherwise the merge would have destroyed
    // the field being typed in, and the pointers taken above would dangle.
    QCOMPARE(e.rows().first(), row);

    // Letters cannot be typed; a text that does not read commits nothing and shows the value again.
    price->setFocus();
    price->selectAll();
    QTest::keyClicks(price, QStringLiteral("a."));
    // The letter is refused by the field, but a lone point gets through since it may begin a
    // number. That leaves text which does not read as a number for the commit to handle.
    QCOMPARE(price->text(), QStringLiteral("."));
    QTest::keyClick(price, Qt::Key_Return);
    QCOMPARE(e.draft()->lines().first().unitPrice, 12.5);
    QCOMPARE(price->text(), QStringLiteral("12.50"));

    // A discount above the goods is stored as the goods amount.
    auto *discount = e.part<OrderNumberField>("orderDiscount");
    discount->setFocus();
    discount->selectAll();
    QTest::keyClicks(discount, QStringLiteral("999"));
    QTest::keyClick(discount, Qt::Key_Return);
    // 999 is more than the goods cost, so the discount stops at the subtotal and the total cannot
    // fall below zero.
    QCOMPARE(e.draft()->discount(), e.draft()->subtotal());
    QCOMPARE(discount->text(), QString::number(e.draft()->subtotal(), 'f', 2));

    // Committing 0 removes the line; so does its button.
    quantity = e.rows().first()->quantityField();
    // The pointer was fetched again above. The row removed by this commit must not be used after
    // the next wait.
    quantity->setFocus();
    quantity->selectAll();
    QTest::keyClicks(quantity, QStringLiteral("0"));
    QTest::keyClick(quantity, Qt::Key_Return);
    QTRY_COMPARE(e.rows().size(), 1);
    QCOMPARE(e.rows().first()->line().name, QStringLiteral("孜然粉"));
    QTest::mouseClick(e.rows().first()->removeButton(), Qt::LeftButton);
    QTRY_VERIFY(e.page->lineTable()->showsEmptyState());
    // The discount limit also follows removals: with no goods left the subtotal is 0, and the
    // discount falls with it.
    QCOMPARE(e.draft()->discount(), 0.0);
}

// The balance is the amount received less the total: 100 − 87.50 = 12.50 change, 50 − 87.50 leaves
// 37.50 owing. Nothing received hides the row. The chips offer the exact total and the next whole
// amount, 12.30 and 13.00; a whole total needs only one.
void TestOrderCreatePage::amountsPane_data()
{
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("received"); // typed
    QTest::addColumn<QString>("balanceLabel");
    QTest::addColumn<QString>("balance");
    QTest::addColumn<QStringList>("quick");
    QTest::newRow("change") << 87.5 << "100"
                            << "应找零"
                            << "¥12.50" << QStringList{"¥87.50", "¥88.00"};
    QTest::newRow("shortfall") << 87.5 << "50"
                               << "还差"
                               << "¥37.50" << QStringList{"¥87.50", "¥88.00"};
    QTest::newRow("nothing received") << 87.5 << ""
                                      << ""
                                      << "" << QStringList{"¥87.50", "¥88.00"};
    QTest::newRow("12.3 rounds up to 13") << 12.3 << ""
                                          << ""
                                          << "" << QStringList{"¥12.30", "¥13.00"};
    QTest::newRow("a whole total has one chip") << 12.0 << "12"
                                                << "应找零"
                                                << "¥0.00" << QStringList{"¥12.00"};
}

// Sets the total through a single line, types the amount received and checks the labels, the
// colour and the chips that follow from it.
void TestOrderCreatePage::amountsPane()
{
    QFETCH(double, total);
    QFETCH(QString, received);
    QFETCH(QString, balanceLabel);
    QFETCH(QString, balance);
    QFETCH(QStringList, quick);
    Entry e(OrderKind::sale);
    QTRY_VERIFY(e.loaded());
    e.draft()->addProduct(product(1, "若羌灰枣", total), false);
    auto *field = e.part<OrderNumberField>("orderReceived");
    field->setFocus();
    // For the rows with nothing received this types nothing, and the field stays untouched.
    QTest::keyClicks(field, received);
    // Checked without Enter or a change of focus: unlike the fields of a line, this one updates
    // the draft with each key, so the change due is shown while typing.
    QCOMPARE(e.draft()->receivedAmount(), received.isEmpty() ? 0.0 : received.toDouble());
    QCOMPARE(e.part<ErpMoney>("orderTotal")->text(), QStringLiteral("¥") + ErpMoney::formatNumber(total));
    QCOMPARE(e.part<QLabel>("orderSubtotal")->text(), QStringLiteral("¥") + ErpMoney::formatNumber(total));
    // The labels share a parent row, and its visibility decides whether a balance is shown at all.
    auto *balanceRow = e.part<QLabel>("orderBalance")->parentWidget();
    QCOMPARE(balanceRow->isVisibleTo(e.page), !balance.isEmpty());
    if (!balance.isEmpty()) {
        QCOMPARE(e.part<QLabel>("orderBalanceLabel")->text(), balanceLabel);
        QCOMPARE(e.part<QLabel>("orderBalance")->text(), balance);
        const QColor colour = e.part<QLabel>("orderBalance")->palette().color(QPalette::WindowText);
        // Money still owing is shown in the theme's bad colour, change to give back in its success
        // colour.
        QCOMPARE(colour, balanceLabel == QStringLiteral("还差") ? ErpTheme::bad() : ErpTheme::semantic().successColor);
    }
    QStringList chips;
    const QList<ErpChip *> found = e.page->findChildren<ErpChip *>("orderQuickAmount");
    // findChildren() also returns hidden chips, which are not on offer to the user.
    for (ErpChip *chip : found)
        if (chip->isVisibleTo(e.page))
            chips << chip->text();
    QCOMPARE(chips, quick);
    // A chip fills the field with two decimals and the amount with its value.
    ErpChip *last = nullptr;
    for (ErpChip *chip : found)
        if (chip->isVisibleTo(e.page) && chip->text() == quick.last())
            last = chip;
    QTest::mouseClick(last, Qt::LeftButton);
    // mid(1) cuts off the currency sign: "¥88.00" must put "88.00" into the field.
    QCOMPARE(field->text(), quick.last().mid(1));
    QCOMPARE(e.draft()->receivedAmount(), quick.last().mid(1).toDouble());
}

// tail holds the part of the body that depends on the kind. Sale: 2 × 29.90 + 6 × 9.50 = 116.80,
// purchase: 2 × 18.50 + 6 × 5.20 = 68.20. A sale sends the 200 received as it is, since change is
// given; a purchase paid with 500 sends no more than its total.
void TestOrderCreatePage::saveSendsTheOrderOnce_data()
{
    QTest::addColumn<OrderKind>("kind");
    QTest::addColumn<QString>("paid");
    QTest::addColumn<QJsonObject>("tail");
    // 若羌灰枣 × 2 and a case of kvass (6 × 9.50); sale at retail, purchase at cost.
    QTest::newRow("sale") << OrderKind::sale << "200"
                          << QJsonObject{{"customer_id", SampleBusiness::kWalkInCustomer}, {"total_amount", 116.8}, {"notes", "送到后门"},
                                         {"sale_type", "retail"}, {"payment_method", "cash"}, {"received_amount", 200}};
    QTest::newRow("purchase paid above its total")
        << OrderKind::purchase << "500"
        << QJsonObject{{"supplier_id", 1}, {"total_amount", 68.2}, {"notes", "送到后门"}, {"paid_amount", 68.2}};
}

// Builds an order by scans, saves it and tries to disturb the save while it runs. One POST, a true
// answer and an exact body must come out.
void TestOrderCreatePage::saveSendsTheOrderOnce()
{
    QFETCH(OrderKind, kind);
    QFETCH(QString, paid);
    QFETCH(QJsonObject, tail);
    Entry e(kind);
    QTRY_VERIFY(e.loaded());
    // One scan after the other: lookups sent together may come back in any order, and so would the lines.
    e.finder()->scanAdd(QStringLiteral("6971234500011"));
    QTRY_COMPARE(e.draft()->lines().size(), 1);
    e.finder()->scanAdd(QStringLiteral("6971234500011"));
    // The line count would stay at 1 with or without the second scan, so the quantity is what
    // shows that its answer has arrived.
    QTRY_COMPARE(e.draft()->lines().first().quantity, 2.0);
    e.finder()->scanAdd(QStringLiteral("26971234500202"));
    QTRY_COMPARE(e.draft()->lines().size(), 2);
    auto *received = e.part<OrderNumberField>("orderReceived");
    received->setFocus();
    QTest::keyClicks(received, paid);
    // The blanks around the note are there to be trimmed; the expected body has none.
    e.part<QPlainTextEdit>("orderNotes")->setPlainText(QStringLiteral("  送到后门 "));
    // Slow enough to see the saving state.
    const QString path = orderKindPostPath(kind);
    e.f.server.on("POST", path, [](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"data", QJsonObject{{"id", 9}}}}, 201).delayed(200);
    });
    e.part<QPushButton>("orderSaveAction")->click();
    // Read right after the click: the saving state must begin inside the click handler, or a quick
    // second click could send the order twice.
    QVERIFY(e.page->isSaving());
    for (const char *name : {"orderSave", "orderSaveAction"}) {
        QVERIFY(!e.part<QPushButton>(name)->isEnabled());
        QCOMPARE(e.part<QPushButton>(name)->text(), QStringLiteral("保存中…"));
    }
    QVERIFY(!e.part<QPushButton>("orderCancel")->isEnabled());
    QVERIFY(ErpPageRoute::routeOf(e.page)->leaveBlocked());
    // goBack() must refuse during a save, because leaving would lose the answer to a request that
    // is already on its way.
    QVERIFY(!ErpPageRoute::routeOf(e.page)->goBack());
    // The other save button is disabled too, so this click does nothing and the count below stays
    // at 1.
    e.part<QPushButton>("orderSave")->click();
    QTRY_VERIFY(e.probe.answer.has_value());
    QCOMPARE(*e.probe.answer, QVariant(true));
    QCOMPARE(e.f.server.count(path, "POST"), 1);
    // Read from the window, because the page closes with its route after a save.
    QCOMPARE(ToastProbe::lastText(e.f.window.get()),
             kind == OrderKind::sale ? QStringLiteral("销售单已保存") : QStringLiteral("采购单已保存"));

    const QJsonObject body = e.lastBody(path);
    QJsonObject expected = tail;
    expected.insert("warehouse_id", 1);
    const bool sale = kind == OrderKind::sale;
    expected.insert("items", QJsonArray{QJsonObject{{"product_id", 1},
                                                    {"quantity", 2},
                                                    {"unit_price", sale ? 29.9 : 18.5},
                                                    {"subtotal", sale ? 59.8 : 37.0},
                                                    {"unit_name", "袋"}},
                                        QJsonObject{{"product_id", 19},
                                                    {"quantity", 1},
                                                    {"unit_price", sale ? 57.0 : 6 * 5.2},
                                                    {"subtotal", sale ? 57.0 : 31.2},
                                                    {"unit_name", "箱"}}});
    // Equality of JSON objects covers all keys, so a field too many fails like one that is
    // missing. Numbers are compared without QCOMPARE's tolerance for doubles.
    QCOMPARE(body, expected);
}

// Each answer is a clear refusal by the server. A field message wins over the general one, and the
// general one is used when no field has any.
void TestOrderCreatePage::saveFailures_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<QString>("shown");
    // QJsonObject keeps its keys sorted, so the first field is customer_id whatever order the
    // errors were written in.
    QTest::newRow("first message of the first field")
        << 422
        << QJsonObject{{"message", "数据有误"},
                       {"errors", QJsonObject{{"customer_id", QJsonArray{"客户已停用", "x"}},
                                              {"warehouse_id", QJsonArray{"仓库不存在"}}}}}
        << "客户已停用";
    QTest::newRow("a field without messages")
        << 422 << QJsonObject{{"message", "数据有误"}, {"errors", QJsonObject{{"customer_id", QJsonArray{}}}}}
        << "数据有误";
    QTest::newRow("no field errors") << 403 << QJsonObject{{"message", "没有开单权限"}} << "没有开单权限";
}

// After a refusal the server has stored nothing, so the page stays open with its line, can be left
// again, and may send once more without asking.
void TestOrderCreatePage::saveFailures()
{
    QFETCH(int, status);
    QFETCH(QJsonObject, answer);
    QFETCH(QString, shown);
    Entry e(OrderKind::sale);
    QTRY_VERIFY(e.loaded());
    e.draft()->addProduct(product(1, "若羌灰枣", 29.9), false);
    e.f.server.onJson("POST", "/sales", answer, status);
    e.part<QPushButton>("orderSave")->click();
    QTRY_VERIFY(!e.page->isSaving());
    QTRY_COMPARE(e.error(), shown);
    QVERIFY(!e.probe.answer);
    QCOMPARE(e.draft()->lines().size(), 1);
    QVERIFY(!ErpPageRoute::routeOf(e.page)->leaveBlocked());
    // The user may save again, at once.
    e.part<QPushButton>("orderSave")->click();
    QTRY_COMPARE(e.f.server.count("/sales", "POST"), 2);
    // No question here, in contrast to uncertainSaveAsksBeforeSendingAgain(), where the outcome of
    // the first attempt is not known.
    QVERIFY(!erpShownDialog<ErpConfirmDialog>());
}

// A 502 comes from a gateway and does not tell whether the order was stored. The page must
// therefore not treat it as a refusal: a plain retry could create the order twice.
void TestOrderCreatePage::uncertainSaveAsksBeforeSendingAgain()
{
    Entry e(OrderKind::sale);
    QTRY_VERIFY(e.loaded());
    e.draft()->addProduct(product(1, "若羌灰枣", 29.9), false);
    e.f.server.onJson("POST", "/sales", QJsonObject{{"message", "upstream"}}, 502);
    e.part<QPushButton>("orderSave")->click();
    QTRY_VERIFY(e.error().startsWith(QStringLiteral("保存结果未知：")));
    QVERIFY(e.error().contains(QStringLiteral("避免重复开单")));
    QCOMPARE(e.f.server.count("/sales", "POST"), 1);

    // The next save asks first; declining sends nothing.
    e.part<QPushButton>("orderSave")->click();
    ErpConfirmDialog *ask = nullptr;
    // The dialog opens in the event loop, so the assignment sits inside the condition and is
    // repeated until a dialog is found.
    QTRY_VERIFY((ask = erpShownDialog<ErpConfirmDialog>()) != nullptr);
    QCOMPARE(ask->objectName(), QStringLiteral("orderSaveAgain"));
    ask->reject();
    QTRY_VERIFY(!erpShownDialog<ErpConfirmDialog>());
    QTest::qWait(50);
    QCOMPARE(e.f.server.count("/sales", "POST"), 1);

    // Replaces the 502 route, so the confirmed save can succeed.
    e.f.server.onJson("POST", "/sales", QJsonObject{{"data", QJsonObject{{"id", 3}}}}, 201);
    e.part<QPushButton>("orderSave")->click();
    QTRY_VERIFY((ask = erpShownDialog<ErpConfirmDialog>()) != nullptr);
    ask->confirmButton()->click();
    QTRY_VERIFY(e.probe.answer.has_value());
    QCOMPARE(*e.probe.answer, QVariant(true));
    // Two in all: the first uncertain one and the confirmed one. The declined attempt added none.
    QCOMPARE(e.f.server.count("/sales", "POST"), 2);
}

// Once money has been taken, the order must not lose it: amount and pay method are locked, leaving
// is guarded, and the save carries the payment's numbers.
void TestOrderCreatePage::wechatCollectionStaysOnTheOrder()
{
    Entry e(OrderKind::sale);
    QTRY_VERIFY(e.loaded());
    e.finder()->scanAdd(QStringLiteral("6971234500011"));
    QTRY_COMPARE(e.draft()->lines().size(), 1);
    auto *wechat = e.part<ErpChip>("orderPay_wechat");
    QVERIFY(!e.part<QStackedWidget>("orderWechat")->isVisibleTo(e.page));
    QTest::mouseClick(wechat, Qt::LeftButton);
    QCOMPARE(e.draft()->payMethod(), QStringLiteral("wechat"));
    QVERIFY(e.part<QPushButton>("orderCollect")->isVisibleTo(e.page));

    // Nothing received: the dialog collects the total; the sample till takes the code at once.
    e.part<QPushButton>("orderCollect")->click();
    QuarnWechatPayDialog *pay = nullptr;
    QTRY_VERIFY((pay = erpShownDialog<QuarnWechatPayDialog>()) != nullptr);
    QCOMPARE(pay->amount(), 29.9);
    // No Enter follows; the dialog starts the charge by itself once the code is complete.
    QTest::keyClicks(erpChild<QLineEdit>(pay, "wechatPayCode"), QStringLiteral("134567890123456789"));
    QTRY_VERIFY(e.draft()->collectedPayment().has_value());
    // A copy, because the draft goes with the page after the save, and the body is compared with
    // these numbers at the end.
    const OrderCollectedPayment paid = *e.draft()->collectedPayment();
    QVERIFY(paid.outTradeNo.startsWith(QStringLiteral("POSAPP")));
    QVERIFY(paid.transactionId.has_value());
    auto *received = e.part<OrderNumberField>("orderReceived");
    QCOMPARE(received->text(), QStringLiteral("29.90"));
    // An amount changed by hand would no longer match what was collected.
    QVERIFY(received->isReadOnly());
    QCOMPARE(e.part<QLabel>("orderCollected")->text(), QStringLiteral("微信已收款：") + paid.outTradeNo);
    QCOMPARE(e.error(), QString());

    // Another method and "重来" are refused while the payment stands; the reason is said.
    QTest::mouseClick(e.part<ErpChip>("orderPay_cash"), Qt::LeftButton);
    QCOMPARE(e.draft()->payMethod(), QStringLiteral("wechat"));
    // The click must not leave the cash chip checked while the draft still says wechat.
    QVERIFY(e.part<ErpChip>("orderPay_wechat")->isChecked());
    QVERIFY(e.error().contains(QStringLiteral("微信已收款")));
    e.part<QPushButton>("orderRedo")->click();
    // The whole record is compared, so a payment replaced by a new one would fail as well as a
    // cleared one.
    QCOMPARE(e.draft()->collectedPayment(), std::optional(paid));
    // Leaving the way back is blocked; "取消" asks first.
    QVERIFY(ErpPageRoute::routeOf(e.page)->leaveBlocked());
    e.part<QPushButton>("orderCancel")->click();
    ErpConfirmDialog *ask = nullptr;
    QTRY_VERIFY((ask = erpShownDialog<ErpConfirmDialog>()) != nullptr);
    QCOMPARE(ask->objectName(), QStringLiteral("orderLeavePaid"));
    ask->reject();
    QTRY_VERIFY(!erpShownDialog<ErpConfirmDialog>());
    // Declining to leave keeps the page open, so the paid order can still be saved.
    QVERIFY(!e.probe.answer);

    e.part<QPushButton>("orderSave")->click();
    QTRY_VERIFY(e.probe.answer.has_value());
    const QJsonObject body = e.lastBody("/sales");
    QCOMPARE(body.value("payment_method").toString(), QStringLiteral("wechat"));
    QCOMPARE(body.value("received_amount").toDouble(), 29.9);
    QCOMPARE(body.value("out_trade_no").toString(), paid.outTradeNo);
    QCOMPARE(body.value("transaction_id").toString(), *paid.transactionId);
}

// Covers the ways to a WeChat order without a payment: no amount, a cancelled dialog, an amount
// that was never collected, and at last none received.
void TestOrderCreatePage::wechatChecksBeforeCollecting()
{
    Entry e(OrderKind::sale);
    QTRY_VERIFY(e.loaded());
    QTest::mouseClick(e.part<ErpChip>("orderPay_wechat"), Qt::LeftButton);
    // Nothing to collect.
    e.part<QPushButton>("orderCollect")->click();
    QCOMPARE(e.error(), QStringLiteral("收款金额必须大于 0"));
    QVERIFY(!erpShownDialog<QuarnWechatPayDialog>());

    // An amount received is what is collected; a dialog closed without payment is said.
    e.draft()->addProduct(product(1, "若羌灰枣", 29.9), false);
    auto *received = e.part<OrderNumberField>("orderReceived");
    received->setFocus();
    QTest::keyClicks(received, QStringLiteral("20"));
    e.part<QPushButton>("orderCollect")->click();
    QuarnWechatPayDialog *pay = nullptr;
    QTRY_VERIFY((pay = erpShownDialog<QuarnWechatPayDialog>()) != nullptr);
    // The typed 20 goes before the order total of 29.90, which is used only when nothing has been
    // received.
    QCOMPARE(pay->amount(), 20.0);
    erpChild<QPushButton>(pay, "wechatPayCancel")->click();
    QTRY_COMPARE(e.error(), QStringLiteral("微信收款未完成"));
    QCOMPARE(e.draft()->collectedPayment(), std::nullopt);

    // Received but not collected: not saved.
    e.part<QPushButton>("orderSave")->click();
    // The 20 is still in the field but no payment backs it, so saving now would record money that
    // never came.
    QCOMPARE(e.error(), QStringLiteral("请先完成微信收款，再提交单据"));
    // Nothing received: saved as a sale by WeChat without a payment number.
    received->selectAll();
    QTest::keyClick(received, Qt::Key_Backspace);
    QCOMPARE(e.draft()->receivedAmount(), 0.0);
    e.part<QPushButton>("orderSave")->click();
    QTRY_VERIFY(e.probe.answer.has_value());
    const QJsonObject body = e.lastBody("/sales");
    QCOMPARE(body.value("payment_method").toString(), QStringLiteral("wechat"));
    QVERIFY(!body.contains("out_trade_no"));
    // Also shows that the save refused above sent nothing.
    QCOMPARE(e.f.server.count("/sales", "POST"), 1);
}

// A charge with an unknown outcome must not be followed by a second one, or the customer could pay
// twice. The page remembers the number, and the next dialog asks about it first.
void TestOrderCreatePage::unsettledChargeIsCheckedByTheNextDialog()
{
    Entry e(OrderKind::sale);
    QTRY_VERIFY(e.loaded());
    e.draft()->addProduct(product(1, "若羌灰枣", 29.9), false);
    QTest::mouseClick(e.part<ErpChip>("orderPay_wechat"), Qt::LeftButton);
    // The charge times out at the server and the customer is still entering the password at every check.
    e.f.server.onJson("POST", "/pos/wechat/micropay", QJsonObject{{"message", "微信支付响应超时"}}, 504);
    e.f.server.onJson("POST", "/pos/wechat/query", QJsonObject{{"trade_state", "USERPAYING"}});
    e.part<QPushButton>("orderCollect")->click();
    QuarnWechatPayDialog *pay = nullptr;
    QTRY_VERIFY((pay = erpShownDialog<QuarnWechatPayDialog>()) != nullptr);
    QTest::keyClicks(erpChild<QLineEdit>(pay, "wechatPayCode"), QStringLiteral("134567890123456789"));
    // Waits for both, the remembered number and the end of the checks, so the click below meets a
    // dialog at rest.
    QTRY_VERIFY(pay->uncertainCharge().has_value() && !pay->isWorking());
    // Copied now, since the dialog is gone once the user has confirmed leaving it.
    const QString number = *pay->uncertainCharge();
    erpChild<QPushButton>(pay, "wechatPayCancel")->click();
    ErpConfirmDialog *ask = nullptr;
    QTRY_VERIFY((ask = erpShownDialog<ErpConfirmDialog>()) != nullptr);
    QCOMPARE(ask->objectName(), QStringLiteral("wechatPayLeaveUnsettled"));
    ask->confirmButton()->click();
    QTRY_VERIFY(!erpShownDialog<QuarnWechatPayDialog>());

    // The page keeps it, says so, and signing out would name it.
    QTRY_COMPARE(e.page->unsettledCharge(), std::optional(QuarnWechatPayUnsettled{number, 29.9, false}));
    QVERIFY(e.error().contains(number));
    // The number is also kept outside the page, where code that does not know this page can find
    // it.
    QVERIFY(WechatPendingCharges::numbers().contains(number));
    QVERIFY(ErpPageRoute::routeOf(e.page)->leaveBlocked());

    // The next "去收款" checks it before any charge: it went through meanwhile, and is this sale's payment.
    e.f.server.onJson("POST", "/pos/wechat/query",
                      QJsonObject{{"trade_state", "SUCCESS"}, {"transaction_id", "4200321"}});
    // Empties the request log, so the checks below see only what the second dialog sends.
    e.f.server.clearLog();
    e.part<QPushButton>("orderCollect")->click();
    QTRY_VERIFY(e.draft()->collectedPayment().has_value());
    // No code is typed into the second dialog: the query alone settles the payment and no new
    // charge is made.
    QCOMPARE(e.f.server.count("/pos/wechat/micropay"), 0);
    QCOMPARE(e.f.server.requestsTo("/pos/wechat/query").first().json().value("out_trade_no").toString(), number);
    QCOMPARE(e.draft()->collectedPayment()->outTradeNo, number);
    // The query answer holds no amount, so the 29.90 comes from the remembered charge.
    QCOMPARE(e.draft()->collectedPayment()->amount, 29.9);
    QCOMPARE(e.page->unsettledCharge(), std::nullopt);
}

// The panes change at 980 pixels; 979 and 980 hold the line on both of its sides.
void TestOrderCreatePage::panesFollowTheWindowWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("sideBySide");
    QTest::newRow("900 stacks") << 900 << false;
    QTest::newRow("979 stacks") << 979 << false;
    QTest::newRow("980 side by side") << 980 << true;
    QTest::newRow("1440 side by side") << 1440 << true;
}

// Checks the arrangement at the first width, then crosses the line in the other direction.
void TestOrderCreatePage::panesFollowTheWindowWidth()
{
    QFETCH(int, width);
    QFETCH(bool, sideBySide);
    Entry e(OrderKind::sale, QSize(width, 760));
    QTRY_VERIFY(e.loaded());
    QTRY_COMPARE(e.page->panesSideBySide(), sideBySide);
    auto *left = e.part<QWidget>("orderLeftPane");
    auto *amounts = e.part<QWidget>("orderAmountsCard");
    if (sideBySide) {
        // The panes have different parents, so both tops are converted to window coordinates
        // before they are compared.
        QCOMPARE(amounts->window()->mapFromGlobal(amounts->mapToGlobal(QPoint())).y(),
                 left->window()->mapFromGlobal(left->mapToGlobal(QPoint())).y());
        QTRY_COMPARE(e.part<QWidget>("orderRightPane")->width(), OrderCreatePage::kRightPaneWidth);
    } else {
        QVERIFY(left->height() >= OrderCreatePage::kStackedLeftHeight);
        // The top of the amounts card lies below the last pixel row of the left pane, so the two
        // do not overlap.
        QVERIFY(amounts->mapTo(e.page, QPoint()).y() > left->mapTo(e.page, QPoint()).y() + left->height() - 1);
        // The lines take the page's height: three of them show whole, with no box scrolling inside the page.
        for (int i = 1; i <= 3; ++i)
            e.draft()->addProduct(product(i, QStringLiteral("商品 %1").arg(i), 9.9), true);
        QTRY_COMPARE(e.rows().size(), 3);
        auto *view = e.part<QScrollArea>("orderStackedPanes")->viewport();
        QTRY_VERIFY(left->height() >= view->height());
        auto *inner = e.page->lineTable()->findChild<QScrollArea *>();
        QVERIFY(inner);
        // A maximum of 0 means that the inner area has nothing left to scroll, so only the page
        // itself scrolls.
        QTRY_COMPARE(inner->verticalScrollBar()->maximum(), 0);
        // visibleRegion() leaves out what ancestors clip, so a region as large as the row proves
        // that the row is shown whole.
        for (OrderLineRow *row : e.rows())
            QCOMPARE(row->visibleRegion().boundingRect().size(), row->size());
    }
    // Resizing across the line rearranges the panes.
    e.f.window->resize(sideBySide ? 900 : 1200, 760);
    // 900 lies below the line and 1200 above it, so each row ends in the opposite arrangement.
    QTRY_COMPARE(e.page->panesSideBySide(), !sideBySide);
}

// An order with lines but no payment is left without a question, unlike the paid one in
// wechatCollectionStaysOnTheOrder().
void TestOrderCreatePage::cancelAnswersFalse()
{
    Entry e(OrderKind::purchase);
    QTRY_VERIFY(e.loaded());
    e.draft()->addProduct(product(1, "若羌灰枣", 29.9), true);
    e.part<QPushButton>("orderCancel")->click();
    QTRY_VERIFY(e.probe.answer.has_value());
    // An explicit false, not an empty answer, so the opener can tell a cancel from a save.
    QCOMPARE(*e.probe.answer, QVariant(false));
    QCOMPARE(e.f.server.count("/purchases", "POST"), 0);
    // The page goes with its route, and its scanner with it.
    QTRY_VERIFY(e.page.isNull());
}

// Supplies main() with an application object and runs the slots. The class is declared in a source
// file, so the moc output has to be included after it.
QTEST_MAIN(TestOrderCreatePage)
#include "tst_order_create_page.moc"
