/*
 * Drives the equipment page and its add and edit dialog through their real widgets, against a fake
 * HTTP server, and checks both what is shown and what was sent. Each test signs in with a
 * SessionFixture of its own and sets up the server's routes before it makes the page, because the
 * page asks for its list as soon as it exists. Where a Register serves the list, the PUT, POST and
 * DELETE handlers change its rows, so the reload that follows shows the effect. Loads run through
 * the event loop, so results are waited for with the QTRY macros, and short fixed waits give an
 * unwanted request time to turn up.
 */
#include "app/screens/master/equipment_form_dialog.h"
#include "app/screens/master/equipment_page.h"
#include "app/screens/list/card_list_view.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_date_picker.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_theme.h"
#include "session_fixture.h"
#include "widget_finders.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

namespace {

// Only the id and the name vary. The id is a QJsonValue because ids may be numbers or, as in the
// edit test, strings.
QJsonObject device(const QJsonValue &id, const QString &name)
{
    return QJsonObject{{"id", id}, {"name", name}, {"brand", "商米"}, {"status", "active"}};
}

// The register: its records, paged at the top level ("items", "total", "last_page"), with a search.
struct Register {
    // Read afresh at each request, so a test changes the next reply by changing the list.
    QList<QJsonObject> rows;
    bool withLastPage = true;
    bool withTotal = true;
    int delayMs = 0;
    void install(FakeServer &server)
    {
        // The handler holds a pointer to this Register, which must therefore stay alive and in
        // place while requests can arrive.
        server.on("GET", "/equipment", [this](const FakeRequest &r) {
            // The query must carry both figures: toInt() gives 0 for a missing one, and per is a
            // divisor further down.
            const int per = r.query.value("per_page").toInt();
            const int page = r.query.value("page").toInt();
            const QString needle = r.query.value("search");
            QList<QJsonObject> shown;
            for (const QJsonObject &o : rows)
                if (needle.isEmpty() || o.value("name").toString().contains(needle))
                    shown.append(o);
            // The slice of the matches for this page: page 3 of 45 at 20 a page runs from 40 up to
            // min(45, 60), which is five records. A page past the end gives an empty array.
            QJsonArray items;
            for (int i = (page - 1) * per; i < qMin(int(shown.size()), page * per); ++i)
                items.append(shown.at(i));
            QJsonObject answer{{"items", items}};
            // Counts what matches the search over all pages, not the records in this reply.
            if (withTotal)
                answer.insert("total", int(shown.size()));
            // Division rounded up: 45 records at 20 a page give (45 + 19) / 20 = 3. No records
            // would give 0, so qMax keeps the figure at 1.
            if (withLastPage)
                answer.insert("last_page", qMax(1, int((shown.size() + per - 1) / per)));
            return FakeResponse::json(answer).delayed(delayMs);
        });
    }
};

EquipmentFormDialog *openEditor(EquipmentPage *page, int row)
{
    // The buttons on a card are not widgets of their own: the list gives their rectangles and the
    // click goes to its viewport. Button 0 opens the editor and button 1 deletes, so the row must
    // exist and have its buttons.
    const QList<CardButton> buttons = page->list()->buttonsOf(row);
    QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {}, buttons.at(0).rect.center());
    // Waiting keeps the event loop running, so the dialog can appear. After two seconds the caller
    // gets null and must check for it before use.
    if (!QTest::qWaitFor([] { return erpShownDialog<EquipmentFormDialog>() != nullptr; }, 2000))
        return nullptr;
    return erpShownDialog<EquipmentFormDialog>();
}

} // namespace

class TestEquipmentPage : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this once before the other slots, so the theme is in place before the first
    // page is built.
    void initTestCase() { ErpTheme::apply(*qApp, ErpTheme::light()); }
    void loadsAtOnceAndPages();
    void repliesWithoutPagingFigures();
    void searchSupersedesARunningLoad();
    void editSendsWhatWasCleared();
    void addRefusedKeepsTheForm();
    void deleteAsksFirst();
    void states();
};

