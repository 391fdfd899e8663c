/*
 * Checks the receipt printing panel from outside: the test sets paper, printers, busy, loading,
 * error and last result, then reads the parts the panel shows. Parts are found by objectName, so
 * those names have to stay as they are. The panel does not act on its own; clicks come out as
 * paperChosen, systemPrintRequested and pushRequested, and the owner decides what follows. Each
 * test, and each row of a data table, gets a new panel from init and loses it in cleanup, so no
 * setting leaks into the next.
 */
#include "erp_ui/components/erp_busy_ring.h"
#include "erp_ui/components/erp_chip.h"
#include "erp_ui/components/erp_elided_label.h"
#include "erp_ui/components/erp_status_badge.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/components/erp_tint_box.h"
#include "erp_ui/print/print_receipt_panel.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QPushButton>
#include <QtTest>

class TestPrintReceiptPanel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void paperChipsAndHint_data();
    void paperChipsAndHint();
    void choosingPaperAsksTheOwner();
    void noPrinters();
    void onlyLocalDevices();
    void pushableDevices();
    void busyDisablesEverything();
    void loadingWithoutPrinters();
    void errorText();
    void lastResultListsFailures();

private:
    // Owned by the test: created in init, deleted in cleanup, and valid only between the two.
    PrintReceiptPanel *m_panel = nullptr;

    // Finds a part by both type and name. Callers use the result at once, so a part has to exist
    // under the given name and as a T; the warning names the one that was not found.
    template <typename T> T *part(const QString &name) const
    {
        T *w = m_panel->findChild<T *>(name);
        if (!w)
            qWarning("no part %s", qPrintable(name));
        return w;
    }
    // isVisibleTo asks whether the part would show if the panel did, so the answer follows the
    // panel's own choice and not the state of the window. A part that does not exist counts as not
    // shown.
    bool shows(const QString &name) const
    {
        QWidget *w = m_panel->findChild<QWidget *>(name);
        return w && w->isVisibleTo(m_panel);
    }
    // Hidden rows are left out, so the count is what a user would see. The tests take the rows to
    // be in the order of the printers passed in.
    QList<QWidget *> rows() const
    {
        QList<QWidget *> out;
        for (QWidget *w : m_panel->findChildren<QWidget *>(QStringLiteral("printerRow")))
            if (w->isVisibleTo(m_panel))
                out << w;
        return out;
    }
    // Collects the visible labels that share one name, which suits repeated lines such as the
    // failures of a print result.
    QStringList texts(const QString &name) const
    {
        QStringList out;
        for (ErpTextLabel *l : m_panel->findChildren<ErpTextLabel *>(name))
            if (l->isVisibleTo(m_panel))
                out << l->text();
        return out;
    }
};

// Allows the paper size to be used as a column in the data table.
Q_DECLARE_METATYPE(ErpPaperSize)

namespace {
// Mind the order: here active comes before isDefault, while the struct takes isDefault first. Most
// tests only care about active, so it comes earlier and both have defaults.
ErpPrinter printer(const QString &name, ErpPrintChannel channel, ErpPaperSize paper, bool active = true,
                   bool isDefault = false)
{
    return ErpPrinter{name, channel, paper, isDefault, active};
}
} // namespace

void TestPrintReceiptPanel::init()
{
    m_panel = new PrintReceiptPanel;
    // A4 is the starting paper that later expectations build on, such as the button text "系统打印
    // A4".
    m_panel->setPaper(ErpPaperSize::a4);
    m_panel->resize(420, 480);
    m_panel->show();
    // Qt Test does not run the test function when init fails, so no test works on a panel that
    // never appeared.
    QVERIFY(QTest::qWaitForWindowExposed(m_panel));
}

void TestPrintReceiptPanel::cleanup()
{
    // Deleting the panel also cuts its connections. This matters because the tests connect lambdas
    // that hold references to their local variables, which are gone by now.
    delete m_panel;
    m_panel = nullptr;
}

void TestPrintReceiptPanel::paperChipsAndHint_data()
{
    QTest::addColumn<ErpPaperSize>("paper");
    QTest::addColumn<QString>("hint");
    // The constant is wrapped in ErpPaperSize because the table takes each value by its exact
    // type. The plain text is fine for the QString column, as Qt Test converts it.
    QTest::newRow("58mm") << ErpPaperSize(ErpPaperSize::thermal58) << "58mm 热敏小票：适合热敏小票机，走 ESC/POS 指令";
    QTest::newRow("dot matrix") << ErpPaperSize(ErpPaperSize::dotMatrix)
                                << "241×140 针式多联：适合针式打印机，走系统打印（含驱动排版）";
    QTest::newRow("A4") << ErpPaperSize(ErpPaperSize::a4)
                        << "A4 普通纸：适合激光 / 喷墨打印机，走系统打印（含驱动排版）";
}

