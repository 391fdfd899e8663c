// The announcements page: its counts, the urgent banner, local search and type, the cards, the questions and the
// editor.
#include "app/screens/list/card_list_view.h"
#include "app/screens/list/master_form_dialog.h"
#include "app/screens/system/announcement_dialog.h"
#include "app/screens/system/announcement_page.h"
#include "app/state/system/system_extra_controllers.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_chip.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_paged_list.h"
#include "session_fixture.h"
#include "toast_probe.h"
#include "widget_finders.h"
#include "widget_input.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

// The server's answer is put together at each request from m_rows, m_meta and m_status. A test
// changes these members and loads again to see the page react. init() resets all three, as the
// tests share one instance.
class TestAnnouncementPage : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void countsBannerAndCards();
    void searchTypeAndEmptyStates();
    void footers_data();
    void footers();
    void firstLoadFailsThenRetries();
    void removalAsks();
    void dialogChecksAndKeepsItsInput();
    void editingSendsWhatItDoesNotShow();
    void saysWhenTheServerHoldsMore();

private:
    AnnouncementPage *makePage();
    void clickCardButton(int row, int button);
    ErpConfirmDialog *waitForQuestion();

    std::unique_ptr<SessionFixture> m_f;
    QJsonArray m_rows;
    QJsonObject m_meta;
    int m_status = 200;
    AnnouncementPage *m_page = nullptr;
};

void TestAnnouncementPage::init()
{
    m_f = std::make_unique<SessionFixture>();
    // Each row covers a case. Row 1 is urgent and has no status, which counts as active. Row 2 has
    // a Latin title for the case-blind search. Row 3 is urgent but inactive. Row 4 has neither
    // type nor status. That makes three active announcements, one of them urgent.
    m_rows = QJsonArray{
        QJsonObject{{"id", 1},
                    {"title", "今晚停电"},
                    {"content", "米东总仓 22:00 停电"},
                    {"type", "danger"},
                    {"start_at", "2026-12-26 18:00"},
                    {"end_at", "2026-12-27 06:00"},
                    {"created_at", "2026-12-26 08:00:00"},
                    {"creator", QJsonObject{{"name", "阿依古丽"}}}},
        QJsonObject{{"id", 2}, {"title", "Stock Count"}, {"content", "月底盘点"}, {"type", "warning"}},
        QJsonObject{
            {"id", 3}, {"title", "旧的紧急通知"}, {"content", "已过期"}, {"type", "danger"}, {"status", "inactive"}},
        QJsonObject{{"id", 4}, {"title", "元旦放假"}, {"content", "1 月 1 日仓库休息"}}};
    m_meta = QJsonObject{};
    m_status = 200;
    m_f->server.on("GET", "/announcements", [this](const FakeRequest &) {
        // The body says only "x", so a test can tell the page's own wording for a server error
        // from a text passed on by the server.
        if (m_status != 200)
            return FakeResponse::json(QJsonObject{{"message", "x"}}, m_status);
        QJsonObject answer{{"data", m_rows}};
        // Without meta the page hears of no larger total and shows no note about a limit.
        if (!m_meta.isEmpty())
            answer.insert("meta", m_meta);
        return FakeResponse::json(answer);
    });
    // Signing in happens here, so makePage() only has to show the page. Tests can still change the
    // rows before they call it.
    QVERIFY(m_f->signIn());
}

void TestAnnouncementPage::cleanup()
{
    m_page = nullptr;
    m_f.reset();
}

AnnouncementPage *TestAnnouncementPage::makePage()
{
    m_page = m_f->show<AnnouncementPage>();
    return m_page;
}

void TestAnnouncementPage::clickCardButton(int row, int button)
{
    const QList<CardButton> buttons = m_page->list()->buttonsOf(row);
    // at() must not be called beyond the end of the list, and a card may offer fewer buttons than
    // expected.
    QVERIFY(button < buttons.size());
    QTest::mouseClick(m_page->list()->viewport(), Qt::LeftButton, {}, buttons.at(button).rect.center());
}

ErpConfirmDialog *TestAnnouncementPage::waitForQuestion()
{
    // The lambda stores the dialog as soon as it finds one. After three seconds without a dialog
    // the result is null, so callers check it before use.
    ErpConfirmDialog *dialog = nullptr;
    (void)QTest::qWaitFor([&dialog] { return (dialog = erpShownDialog<ErpConfirmDialog>()) != nullptr; }, 3000);
    return dialog;
}