// 45 records at 20 a page arrive as 20, 20 and 5, which makes exactly three requests.
void TestEquipmentPage::loadsAtOnceAndPages()
{
    SessionFixture f;
    QVERIFY(f.signIn());
    Register reg;
    for (int i = 1; i <= 45; ++i)
        reg.rows.append(device(i, QStringLiteral("设备%1").arg(i)));
    reg.install(f.server);
    // Asked as soon as the page exists, before it is shown.
    EquipmentPage page(*f.api, *f.session);
    // The event loop has not run since the constructor, so no reply can have been handled yet.
    QVERIFY(page.isLoading());
    QTRY_COMPARE_WITH_TIMEOUT(page.records().size(), 20, 3000);
    QCOMPARE(f.server.requests().value(0).query, (QMap<QString, QString>{{"page", "1"}, {"per_page", "20"}}));
    // The title shows the server's total, 45, while only 20 records are loaded.
    QCOMPARE(erpChild<QLabel>(&page, "equipmentTitle")->text(), QStringLiteral("设备管理（45）"));
    QVERIFY(page.hasMorePages());
    QVERIFY(page.list()->hasTail());

    // Paging hangs on the scroll bar, so the page needs a real size, too low for 20 cards. The bar
    // gets its range only after layout, hence the wait for a maximum above 0.
    page.resize(1000, 600);
    page.show();
    QScrollBar *bar = page.list()->verticalScrollBar();
    QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 0, 2000);
    bar->setValue(bar->maximum());
    QTRY_COMPARE_WITH_TIMEOUT(page.records().size(), 40, 3000);
    // The next jump to the end waits until the page is idle, so that it is not made during a
    // running load.
    QTRY_VERIFY_WITH_TIMEOUT(!page.isLoading(), 2000);
    bar->setValue(bar->maximum());
    QTRY_COMPARE_WITH_TIMEOUT(page.records().size(), 45, 3000);
    QTRY_VERIFY_WITH_TIMEOUT(!page.isLoading(), 2000);
    QVERIFY(!page.hasMorePages());
    QVERIFY(!page.list()->hasTail());
    bar->setValue(bar->maximum());
    // Time for a fourth request to reach the server, if the page were to send one after the last
    // page.
    QTest::qWait(200);
    QCOMPARE(f.server.count("/equipment"), 3);
}