void TestPrintReceiptPanel::paperChipsAndHint()
{
    QFETCH(ErpPaperSize, paper);
    QFETCH(QString, hint);
    m_panel->setPaper(paper);
    const QList<ErpChip *> chips = part<ErpChipGroup>("paperChips")->chips();
    QStringList labels;
    for (ErpChip *c : chips) {
        labels << c->text();
        // Chips are named after the paper code, so thermal58 with code "58mm" belongs to
        // "paper_58mm". Only that chip may be checked and filled with the brand colour; the others
        // must be neither.
        const bool chosen = c->objectName() == QStringLiteral("paper_") + paper.code();
        QCOMPARE(c->isChecked(), chosen);
        QCOMPARE(c->backgroundColor() == ErpTheme::brand(), chosen);
        QCOMPARE(c->showsCheckmark(), false);
    }
    // All five sizes are offered in this order, whichever one is chosen.
    QCOMPARE(labels, (QStringList{"58mm 热敏小票", "80mm 热敏小票", "241×140 针式多联", "A4 普通纸", "A5 普通纸"}));
    QCOMPARE(part<ErpTextLabel>("paperHint")->text(), hint);
    // The button shows the short code, not the chip's label: "241x140" with a plain x, where the
    // chip says "241×140 针式多联".
    QCOMPARE(part<QPushButton>("systemPrintButton")->text(), QStringLiteral("系统打印 ") + paper.code());
}

void TestPrintReceiptPanel::choosingPaperAsksTheOwner()
{
    QList<ErpPaperSize> asked;
    // Nothing is passed back to the panel here, so the owner only listens and refuses the change
    // by doing nothing.
    connect(m_panel, &PrintReceiptPanel::paperChosen, this, [&asked](ErpPaperSize p) { asked << p; });
    QTest::mouseClick(part<ErpChip>("paper_58mm"), Qt::LeftButton);
    QCOMPARE(asked, QList<ErpPaperSize>{ErpPaperSize::thermal58});
    // The owner kept A4: the panel goes on showing it.
    QVERIFY(part<ErpChip>("paper_A4")->isChecked());
    QVERIFY(!part<ErpChip>("paper_58mm")->isChecked());
    QCOMPARE(part<QPushButton>("systemPrintButton")->text(), QStringLiteral("系统打印 A4"));

    // An owner that takes the choice.
    connect(m_panel, &PrintReceiptPanel::paperChosen, m_panel, &PrintReceiptPanel::setPaper);
    QTest::mouseClick(part<ErpChip>("paper_241x140"), Qt::LeftButton);
    QVERIFY(part<ErpChip>("paper_241x140")->isChecked());
    QVERIFY(!part<ErpChip>("paper_A4")->isChecked());
    QCOMPARE(m_panel->paper(), ErpPaperSize(ErpPaperSize::dotMatrix));
    QCOMPARE(part<QPushButton>("systemPrintButton")->text(), QStringLiteral("系统打印 241x140"));
}

void TestPrintReceiptPanel::noPrinters()
{
    int systemPrints = 0;
    connect(m_panel, &PrintReceiptPanel::systemPrintRequested, this, [&systemPrints] { ++systemPrints; });
    QVERIFY(rows().isEmpty());
    // An empty list is shown as a message of its own, not as a blank space, and it points to the
    // system print as the way out.
    QVERIFY(shows("noPrinters"));
    QCOMPARE(
        part<ErpTextLabel>("noPrintersText")->text(),
        QStringLiteral("还没有配置打印机。可直接用下方「系统打印」打出 A4 / 小票，或到 系统设置 → 打印机 添加网口 / "
                       "易联云设备。"));
    auto *push = part<QPushButton>("pushButton");
    QCOMPARE(push->text(), QStringLiteral("直推不可用"));
    // Without a printer there is nothing to push to, so the button is disabled, renamed and
    // explained by a hint. The system print does not depend on the list and stays available.
    QVERIFY(!push->isEnabled());
    QVERIFY(shows("pushHint"));
    QCOMPARE(part<ErpTextLabel>("pushHint")->text(), QStringLiteral("未配置打印机，请先用「系统打印」"));
    auto *system = part<QPushButton>("systemPrintButton");
    QVERIFY(system->isEnabled());
    QTest::mouseClick(system, Qt::LeftButton);
    QCOMPARE(systemPrints, 1);
    QVERIFY(!shows("printersLoading"));
    QVERIFY(!shows("printerError"));
    QVERIFY(!shows("lastResult"));
}