void TestAnnouncementPage::countsBannerAndCards()
{
    makePage();
    QTRY_COMPARE(m_page->listBody()->view(), ErpPagedView::rows);
    // The page asks for up to 100 announcements at once, because search and type then work on the
    // loaded ones alone.
    QCOMPARE(m_f->server.requests().last().query.value("per_page"), QStringLiteral("100"));
    QCOMPARE(m_page->subtitle(), QStringLiteral("3 条生效中"));
    QVERIFY(m_page->urgentBanner()->isShowing());
    // Row 3 is of the urgent type too, but it is inactive and does not count.
    QCOMPARE(m_page->urgentBanner()->text(), QStringLiteral("有 1 条紧急公告正在生效"));
    QVERIFY(!m_page->capNote()->isShowing());
    QCOMPARE(m_page->countLabel()->text(), QStringLiteral("共 4 条"));
    // Inactive announcements still get a card, hence 4 cards beside 3 active ones.
    QCOMPARE(m_page->list()->cardCount(), 4);
    QCOMPARE(m_page->list()->buttonsOf(0).size(), 2);

    // The urgent one switched off: the banner goes.
    QJsonObject first = m_rows.at(0).toObject();
    first.insert("status", "inactive");
    // toObject() gave a copy, so the changed object has to be put back for the next answer to
    // carry it.
    m_rows.replace(0, first);
    ERP_AWAIT(m_page->controller()->load());
    QVERIFY(!m_page->urgentBanner()->isShowing());
    QCOMPARE(m_page->subtitle(), QStringLiteral("2 条生效中"));
}

void TestAnnouncementPage::searchTypeAndEmptyStates()
{
    makePage();
    QTRY_COMPARE(m_page->list()->cardCount(), 4);
    // Blanks around the word are cut and case is ignored, so this finds "Stock Count". Filtering
    // happens at once, so no wait is needed.
    m_page->searchField()->setText(QStringLiteral(" stock "));
    QCOMPARE(m_page->list()->cardCount(), 1);
    m_page->searchField()->setText(QStringLiteral("COUNT"));
    QCOMPARE(m_page->list()->cardCount(), 1);
    // Blanks alone count as no search, and all four cards return.
    m_page->searchField()->setText(QStringLiteral("   "));
    QCOMPARE(m_page->list()->cardCount(), 4);
    erpChoose(m_page->typeBox(), 3); // 紧急
    // Rows 1 and 3, as the type filter does not look at the status.
    QCOMPARE(m_page->list()->cardCount(), 2);
    m_page->searchField()->setText(QStringLiteral("停电"));
    QCOMPARE(m_page->list()->cardCount(), 1);
    // The count label follows the filters, while the subtitle keeps counting all active
    // announcements.
    QCOMPARE(m_page->countLabel()->text(), QStringLiteral("共 1 条"));
    QCOMPARE(m_page->subtitle(), QStringLiteral("3 条生效中")); // over all
    erpChoose(m_page->typeBox(), 2);                            // 警告 and "停电": nothing
    QCOMPARE(m_page->listBody()->view(), ErpPagedView::empty);
    ErpEmptyState *empty = m_page->listBody()->emptyState();
    QCOMPARE(empty->title(), QStringLiteral("没有符合条件的公告"));
    QVERIFY(!empty->showsAction());
    QTest::qWait(50);
    QCOMPARE(m_f->server.count("/announcements"), 1); // all of it local

    m_rows = QJsonArray{};
    ERP_AWAIT(m_page->controller()->load());
    // The search text and the type are still set here. With nothing loaded at all, the page speaks
    // of no announcements instead of no matches, and offers to publish one.
    QCOMPARE(empty->title(), QStringLiteral("还没有公告"));
    QVERIFY(empty->showsAction());
    empty->actionButton()->click();
    AnnouncementDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = erpShownDialog<AnnouncementDialog>()) != nullptr);
    QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("发布公告"));
    // Closes the dialog so that it is not left open for the next test.
    dialog->reject();
}