void TestEquipmentPage::repliesWithoutPagingFigures()
{
    SessionFixture f;
    QVERIFY(f.signIn());
    // A reply with neither paging figure, and with a string and a number mixed in among the two
    // records.
    f.server.onJson("GET", "/equipment",
                    QJsonObject{{"items", QJsonArray{device(1, "收银机"), "坏数据", 7, device(2, "打印机")}}});
    auto *page = f.show<EquipmentPage>();
    QTRY_COMPARE_WITH_TIMEOUT(page->records().size(), 2, 3000); // what is not an object is skipped
    QVERIFY(!page->hasMorePages());                             // no "last_page": one page
    QCOMPARE(page->total(), 2);                                 // no "total": the records loaded
    QCOMPARE(erpChild<QLabel>(page, "equipmentTitle")->text(), QStringLiteral("设备管理（2）"));

    // An empty "items" beside a list in another envelope: that list.
    f.server.onJson("GET", "/equipment", QJsonObject{{"items", QJsonArray{}}, {"data", QJsonArray{device(9, "秤")}}});
    // The title bar's refresh and add are icon buttons of the kit, saying what they do in their tool tips.
    for (const auto &[name, tip] : {std::pair{"equipmentRefresh", "刷新"}, std::pair{"equipmentAdd", "添加设备"}}) {
        auto *b = erpChild<QPushButton>(page, name);
        QVERIFY(b->text().isEmpty() && !b->icon().isNull());
        QCOMPARE(b->toolTip(), QString::fromUtf8(tip));
        QCOMPARE(b->size(), QSize(ErpMetrics::buttonHeight, ErpMetrics::buttonHeight));
    }
    // The route now has its second reply. The refresh replaces the two old records, so one is left
    // and not three.
    QTest::mouseClick(erpChild<QPushButton>(page, "equipmentRefresh"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(page->records().size(), 1, 3000);
    QCOMPARE(page->records().at(0).value("name").toString(), QStringLiteral("秤"));
}

void TestEquipmentPage::searchSupersedesARunningLoad()
{
    SessionFixture f;
    QVERIFY(f.signIn());
    Register reg;
    reg.rows = {device(1, "前台收银机"), device(2, "小票打印机"), device(3, "扫码枪")};
    // Keeps the first load unanswered while the search is typed and sent, as that takes little
    // more than the 50 ms wait below.
    reg.delayMs = 300;
    reg.install(f.server);
    auto *page = f.show<EquipmentPage>();
    // The first request must have reached the server before typing starts, otherwise the counts
    // below would not tell the two apart.
    QTRY_COMPARE_WITH_TIMEOUT(f.server.count("/equipment"), 1, 2000);
    auto *search = erpChild<QLineEdit>(page, "equipmentSearch");
    search->insert("打印"); // typing alone asks nothing
    QTest::qWait(50);
    QCOMPARE(f.server.count("/equipment"), 1);
    QTest::keyClick(search, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(f.server.count("/equipment"), 2, 2000);
    QCOMPARE(f.server.requests().last().query.value("search"), QStringLiteral("打印"));
    QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), 3000);
    QTest::qWait(400); // the first answer, late, changes nothing
    // Three records here would mean that the unfiltered first reply had overwritten the search
    // result.
    QCOMPARE(page->records().size(), 1);
    QCOMPARE(page->records().at(0).value("name").toString(), QStringLiteral("小票打印机"));

    // Blanks send no "search"; the clear button empties the field and reloads.
    search->setText("   ");
    QTest::mouseClick(erpChild<QToolButton>(page, "equipmentSearchGo"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(f.server.count("/equipment"), 3, 2000);
    QVERIFY(!f.server.requests().last().query.contains("search"));
    QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), 3000);
    // Put in the field but not submitted, so the fourth request can come only from the clear
    // button.
    search->setText("枪");
    QVERIFY(erpChild<QToolButton>(page, "equipmentSearchClear")->isVisible());
    QTest::mouseClick(erpChild<QToolButton>(page, "equipmentSearchClear"), Qt::LeftButton);
    QCOMPARE(search->text(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(f.server.count("/equipment"), 4, 2000);
    QVERIFY(!erpChild<QToolButton>(page, "equipmentSearchClear")->isVisible());
}

// An edit has to send emptied fields too, as "" or null. If they were left out, the server could
// not tell a cleared field from an untouched one.
void TestEquipmentPage::editSendsWhatWasCleared()
{
    SessionFixture f;
    QVERIFY(f.signIn());
    Register reg;
    // The slash in the id is there on purpose: unescaped, it would split the request path into one
    // segment more.
    reg.rows = {QJsonObject{{"id", "ZC-2023/007"},
                            {"name", "电子秤"},
                            {"brand", "大华"},
                            {"model", "TM-30A"},
                            {"purchase_price", 1150},
                            {"status", "in_use"},
                            {"purchase_date", "2023-08-15"},
                            {"warranty_end", "2026-08-15"}}};
    reg.install(f.server);
    f.server.on("PUT", "/equipment/*", [&reg](const FakeRequest &r) {
        QJsonObject o = r.json();
        // The form does not send the id in the body, so it is put back here. The stored row then
        // serves the reload after saving.
        o.insert("id", "ZC-2023/007");
        reg.rows[0] = o;
        return FakeResponse::json(QJsonObject{{"data", o}});
    });
    auto *page = f.show<EquipmentPage>();
    QTRY_COMPARE_WITH_TIMEOUT(page->records().size(), 1, 3000);
    auto *dialog = openEditor(page, 0);
    QVERIFY(dialog);
    QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("编辑设备"));
    // The record says "in_use" and the box shows 使用中. The box is not touched in this test, yet the
    // status goes out as "active" below.
    QCOMPARE(erpChild<QComboBox>(dialog, "equipmentStatus")->currentText(), QStringLiteral("使用中"));
    QCOMPARE(erpChild<QLineEdit>(dialog, "equipmentWarrantyEnd")->text(), QStringLiteral("2026-08-15"));

    // Letters and a sign do not get into the price.
    auto *price = erpChild<QLineEdit>(dialog, "equipmentPrice");
    // The field still holds the record's 1150, so it is emptied before typing.
    price->clear();
    // Sent as key presses because setText would skip the filter on typing. The minus and the "a"
    // are dropped, and "12.5" is left.
    QTest::keyClicks(price, "-12a.5");
    QCOMPARE(price->text(), QStringLiteral("12.5"));
    erpChild<QLineEdit>(dialog, "equipmentBrand")->clear();
    // The clear button inside the date field is a QAction, so it is triggered directly and not
    // clicked with the mouse.
    erpChild<QAction>(dialog, "equipmentWarrantyEndClear")->trigger();
    // This wording is the field's actual text for "no date". It must not reach the server, which
    // gets null instead.
    QCOMPARE(erpChild<QLineEdit>(dialog, "equipmentWarrantyEnd")->text(), QStringLiteral("未填写"));
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(f.toasts()->currentText(), QStringLiteral("设备已更新"), 3000);

    // value(0) gives a default request if none was sent, so the comparisons below fail cleanly
    // where at(0) would stop the program.
    const FakeRequest put = f.server.requestsTo("/equipment/ZC-2023/007", "PUT").value(0);
    QCOMPARE(put.rawPath, QStringLiteral("/equipment/ZC-2023%2F007")); // the id escaped into one segment
    // The whole body is compared, so a missing or extra key fails too. Model and purchase date go
    // back unchanged, fields the record never had go as "", and the price is a number, not text.
    QCOMPARE(put.json(), (QJsonObject{{"name", "电子秤"},
                                      {"category", ""},
                                      {"brand", ""},
                                      {"model", "TM-30A"},
                                      {"serial_no", ""},
                                      {"location", ""},
                                      {"status", "active"},
                                      {"purchase_price", 12.5},
                                      {"purchase_date", "2023-08-15"},
                                      {"warranty_end", QJsonValue()},
                                      {"notes", ""}}));
    QTRY_COMPARE_WITH_TIMEOUT(f.server.count("/equipment", "GET"), 2, 3000); // reloaded
}

// The first save is refused and the second accepted with the same input, which shows that the form
// survives a refusal.
void TestEquipmentPage::addRefusedKeepsTheForm()
{
    SessionFixture f;
    QVERIFY(f.signIn());
    Register reg;
    reg.install(f.server);
    int posts = 0;
    f.server.on("POST", "/equipment", [&](const FakeRequest &r) {
        // The delay keeps the dialog saving long enough to check that it is busy and to try to
        // dismiss it.
        if (++posts == 1)
            return FakeResponse::json(QJsonObject{{"message", "序列号已登记"}}, 422).delayed(150);
        QJsonObject o = r.json();
        // The id comes from the server on creation. Adding the row to the register lets the page
        // find it when it reloads.
        o.insert("id", 50);
        reg.rows.append(o);
        return FakeResponse::json(QJsonObject{{"data", o}}, 201);
    });
    auto *page = f.show<EquipmentPage>();
    QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), 3000);
    QTest::mouseClick(erpChild<QPushButton>(page, "equipmentAdd"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(erpShownDialog<EquipmentFormDialog>(), 2000);
    auto *dialog = erpShownDialog<EquipmentFormDialog>();
    QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("添加设备"));
    QCOMPARE(erpChild<QLineEdit>(dialog, "equipmentPurchaseDate")->text(), QStringLiteral("未填写"));

    // The picker opens on today, from 1 January 2000 to ten years ahead; cancelling changes nothing.
    QTest::mouseClick(erpChild<QLineEdit>(dialog, "equipmentPurchaseDate"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(erpShownDialog<ErpDatePickerDialog>(), 2000);
    auto *picker = erpShownDialog<ErpDatePickerDialog>();
    QCOMPARE(picker->firstDate(), QDate(2000, 1, 1));
    // The limit is 3650 days and not ten calendar years, so leap days bring it forward: from
    // 2025-01-01 it falls on 2034-12-30.
    QCOMPARE(picker->lastDate(), QDateTime::currentDateTime().addDays(3650).date());
    QCOMPARE(picker->currentDay(), QDate::currentDate());
    picker->reject();
    // Dialogs are looked up by type, so the first picker must be gone before the second opens, or
    // the old one could be found again.
    QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<ErpDatePickerDialog>(), 2000);
    QCOMPARE(erpChild<QLineEdit>(dialog, "equipmentPurchaseDate")->text(), QStringLiteral("未填写"));
    QTest::mouseClick(erpChild<QLineEdit>(dialog, "equipmentWarrantyEnd"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(erpShownDialog<ErpDatePickerDialog>(), 2000);
    picker = erpShownDialog<ErpDatePickerDialog>();
    // The day must lie within the range checked above; the returned flag confirms that it was
    // taken.
    QVERIFY(picker->chooseDay(QDate(2027, 5, 1)));
    picker->accept();
    QTRY_COMPARE_WITH_TIMEOUT(erpChild<QLineEdit>(dialog, "equipmentWarrantyEnd")->text(), QStringLiteral("2027-05-01"),
                              2000);
    QVERIFY(erpChild<QAction>(dialog, "equipmentWarrantyEndClear")->isVisible());

    // Checked on saving only, the messages under their fields; nothing sent.
    erpChild<QLineEdit>(dialog, "equipmentPrice")->setText("1.2.3");
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    // Messages are gathered from all fields of the form, so the comparison also shows that no
    // third field complains.
    const QList<ErpField *> fields = dialog->findChildren<ErpField *>();
    QStringList errors;
    for (ErpField *field : fields)
        if (field->error())
            errors << *field->error();
    // The name is empty, and "1.2.3" has only digits and points but is no number.
    QCOMPARE(errors, (QStringList{"请填写设备名称", "请输入数字"}));
    QCOMPARE(posts, 0);

    // The blanks around the name are trimmed on saving: the body below has "扫码枪".
    erpChild<QLineEdit>(dialog, "equipmentName")->setText(" 扫码枪 ");
    erpChild<QLineEdit>(dialog, "equipmentPrice")->clear();
    erpChild<QLineEdit>(dialog, "equipmentSerial")->setText("HW1900");
    // Sets the date directly, without going through the picker a third time.
    dialog->setPurchaseDate(QDate(2024, 3, 7));
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    // Checked straight after the click, while the refusal is still held back by its 150 ms.
    QVERIFY(dialog->isBusy());
    dialog->reject(); // cannot be dismissed while it saves
    QTRY_COMPARE_WITH_TIMEOUT(dialog->banner()->text(), QStringLiteral("序列号已登记"), 3000);
    QVERIFY(dialog->isVisible());
    QCOMPARE(erpChild<QLineEdit>(dialog, "equipmentSerial")->text(), QStringLiteral("HW1900")); // kept
    // Unlike an edit, an add leaves blank text fields such as brand and notes out altogether. The
    // emptied price goes as 0, and the status is "active" without being chosen.
    QCOMPARE(f.server.requests().last().json(), (QJsonObject{{"name", "扫码枪"},
                                                             {"serial_no", "HW1900"},
                                                             {"status", "active"},
                                                             {"purchase_price", 0},
                                                             {"purchase_date", "2024-03-07"},
                                                             {"warranty_end", "2027-05-01"}}));

    // Sent again without retyping. This is the second POST, which the handler accepts.
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(f.toasts()->currentText(), QStringLiteral("设备已添加"), 3000);
    // By the time the success message shows, the dialog must already be closed.
    QVERIFY(!erpShownDialog<EquipmentFormDialog>());
    QTRY_COMPARE_WITH_TIMEOUT(page->records().size(), 1, 3000);
    QCOMPARE(posts, 2);
}

void TestEquipmentPage::deleteAsksFirst()
{
    SessionFixture f;
    QVERIFY(f.signIn());
    Register reg;
    reg.rows = {device(3, "扫码枪")};
    reg.install(f.server);
    // Emptying the register makes the reload after the delete return no records, which the last
    // check relies on.
    f.server.on("DELETE", "/equipment/3", [&reg](const FakeRequest &) {
        reg.rows.clear();
        return FakeResponse::json(QJsonObject{});
    });
    auto *page = f.show<EquipmentPage>();
    QTRY_COMPARE_WITH_TIMEOUT(page->records().size(), 1, 3000);
    const auto clickDelete = [page] {
        QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {}, page->list()->buttonsOf(0).at(1).rect.center());
        // The cast gives null the same type as the other return, as a lambda without a stated
        // return type needs both to agree.
        if (!QTest::qWaitFor([] { return erpShownDialog<ErpConfirmDialog>() != nullptr; }, 2000))
            return static_cast<ErpConfirmDialog *>(nullptr);
        return erpShownDialog<ErpConfirmDialog>();
    };
    ErpConfirmDialog *question = clickDelete();
    QVERIFY(question);
    // The texts are searched as a set, so the test does not depend on the order of the labels in
    // the dialog.
    QStringList texts;
    for (QLabel *l : question->findChildren<QLabel *>())
        texts << l->text();
    QVERIFY(texts.contains(QStringLiteral("删除设备")));
    QVERIFY(texts.contains(QStringLiteral("确定删除「扫码枪」吗？删除后设备台账里不再显示该记录。")));
    // The confirm button carries the theme's colour for bad outcomes, to mark the step as
    // destructive.
    QCOMPARE(erpButtonFill(question->confirmButton()), ErpTheme::bad());
    QTest::mouseClick(question->cancelButton(), Qt::LeftButton);
    // Time for a DELETE to arrive, if cancelling were to send one.
    QTest::qWait(100);
    QCOMPARE(f.server.count("/equipment/3", "DELETE"), 0);

    question = clickDelete();
    QVERIFY(question);
    QTest::mouseClick(question->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(f.toasts()->currentText(), QStringLiteral("已删除"), 3000);
    QCOMPARE(f.server.count("/equipment/3", "DELETE"), 1);
    QTRY_COMPARE_WITH_TIMEOUT(page->bodyState(), QStringLiteral("empty"), 3000);
}

void TestEquipmentPage::states()
{
    SessionFixture f;
    QVERIFY(f.signIn());
    f.server.onJson("GET", "/equipment", QJsonObject{{"message", "设备服务不可用"}}, 422);
    auto *page = f.show<EquipmentPage>();
    QTRY_COMPARE_WITH_TIMEOUT(page->bodyState(), QStringLiteral("error"), 3000);
    QCOMPARE(erpChild<QLabel>(page, "equipmentErrorText")->text(), QStringLiteral("设备服务不可用"));
    // After a failed first load there is no total, so the title stands without a number.
    QCOMPARE(erpChild<QLabel>(page, "equipmentTitle")->text(), QStringLiteral("设备管理"));
    f.server.onJson("GET", "/equipment", QJsonObject{{"items", QJsonArray{}}, {"total", 0}, {"last_page", 1}});
    // The route was given a good reply just before, so the retry leads from "error" to "empty".
    QTest::mouseClick(erpChild<QPushButton>(page, "equipmentRetry"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(page->bodyState(), QStringLiteral("empty"), 3000);
}

// Supplies main() with a QApplication. The class with Q_OBJECT is declared in this source file, so
// the moc output has to be included below it.
QTEST_MAIN(TestEquipmentPage)
#include "tst_equipment_page.moc"