void TestPrintReceiptPanel::onlyLocalDevices()
{
    // Neither the local nor the browser channel can be pushed to, so two listed and active
    // printers still leave the push unavailable. The hint differs from that of an empty list,
    // since the reason is a different one.
    m_panel->setPrinters({printer("前台 USB 小票机", ErpPrintChannel::local, ErpPaperSize::thermal80, true, true),
                          printer("办公室激光打印机", ErpPrintChannel::browser, ErpPaperSize::a4)});
    const QList<QWidget *> r = rows();
    QCOMPARE(r.size(), 2);
    QCOMPARE(r[0]->findChild<ErpElidedLabel *>("printerName")->text(), QStringLiteral("前台 USB 小票机"));
    // The second line of a row is the channel's name and the paper code, joined by a middle dot.
    QCOMPARE(r[0]->findChild<ErpTextLabel *>("printerMeta")->text(), QStringLiteral("本地 USB / 串口 · 80mm"));
    QCOMPARE(r[0]->findChild<ErpStatusBadge *>("printerDefault")->label(), QStringLiteral("默认"));
    QCOMPARE(r[0]->findChild<ErpStatusBadge *>("printerDefault")->kind(), ErpStatusKind::active);
    QVERIFY(r[0]->findChild<ErpStatusBadge *>("printerDefault")->isDense());
    QCOMPARE(r[1]->findChild<ErpTextLabel *>("printerMeta")->text(), QStringLiteral("系统打印（A4 / 针式） · A4"));
    // The badge is not created at all for a printer that is not the default, so the lookup must
    // find nothing, not just something hidden.
    QVERIFY(!r[1]->findChild<ErpStatusBadge *>("printerDefault"));
    QVERIFY(!shows("noPrinters"));
    QVERIFY(!m_panel->hasPushable());
    QVERIFY(!part<QPushButton>("pushButton")->isEnabled());
    QCOMPARE(part<QPushButton>("pushButton")->text(), QStringLiteral("直推不可用"));
    QCOMPARE(part<ErpTextLabel>("pushHint")->text(),
             QStringLiteral("现有设备都是 USB / 激光 / 针式，需本机驱动，请用「系统打印」"));
    QVERIFY(shows("pushHint"));
}

void TestPrintReceiptPanel::pushableDevices()
{
    int pushes = 0;
    connect(m_panel, &PrintReceiptPanel::pushRequested, this, [&pushes] { ++pushes; });
    // An inactive cloud printer does not make the push available.
    m_panel->setPrinters({printer("易联云 K4", ErpPrintChannel::cloud, ErpPaperSize::thermal58, false)});
    QVERIFY(!part<QPushButton>("pushButton")->isEnabled());
    QCOMPARE(part<QPushButton>("pushButton")->text(), QStringLiteral("直推不可用"));

    const QString longName = QStringLiteral("收银台网口热敏小票机（一楼入口左侧，靠近冷柜的那一台，佳博 GP-L80160）");
    // Replaces the whole list, so the inactive cloud printer is gone and a single active network
    // printer decides the button's state.
    m_panel->setPrinters({printer(longName, ErpPrintChannel::network, ErpPaperSize::thermal80)});
    auto *push = part<QPushButton>("pushButton");
    QVERIFY(push->isEnabled());
    QCOMPARE(push->text(), QStringLiteral("直推热敏机"));
    QVERIFY(!shows("pushHint"));
    QTest::mouseClick(push, Qt::LeftButton);
    QCOMPARE(pushes, 1);
    // A long name keeps to its line.
    auto *name = rows().value(0)->findChild<ErpElidedLabel *>("printerName");
    // Eliding depends on the width the label gets, so the check polls until the new row has been
    // laid out in the panel of 420 pixels.
    QTRY_VERIFY(name->isElided());
    QVERIFY(rows().value(0)->findChild<ErpTextLabel *>("printerMeta")->isVisible());
}

void TestPrintReceiptPanel::busyDisablesEverything()
{
    m_panel->setPrinters({printer("收银台", ErpPrintChannel::network, ErpPaperSize::thermal80)});
    m_panel->setBusy(true);
    // isEnabledTo looks at the chip and its parents up to the panel, so it also holds if the chips
    // are disabled through their group.
    for (ErpChip *c : part<ErpChipGroup>("paperChips")->chips())
        QVERIFY(!c->isEnabledTo(m_panel));
    QVERIFY(!part<QPushButton>("systemPrintButton")->isEnabled());
    QVERIFY(!part<QPushButton>("pushButton")->isEnabled());
    // Busy is not the same as unavailable: the button keeps its usual text and gains a spinner,
    // although it cannot be pressed.
    QCOMPARE(part<QPushButton>("pushButton")->text(), QStringLiteral("直推热敏机"));
    QVERIFY(m_panel->showsPushSpinner());
    int clicks = 0;
    connect(m_panel, &PrintReceiptPanel::paperChosen, this, [&clicks] { ++clicks; });
    // The click goes to a disabled chip, so the owner must hear nothing.
    QTest::mouseClick(part<ErpChip>("paper_58mm"), Qt::LeftButton);
    QCOMPARE(clicks, 0);

    m_panel->setBusy(false);
    QVERIFY(!m_panel->showsPushSpinner());
    // The push comes back because the network printer is still listed; ending the busy state
    // restores what the list allows.
    QVERIFY(part<QPushButton>("pushButton")->isEnabled());
    for (ErpChip *c : part<ErpChipGroup>("paperChips")->chips())
        QVERIFY(c->isEnabledTo(m_panel));
}