void TestAnnouncementPage::footers_data()
{
    QTest::addColumn<QJsonObject>("json");
    QTest::addColumn<QString>("footer");
    // No creation date is given, so the footer goes straight from the author to the period.
    QTest::newRow("period") << QJsonObject{{"start_at", "12-01"}, {"end_at", "12-31"}, {"author_name", "马建国"}}
                            << "马建国 · 生效 12-01 ~ 12-31";
    // Without an author the footer says 系统, the time is cut from the creation date, and a missing
    // start becomes a dash.
    QTest::newRow("end only") << QJsonObject{{"end_at", "12-31"}, {"created_at", "2026-12-20 10:00"}}
                              << "系统 · 2026-12-20 · 生效 — ~ 12-31";
    // A missing end reads 长期, meaning the announcement has no end.
    QTest::newRow("start only") << QJsonObject{{"start_at", "12-01"}} << "系统 · 生效 12-01 ~ 长期";
    // With neither start nor end the period is left out, and a date without a time stays as it is.
    QTest::newRow("neither") << QJsonObject{{"created_at", "12-20"}} << "系统 · 12-20";
}

void TestAnnouncementPage::footers()
{
    QFETCH(QJsonObject, json);
    QFETCH(QString, footer);
    // footerOf() is called on the class, so no page has to be shown.
    QCOMPARE(AnnouncementPage::footerOf(Announcement::fromJson(json)), footer);
}

void TestAnnouncementPage::firstLoadFailsThenRetries()
{
    m_status = 503;
    makePage();
    QTRY_COMPARE(m_page->listBody()->view(), ErpPagedView::error);
    // The server has to recover before the retry is clicked, since the handler reads m_status when
    // the request arrives.
    m_status = 200;
    erpChild<QPushButton>(m_page, "announcementRetry")->click();
    QTRY_COMPARE(m_page->listBody()->view(), ErpPagedView::rows);
    // A failed reload keeps the cards and says why.
    m_status = 500;
    ERP_AWAIT(m_page->controller()->load());
    QCOMPARE(m_page->listBody()->view(), ErpPagedView::rows);
    QCOMPARE(m_page->list()->cardCount(), 4);
    // The toast carries the general text for a server error and not the "x" of the answer.
    QCOMPARE(ToastProbe::lastText(m_page), QStringLiteral("服务暂时不可用，请稍后重试"));
}

void TestAnnouncementPage::removalAsks()
{
    m_f->server.on("DELETE", "/announcements/2", [this](const FakeRequest &) {
        // Index 1 is the announcement with id 2. Taking it out here means a later load returns
        // three rows.
        m_rows.removeAt(1);
        return FakeResponse::json(QJsonObject{{"message", "ok"}});
    });
    makePage();
    QTRY_COMPARE(m_page->list()->cardCount(), 4);
    clickCardButton(1, AnnouncementPage::kRemoveButton);
    ErpConfirmDialog *ask = waitForQuestion();
    QVERIFY(ask);
    QCOMPARE(ask->messageLabel()->text(), QStringLiteral("确定删除「Stock Count」？删除后员工端不再显示。"));
    ask->reject();
    QTest::qWait(50);
    // Turning the question down must send nothing, so the count is taken after a short wait.
    QCOMPARE(m_f->server.count("/announcements/2", "DELETE"), 0);
    clickCardButton(1, AnnouncementPage::kRemoveButton);
    ask = waitForQuestion();
    QVERIFY(ask);
    ask->confirmButton()->click();
    QTRY_COMPARE(ToastProbe::lastText(m_page), QStringLiteral("公告已删除"));
    QCOMPARE(m_page->list()->cardCount(), 3);
}