void TestPrintReceiptPanel::loadingWithoutPrinters()
{
    m_panel->setLoading(true);
    // While the list is loading nobody knows yet whether there are printers, so neither the empty
    // message nor the push hint may appear.
    QVERIFY(shows("printersLoading"));
    QVERIFY(rows().isEmpty());
    QVERIFY(!shows("noPrinters"));
    QVERIFY(!shows("pushHint"));
    QVERIFY(part<QPushButton>("systemPrintButton")->isEnabled());

    // A reload keeps the known printers listed.
    m_panel->setPrinters({printer("收银台", ErpPrintChannel::local, ErpPaperSize::thermal80)});
    QCOMPARE(rows().size(), 1);
    m_panel->setLoading(false);
    QVERIFY(!shows("printersLoading"));
    QCOMPARE(rows().size(), 1);
    // The only printer is a local one, so once loading is over the hint explains why there is no
    // push.
    QVERIFY(shows("pushHint"));
}

void TestPrintReceiptPanel::errorText()
{
    m_panel->setError(QStringLiteral("网络连接失败，请检查网络后重试"));
    QVERIFY(shows("printerError"));
    auto *error = part<ErpTextLabel>("printerError");
    QCOMPARE(error->text(), QStringLiteral("网络连接失败，请检查网络后重试"));
    // The same value as the light theme's error colour, which applies here because no test
    // switches the theme.
    QCOMPARE(error->color(), QColor::fromRgba(0xFFC62828));
    // The printers' place still says there are none, and the system print stays available.
    QVERIFY(shows("noPrinters"));
    QVERIFY(part<QPushButton>("systemPrintButton")->isEnabled());
    // An empty optional, not an empty text, takes the error away.
    m_panel->setError(std::nullopt);
    QVERIFY(!shows("printerError"));
}

void TestPrintReceiptPanel::lastResultListsFailures()
{
    // Each entry holds its message, the printer's name and whether it succeeded, in that order. Of
    // the three entries two failed, so two lines are expected, written as name and then message;
    // the printer that worked is not listed.
    m_panel->setLastResult(ErpPrintResult{false,
                                          QStringLiteral("部分打印机推送失败"),
                                          {{QStringLiteral("设备离线"), QStringLiteral("后厨"), false},
                                           {QStringLiteral("已出票"), QStringLiteral("收银台"), true},
                                           {QStringLiteral("缺纸"), QStringLiteral("吧台"), false}}});
    QVERIFY(shows("lastResult"));
    QCOMPARE(texts("lastResultMessage"), QStringList{"部分打印机推送失败"});
    QCOMPARE(part<ErpTextLabel>("lastResultMessage")->color(), QColor::fromRgba(0xFFC62828));
    QCOMPARE(texts("lastResultFailure"), (QStringList{"· 后厨：设备离线", "· 吧台：缺纸"}));
    // The box is filled with the message's own colour at 8 percent opacity, so text and background
    // change together between failure and success.
    QCOMPARE(part<ErpTintBox>("lastResult")->fill(), erpWithOpacity(QColor::fromRgba(0xFFC62828), 0.08));

    m_panel->setLastResult(
        ErpPrintResult{true, QStringLiteral("已推送"), {{QString(), QStringLiteral("收银台"), true}}});
    // Polls because the lines of the earlier result may be removed only after the event loop has
    // run.
    QTRY_COMPARE(texts("lastResultFailure"), QStringList{});
    QCOMPARE(texts("lastResultMessage"), QStringList{"已推送"});
    QCOMPARE(part<ErpTextLabel>("lastResultMessage")->color(), QColor::fromRgba(0xFF15803D));
    QCOMPARE(part<ErpTintBox>("lastResult")->fill(), erpWithOpacity(QColor::fromRgba(0xFF15803D), 0.08));

    // No result at all hides the whole box, not just its text.
    m_panel->setLastResult(std::nullopt);
    QVERIFY(!shows("lastResult"));
}

// Supplies main() and the QApplication that the panel's widgets need.
QTEST_MAIN(TestPrintReceiptPanel)
#include "tst_print_receipt_panel.moc"