// A refused save keeps the dialog open with the text typed and the server's word inside, instead of closing first
// and losing the text; only a taken one closes it and confirms on the page.
void TestAnnouncementPage::dialogChecksAndKeepsItsInput()
{
    int posts = 0;
    m_f->server.on("POST", "/announcements", [this, &posts](const FakeRequest &r) {
        // The first POST is refused and the second accepted. The accepted one is put into m_rows,
        // so the list shows five cards after the save.
        if (++posts == 1)
            return FakeResponse::json(QJsonObject{{"message", "标题不能超过 50 字"}}, 422);
        QJsonObject created = r.json();
        created.insert("id", 9);
        m_rows.prepend(created);
        return FakeResponse::json(QJsonObject{{"data", created}}, 201);
    });
    makePage();
    QTRY_COMPARE(m_page->list()->cardCount(), 4);
    m_page->publishButton()->click();
    AnnouncementDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = erpShownDialog<AnnouncementDialog>()) != nullptr);
    QVERIFY(dialog->activeRow()->isOn());
    QCOMPARE(dialog->chosenType(), QStringLiteral("info"));
    dialog->titleInput()->setText(QStringLiteral("  "));
    dialog->submitButton()->click();
    // Blanks alone do not make a title. The content is empty too, but the title is checked first,
    // so only its message appears.
    QCOMPARE(dialog->banner()->text(), QStringLiteral("请填写公告标题"));
    dialog->titleInput()->setText(QStringLiteral("盘点提醒"));
    dialog->submitButton()->click();
    QCOMPARE(dialog->banner()->text(), QStringLiteral("请填写公告内容"));
    // Both messages come from the dialog's own checks, before anything is sent.
    QCOMPARE(posts, 0);

    dialog->contentInput()->setPlainText(QStringLiteral("  30 日闭店后盘点 "));
    // The third chip is the urgent type, sent as "danger".
    dialog->typeChips()->chips().at(2)->click();
    dialog->activeRow()->toggle()->setChecked(false);
    dialog->submitButton()->click();
    QTRY_COMPARE(dialog->banner()->text(), QStringLiteral("标题不能超过 50 字"));
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->titleInput()->text(), QStringLiteral("盘点提醒"));
    // The refusal is told inside the dialog, so the page shows no toast.
    QVERIFY(ToastProbe::lastText(m_page).isEmpty());
    // The whole body is compared: the content is trimmed, the switched-off row becomes "inactive",
    // and dates left empty are sent as null and not left out.
    QCOMPARE(m_f->server.requestsTo("/announcements", "POST").value(0).json(),
             (QJsonObject{{"title", "盘点提醒"},
                          {"content", "30 日闭店后盘点"},
                          {"type", "danger"},
                          {"status", "inactive"},
                          {"start_at", QJsonValue()},
                          {"end_at", QJsonValue()}}));

    // Sent again without typing anything anew, which works only because the refused save kept the
    // input.
    dialog->submitButton()->click();
    QTRY_VERIFY(!erpShownDialog<AnnouncementDialog>());
    QTRY_COMPARE(ToastProbe::lastText(m_page), QStringLiteral("公告已保存"));
    QCOMPARE(m_page->list()->cardCount(), 5);
}

void TestAnnouncementPage::editingSendsWhatItDoesNotShow()
{
    QJsonObject odd = m_rows.at(0).toObject();
    // The dialog has no chip for this type, so saving without a choice shows whether the original
    // value survives.
    odd.insert("type", "notice");
    m_rows.replace(0, odd);
    m_f->server.onJson("PUT", "/announcements/1", QJsonObject{{"message", "ok"}});
    makePage();
    QTRY_COMPARE(m_page->list()->cardCount(), 4);
    clickCardButton(0, AnnouncementPage::kEditButton);
    AnnouncementDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = erpShownDialog<AnnouncementDialog>()) != nullptr);
    QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("编辑公告"));
    QVERIFY(!dialog->typeChips()->value().isValid()); // a type outside the three: no chip
    QCOMPARE(dialog->titleInput()->text(), QStringLiteral("今晚停电"));
    dialog->submitButton()->click();
    QTRY_VERIFY(!erpShownDialog<AnnouncementDialog>());
    const QJsonObject sent = m_f->server.requestsTo("/announcements/1", "PUT").value(0).json();
    // The unknown type goes back unchanged and is not replaced by the "info" that a new
    // announcement starts with.
    QCOMPARE(sent.value("type").toString(), QStringLiteral("notice"));
    QCOMPARE(sent.value("start_at").toString(), QStringLiteral("2026-12-26 18:00"));
    QCOMPARE(sent.value("end_at").toString(), QStringLiteral("2026-12-27 06:00"));
    // The loaded row had no status. It was taken as active, and the save now states that
    // explicitly.
    QCOMPARE(sent.value("status").toString(), QStringLiteral("active"));
}

void TestAnnouncementPage::saysWhenTheServerHoldsMore()
{
    // The server claims 130 announcements but delivers 4. The note takes the first number from the
    // cards loaded and the second from meta, so meta must be set before the page loads.
    m_meta = QJsonObject{{"total", 130}, {"last_page", 2}};
    makePage();
    QTRY_COMPARE(m_page->list()->cardCount(), 4);
    QVERIFY(m_page->capNote()->isShowing());
    QVERIFY(m_page->capNote()->text().startsWith(QStringLiteral("只显示前 4 条，共 130 条")));
}

QTEST_MAIN(TestAnnouncementPage)
#include "tst_announcement_page.moc"
