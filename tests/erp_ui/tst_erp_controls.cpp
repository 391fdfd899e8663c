/*
 * Checks the look and behaviour of the kit's widgets through Qt Test: layout geometry, pixels of
 * grabbed pictures, selection state, signals and dialog answers. Most tests build their widgets on
 * the stack, show them, wait until the window is up, then drive them with simulated clicks and
 * keys or direct calls. The application-wide theme is the state the tests share: it is set to
 * light before the first one, and a test that switches to dark puts light back at its end. Small
 * helpers turn widgets into images and search those for text or gaps, so expected positions need
 * not be tied to exact glyph shapes.
 */
#include "erp_ui/components/erp_chip.h"
#include "erp_ui/components/erp_date_picker.h"
#include "erp_ui/components/erp_elided_label.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_name_cell.h"
#include "erp_ui/components/erp_segmented_button.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"
#include "focus_ring_probe.h"

#include "erp_test_await.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QCoroSignal>
#include <QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

// Qt Test runs the private slots in declared order on one instance, with initTestCase first. The
// class has no data members, so what carries over from one test to the next is application state,
// above all the theme.
class TestErpControls : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void flowLayoutWraps();
    void flowLayoutAlignsRight();
    void buttonsShowAFocusRingFromTheKeyboard();
    void filledButtonInAColourOfItsOwn();
    void framelessFieldPaintsNoPanel();
    void fieldsShareOneLook();
    void dropDownsShowTheFieldsFocus();
    void unitsSitInsideTheField();
    void sliderIsDrawnInTheThemesColours();
    void segmentedIsExclusive();
    void segmentedCheckmark();
    void chipGroupChoice();
    void chipGroupDeselect();
    void filterChipToggles();
    void elidedLabel();
    void nameCellLines();
    void uyghurLineKeepsItsOrder();
    void nameCellDelegateInTable();
    void rangePickerRefusesOutsideLimits();
    void rangePickerAnswersFirstAndLast();
    void rangePickerOpensOnGivenRange();
    void rangePickerDismissChangesNothing();
    void rangePickerByMouse();
    void datePicker();
    void datePickerClampsInitial();
    void datePickerAwaited();
    void monthArrowsDrawnInTheBarsTextColour();
};

void TestErpControls::initTestCase()
{
    // Colours such as the unselected chip's 0xFFF1F3F6 are compared as fixed values further down,
    // so the theme has to be in place before any widget is built or painted.
    ErpTheme::apply(*qApp, ErpTheme::light());
}

// Puts a framed and a frameless line edit side by side on a magenta host and samples each one 4
// pixels in from its own left edge, at x = 4 and at x = 104. Magenta showing through proves that
// nothing was filled there. The host needs autoFillBackground, or its palette colour might not be
// painted at all.
void TestErpControls::framelessFieldPaintsNoPanel()
{
    QWidget host;
    host.setAutoFillBackground(true);
    QPalette pal = host.palette();
    pal.setColor(QPalette::Window, Qt::magenta);
    host.setPalette(pal);
    host.resize(200, 40);
    auto *framed = new QLineEdit(&host);
    framed->setGeometry(0, 0, 100, 40);
    auto *bare = new QLineEdit(&host);
    bare->setFrame(false);
    bare->setGeometry(100, 0, 100, 40);
    const QImage shot = host.grab().toImage();
    QVERIFY(shot.pixelColor(4, 20) != QColor(Qt::magenta));  // the panel's fill
    QCOMPARE(shot.pixelColor(104, 20), QColor(Qt::magenta)); // what lies under it shows
}

namespace {
// Returns a widget without a parent, so the caller has to hand it to a layout that adopts it. The
// fixed size makes size hint, minimum and maximum agree, which keeps the arithmetic of the layout
// tests exact.
QWidget *fixedBox(int w, int h)
{
    auto *box = new QWidget;
    box->setFixedSize(w, h);
    return box;
}
} // namespace

// Five boxes of 100 pixels with gaps of 8 between columns and 4 between rows. The gap counts
// between neighbours but not after the last box, so one row needs 5 * 100 + 4 * 8 = 532 pixels.
void TestErpControls::flowLayoutWraps()
{
    QWidget host;
    auto *flow = new ErpFlowLayout(&host, 8, 4);
    for (int i = 0; i < 5; ++i)
        flow->addWidget(fixedBox(100, 30));
    QCOMPARE(flow->sizeHint(), QSize(5 * 100 + 4 * 8, 30));
    QCOMPARE(flow->rowCount(532), 1);
    // One pixel short of 532 pushes the fifth box down, while four still fit in 4 * 100 + 3 * 8 =
    // 424.
    QCOMPARE(flow->rowCount(531), 2);
    QCOMPARE(flow->rowCount(100), 5);
    // Three boxes take 316 of the 320 pixels and a fourth would need 424, so the rest go to a
    // second row: 30 + 4 + 30 = 64.
    QCOMPARE(flow->heightForWidth(320), 2 * 30 + 4); // 3 + 2
    // The minimum is the size of the largest single item, since at worst each box gets a row of
    // its own.
    QCOMPARE(flow->minimumSize(), QSize(100, 30));
    host.resize(320, flow->heightForWidth(320));
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // The children come back in the order they were added, so index 3 is the fourth box, the first
    // one on the second row at y = 30 + 4.
    const QList<QWidget *> boxes = host.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(boxes.at(1)->geometry().topLeft(), QPoint(108, 0));
    QCOMPARE(boxes.at(3)->geometry().topLeft(), QPoint(0, 34)); // second row
    // Hidden items take no room.
    boxes.at(0)->hide();
    // Four boxes are left at this width, three on the first row and one on the second. The row
    // count stays at 2, so it is the narrower size hint below that shows the hidden box was left
    // out.
    QCOMPARE(flow->rowCount(320), 2);
    QCOMPARE(flow->sizeHint().width(), 4 * 100 + 3 * 8);
}

// Two boxes of different heights share one row, which is 50 + 8 + 50 = 108 wide and 30 high, as
// tall as the taller box. The shorter one shows where the vertical alignment puts an item in its
// row.
void TestErpControls::flowLayoutAlignsRight()
{
    QWidget host;
    auto *flow = new ErpFlowLayout(&host, 8, 8);
    flow->setAlignment(Qt::AlignRight);
    auto *a = fixedBox(50, 20);
    auto *b = fixedBox(50, 30);
    flow->addWidget(a);
    flow->addWidget(b);
    host.resize(300, 30);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // QRect::right() is left + width - 1, so a box flush with a 300 pixel host ends at 299.
    QCOMPARE(b->geometry().right(), 299);
    QCOMPARE(a->geometry().left(), 300 - 108);
    QCOMPARE(a->geometry().top(), 0); // at the top of its row
    flow->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The test invalidates the layout itself after changing the alignment. The new geometry
    // arrives through the event loop, so the next check polls instead of comparing once. Centred,
    // the 20 pixel box sits (30 - 20) / 2 = 5 down.
    flow->invalidate();
    QTRY_COMPARE(a->geometry().top(), 5); // centred in the row
    QCOMPARE(a->geometry().left(), 300 - 108);
    // With no horizontal flag the row falls back to the left edge, while the box drops to 30 - 20
    // = 10.
    flow->setAlignment(Qt::AlignBottom);
    flow->invalidate();
    QTRY_COMPARE(a->geometry().top(), 10);
    QCOMPARE(a->geometry().left(), 0);
}

namespace {
// The first column, from the left (or the right), holding a pixel of dark text; -1 when none does. Borders, fills and
// the focus colour of the fields are lighter; only the text (and the units beside it) is this dark.
int darkColumn(const QImage &image, bool fromLeft = true, int threshold = 70, int inset = 0)
{
    // Walks inwards from the chosen side, column by column, and stops at the first hit. The result
    // is an x counted from the left of the image even when the search starts at the right. The
    // inset is skipped on all four sides, which keeps borders out of the search.
    for (int i = inset; i < image.width() - inset; ++i) {
        const int x = fromLeft ? i : image.width() - 1 - i;
        for (int y = inset; y < image.height() - inset; ++y)
            if (qGray(image.pixel(x, y)) < threshold)
                return x;
    }
    return -1;
}

// The same for anything drawn inside the border, the muted units included.
int inkColumn(const QImage &image, bool fromLeft = true)
{
    // The higher threshold of 190 lets lighter grey count as ink. Borders could then match too, so
    // 3 pixels on each side are left out.
    return darkColumn(image, fromLeft, 190, 3);
}

// Converting to RGB32 gives each picture the same opaque pixel format, so qGray sees plain colours
// whatever format the grab had.
QImage pictureOf(QWidget *w)
{
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}
} // namespace

void TestErpControls::fieldsShareOneLook()
{
    // A line edit, a drop-down (shown and editable) and a notes box side by side in the editors' fields: one
    // height for the one-line inputs, the text of all of them at the same inset from the border.
    QWidget window;
    auto *col = new QVBoxLayout(&window);
    const QFont font = ErpText::bodySmall().font();
    auto *edit = new QLineEdit(QStringLiteral("国货"));
    auto *box = new QComboBox;
    box->addItem(QStringLiteral("国货"));
    auto *editable = new QComboBox;
    editable->setEditable(true);
    editable->setEditText(QStringLiteral("国货"));
    auto *notes = new QPlainTextEdit(QStringLiteral("国货"));
    notes->setFixedHeight(60);
    // The casts give the braced list one element type, which the loop needs to deduce it. One font
    // for all four keeps glyph shape and size out of the comparison, so a shifted start of the
    // text can come only from the widget's own padding.
    for (QWidget *w : {static_cast<QWidget *>(edit), static_cast<QWidget *>(box), static_cast<QWidget *>(editable),
                       static_cast<QWidget *>(notes)}) {
        w->setFont(font);
        col->addWidget(new ErpField(QStringLiteral("名称"), w));
    }
    window.resize(320, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A focused input can draw a text cursor and a focus border. Either could be taken for the
    // first dark column, so focus is cleared before the pictures are made.
    if (QWidget *focus = QApplication::focusWidget())
        focus->clearFocus();

    QCOMPARE(edit->height(), ErpMetrics::fieldHeight);
    QCOMPARE(box->height(), edit->height());
    QCOMPARE(editable->height(), edit->height());
    const int textX = darkColumn(pictureOf(edit));
    // Besides asking for some padding, this rejects -1, which darkColumn returns when it finds no
    // text. Without it, several blank pictures would agree with each other and pass.
    QVERIFY(textX > 6);
    for (QWidget *w : {static_cast<QWidget *>(box), static_cast<QWidget *>(editable), static_cast<QWidget *>(notes)})
        QVERIFY2(qAbs(darkColumn(pictureOf(w)) - textX) <= 1,
                 qPrintable(QStringLiteral("%1 starts its text at %2, the line edit at %3")
                                .arg(QString::fromLatin1(w->metaObject()->className()))
                                .arg(darkColumn(pictureOf(w)))
                                .arg(textX)));
    // A notes box's first line is as far from its top border as from its side.
    const QImage notesPicture = pictureOf(notes);
    // Searches row by row for the first dark pixel. The break leaves the inner loop, and the top <
    // 0 condition then ends the outer one. If no text is found, top stays -1 and fails the check
    // below.
    int top = -1;
    for (int y = 0; y < notesPicture.height() && top < 0; ++y)
        for (int x = 0; x < notesPicture.width(); ++x)
            if (qGray(notesPicture.pixel(x, y)) < 70) {
                top = y;
                break;
            }
    QVERIFY2(top >= 8, qPrintable(QString::number(top)));
}

void TestErpControls::dropDownsShowTheFieldsFocus()
{
    QWidget window;
    auto *row = new QHBoxLayout(&window);
    auto *edit = new QLineEdit;
    edit->setObjectName("edit");
    auto *box = new QComboBox;
    box->setObjectName("box");
    box->addItems({QStringLiteral("现金"), QStringLiteral("微信")});
    row->addWidget(edit);
    row->addWidget(box);
    window.show();
    // Waits for the window to be active, not merely exposed, because keyboard focus moves only
    // within an active window.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QStringList reached;
    // The probe's result is expected to be empty, meaning that no widget went without a ring. It
    // also fills reached with object names in the order focus arrived, which is why both inputs
    // were named above.
    QCOMPARE(FocusRingProbe::unringedAlongTab(&window, {edit, box}, 2, &reached), QStringList());
    QCOMPARE(reached, (QStringList{"edit", "box"}));
    // In the focus colour, as the line edit's.
    const QImage picture = pictureOf(box);
    bool focusColour = false;
    // Looks at the top three pixel rows in the middle of the box, where the border runs straight.
    // The channel differences are added up and may total up to 89, so a border pixel blended with
    // its surroundings still counts.
    const QColor focus = ErpTheme::current().inputFocus;
    for (int y = 0; y < 3 && !focusColour; ++y) {
        const QColor c = picture.pixelColor(box->width() / 2, y);
        focusColour =
            qAbs(c.red() - focus.red()) + qAbs(c.green() - focus.green()) + qAbs(c.blue() - focus.blue()) < 90;
    }
    QVERIFY(focusColour);
}

// Compares three fields with the same text and width: one plain, one with a unit before the digits
// and one with a unit after them. The plain field supplies the reference for where ink should
// start.
void TestErpControls::unitsSitInsideTheField()
{
    QWidget window;
    auto *col = new QVBoxLayout(&window);
    auto *plain = new QLineEdit(QStringLiteral("12"));
    auto *price = new QLineEdit(QStringLiteral("12"));
    erpFieldUnit(price, QStringLiteral("¥"));
    auto *rate = new QLineEdit(QStringLiteral("12"));
    erpFieldUnit(rate, QStringLiteral("折"), ErpUnitSide::trailing);
    for (QLineEdit *e : {plain, price, rate}) {
        e->setFixedWidth(200);
        col->addWidget(new ErpField(QStringLiteral("数值"), e));
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(erpFieldUnitOf(price), QStringLiteral("¥"));
    QCOMPARE(erpFieldUnitOf(plain), QString());

    // "¥" stands where a plain field's text starts, and the digits after it.
    if (QWidget *focus = QApplication::focusWidget())
        focus->clearFocus();
    const int textX = inkColumn(pictureOf(plain));
    QVERIFY(textX > 6);
    QVERIFY(qAbs(inkColumn(pictureOf(price)) - textX) <= 1);
    // The room for the sign comes from the left text margin, which must grow by more than the
    // sign's own width so that a gap remains before the digits.
    QVERIFY(price->textMargins().left() >
            plain->textMargins().left() + price->fontMetrics().horizontalAdvance(QStringLiteral("¥")));
    // "折" inside the right end of the field, as far in as the text is at the left; the digits start as usual.
    QVERIFY(qAbs((rate->width() - 1 - inkColumn(pictureOf(rate), false)) - textX) <= 2);
    // A trailing unit must not move the digits, so this comparison allows no tolerance.
    QCOMPARE(inkColumn(pictureOf(rate)), textX);
    // The unit keeps its room when the style polishes the field again.
    price->setStyle(price->style());
    QVERIFY(price->textMargins().left() > plain->textMargins().left());
}

void TestErpControls::sliderIsDrawnInTheThemesColours()
{
    QSlider slider(Qt::Horizontal);
    slider.setRange(0, 20);
    // Value 10 of 20 puts the thumb near x = 150 on the 300 pixel slider. The samples at 40 and
    // 260 are then both well clear of it, one on each side.
    slider.setValue(10);
    slider.resize(300, slider.sizeHint().height());
    slider.show();
    QVERIFY(QTest::qWaitForWindowExposed(&slider));
    const QImage picture = pictureOf(&slider);
    const int y = slider.height() / 2;
    // The part up to the thumb in the primary colour, the rest on the track colour.
    QCOMPARE(picture.pixelColor(40, y), ErpTheme::current().primary);
    QCOMPARE(picture.pixelColor(260, y), ErpTheme::current().progressTrack);
}

// Tabs through the three button kinds and an icon button and expects a ring on each, then checks
// that focus gained by a click shows none.
void TestErpControls::buttonsShowAFocusRingFromTheKeyboard()
{
    QWidget window;
    auto *row = new QHBoxLayout(&window);
    QList<QWidget *> buttons;
    for (const auto &[name, kind] :
         {std::pair{"filled", ErpButtonKind::filled}, std::pair{"outlined", ErpButtonKind::outlined},
          std::pair{"text", ErpButtonKind::text}}) {
        auto *b = new QPushButton(QStringLiteral("保存"));
        b->setObjectName(name);
        erpSetButtonKind(b, kind);
        buttons << b;
    }
    auto *icon = new QToolButton;
    icon->setObjectName("icon");
    icon->setAutoRaise(true);
    icon->setIcon(ErpIcons::icon(QStringLiteral("logout"), ErpTheme::semantic().textMuted, 20));
    icon->setIconSize(QSize(20, 20));
    buttons << icon;
    // The disabled button sits in the row but is left out of the list given to the probe. Tab
    // skips disabled widgets, so it must not turn up among the names reached.
    auto *disabled = new QPushButton(QStringLiteral("停用"));
    disabled->setObjectName("disabled");
    disabled->setEnabled(false);
    for (QWidget *b : buttons)
        row->addWidget(b);
    row->addWidget(disabled);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QStringList reached;
    QCOMPARE(FocusRingProbe::unringedAlongTab(&window, buttons, 4, &reached), QStringList());
    QCOMPARE(reached, (QStringList{"filled", "outlined", "text", "icon"}));

    // A click leaves the focus on the button but draws no ring.
    const QImage before = buttons[1]->grab().toImage();
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), buttons[1]);
    // Moves the pointer off the button, so that a hover look is not counted as a change at its
    // edge. The comparison polls because the repaint may come a little later.
    QTest::mouseMove(&window, QPoint(window.width() - 1, window.height() - 1));
    QTRY_COMPARE(FocusRingProbe::edgeChange(before, buttons[1]->grab().toImage()), 0);
}

// Gives one filled button its own colour and keeps a second as the reference for the theme's look.
// Both are 120 by 40, so the same sample point, 6 pixels in at half height, hits the same part of
// each.
void TestErpControls::filledButtonInAColourOfItsOwn()
{
    const QColor red = QColor::fromRgba(0xFFC62828);
    QPushButton own(QStringLiteral("确认作废")), plain(QStringLiteral("保存"));
    for (QPushButton *b : {&own, &plain}) {
        erpSetButtonKind(b, ErpButtonKind::filled);
        b->resize(120, 40);
    }
    erpSetButtonFill(&own, red);
    QCOMPARE(erpButtonFill(&own), red);
    QCOMPARE(erpButtonFill(&plain), ErpTheme::current().primary);
    // A pixel of the panel away from the label and the rounded corner.
    const auto fillOf = [](QPushButton &b) { return QColor(b.grab().toImage().pixel(6, 20)); };
    QCOMPARE(fillOf(own), red);
    QCOMPARE(fillOf(plain), ErpTheme::current().primary);
    // An invalid colour takes the override away and the button returns to the theme's primary
    // colour.
    erpSetButtonFill(&own, QColor());
    QCOMPARE(fillOf(own), ErpTheme::current().primary);
    // Disabled, it looks like any disabled filled button.
    own.setEnabled(false);
    plain.setEnabled(false);
    erpSetButtonFill(&own, red);
    QCOMPARE(fillOf(own), fillOf(plain));
}

// The three segments carry an invalid QVariant, true and false. An invalid value is distinct from
// false, so the first segment and the last can be told apart by value alone.
void TestErpControls::segmentedIsExclusive()
{
    ErpSegmentedButton seg;
    seg.addSegment(QStringLiteral("全部"), QVariant());
    seg.addSegment(QStringLiteral("启用"), true);
    seg.addSegment(QStringLiteral("停用"), false);
    seg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&seg));
    QSignalSpy changed(&seg, &ErpSegmentedButton::selectionChanged);
    // Nothing has been chosen yet, so the first segment added starts out selected.
    QCOMPARE(seg.selectedIndex(), 0);
    QVERIFY(!seg.selectedValue().isValid());

    QTest::mouseClick(seg.segment(2), Qt::LeftButton);
    QCOMPARE(seg.selectedIndex(), 2);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0), QVariant(false));
    QVERIFY(!seg.segment(0)->isChecked());

    // Choosing the selected segment again keeps it selected.
    QTest::mouseClick(seg.segment(2), Qt::LeftButton);
    QCOMPARE(seg.selectedIndex(), 2);
    QVERIFY(seg.segment(2)->isChecked());

    // From code: no signal.
    seg.setSelectedValue(true);
    QCOMPARE(seg.selectedIndex(), 1);
    // Still one signal in total, which covers both the repeated click above and the selection made
    // from code.
    QCOMPARE(changed.count(), 1);
    seg.setSelectedValue(QVariant());
    QCOMPARE(seg.selectedIndex(), 0);
}

// Measures size hints without showing the widgets. One control keeps the defaults, the other has
// check marks off and compact on.
void TestErpControls::segmentedCheckmark()
{
    ErpSegmentedButton with, without;
    for (ErpSegmentedButton *s : {&with, &without}) {
        s->addSegment(QStringLiteral("近 7 天"), 7);
        s->addSegment(QStringLiteral("近 30 天"), 30);
    }
    without.setShowCheckmark(false);
    without.setCompact(true);
    // The selected segment makes room for its check mark only when marks are shown.
    QVERIFY(with.segment(0)->sizeHint().width() > with.segment(1)->sizeHint().width() - 10);
    QVERIFY(with.segment(0)->sizeHint().width() > without.segment(0)->sizeHint().width());
    QCOMPARE(without.segment(0)->sizeHint().height(), 32);
    QCOMPARE(with.segment(0)->sizeHint().height(), 40);
}

void TestErpControls::chipGroupChoice()
{
    ErpChipGroup group;
    for (const auto &[label, code] : {std::pair{"全部", ""}, {"收入", "income"}, {"支出", "expense"}})
        group.addChip(QString::fromUtf8(label), QString::fromLatin1(code));
    group.setValue(QString());
    group.show();
    QVERIFY(QTest::qWaitForWindowExposed(&group));
    // The spy is created after the initial value is set, so the counts below cover only what the
    // clicks cause.
    QSignalSpy chosen(&group, &ErpChipGroup::chosen);
    QCOMPARE(group.value(), QVariant(QString()));

    QTest::mouseClick(group.chips().at(1), Qt::LeftButton);
    QCOMPARE(group.value(), QVariant(QStringLiteral("income")));
    QCOMPARE(chosen.count(), 1);
    QVERIFY(!group.chips().at(0)->isChecked());
    QVERIFY(group.chips().at(1)->isChecked());

    // The chosen chip again: nothing changes, nothing is sent.
    QTest::mouseClick(group.chips().at(1), Qt::LeftButton);
    QCOMPARE(group.value(), QVariant(QStringLiteral("income")));
    QVERIFY(group.chips().at(1)->isChecked());
    QCOMPARE(chosen.count(), 1);
    // Selected look comes from the theme unless set: the one chip look, filled in the primary colour.
    QCOMPARE(group.chips().at(1)->backgroundColor(), ErpTheme::current().primary);
    QCOMPARE(group.chips().at(1)->foregroundColor(), ErpTheme::current().onPrimary);
    // Choosing does not change a chip's width (its label turns semi-bold).
    QCOMPARE(group.chips().at(1)->sizeHint().width(), ErpChip(group.chips().at(1)->text()).sizeHint().width());
    QCOMPARE(group.chips().at(0)->backgroundColor().rgba(), 0xFFF1F3F6u);
    // Colours set on a single chip win over the theme's selected look.
    group.chips().at(1)->setSelectedColors(ErpTheme::brand(), QColor(Qt::white));
    QCOMPARE(group.chips().at(1)->backgroundColor().rgba(), 0xFF0E7C6Bu);
}

// With deselecting allowed, a click on the chosen chip clears the group. The value becomes an
// invalid QVariant and the signal is sent once with that same invalid value, so receivers must be
// ready for it.
void TestErpControls::chipGroupDeselect()
{
    ErpChipGroup group;
    group.addChip(QStringLiteral("现金"), QStringLiteral("现金"));
    group.addChip(QStringLiteral("微信"), QStringLiteral("微信"));
    group.setAllowDeselect(true);
    group.setValue(QStringLiteral("微信"));
    group.show();
    QVERIFY(QTest::qWaitForWindowExposed(&group));
    QSignalSpy chosen(&group, &ErpChipGroup::chosen);
    QTest::mouseClick(group.chips().at(1), Qt::LeftButton);
    QVERIFY(!group.value().isValid());
    QCOMPARE(chosen.count(), 1);
    QVERIFY(!chosen.at(0).at(0).isValid());
    QVERIFY(!group.chips().at(1)->isChecked());
}

void TestErpControls::filterChipToggles()
{
    ErpChip chip(QStringLiteral("只看偏慢/未动销"), ErpChip::Mode::filter);
    chip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chip));
    QSignalSpy toggled(&chip, &QAbstractButton::toggled);
    // Taken while the chip is unchecked; the check mark adds its own width once the chip is on.
    const int narrow = chip.sizeHint().width();
    QTest::mouseClick(&chip, Qt::LeftButton);
    QVERIFY(chip.isChecked());
    QVERIFY(chip.showsCheckmark());
    QVERIFY(chip.sizeHint().width() > narrow);
    QTest::mouseClick(&chip, Qt::LeftButton);
    QVERIFY(!chip.isChecked());
    QCOMPARE(toggled.count(), 2);

    ErpChip action(QStringLiteral("房租"), ErpChip::Mode::action);
    QVERIFY(!action.isCheckable());
}

void TestErpControls::elidedLabel()
{
    ErpElidedLabel label(QStringLiteral("一个相当长的商品名称需要被截断显示"));
    label.setTextStyle(ErpText::bodySmall());
    // At exactly its size hint the label must show the full text, so the hint may not be even a
    // pixel too small.
    label.resize(label.sizeHint());
    QVERIFY(!label.isElided());
    QCOMPARE(label.displayedText(), label.text());
    label.resize(80, label.height());
    QVERIFY(label.isElided());
    QVERIFY(label.displayedText().endsWith(QStringLiteral("…")));
    // The height is the larger of the font's own height and the text style's line height, so
    // neither can clip the glyphs.
    QCOMPARE(label.sizeHint().height(),
             qMax(QFontMetrics(ErpText::bodySmall().font()).height(), ErpText::bodySmall().lineHeightPx()));
    // The label stores a role rather than a fixed colour, which is why its colour changes below
    // when another theme is applied.
    label.setColorRole(ErpColorRole::faint);
    QCOMPARE(label.color(), ErpTheme::semantic().textFaint);
    ErpTheme::apply(*qApp, ErpTheme::dark());
    QCOMPARE(label.color().rgba(), 0xFF6B7480u); // follows the theme
    // The theme belongs to the whole application, so the light one is put back for the tests that
    // follow.
    ErpTheme::apply(*qApp, ErpTheme::light());
}

void TestErpControls::nameCellLines()
{
    ErpNameCell one(QStringLiteral("矿泉水"), QStringLiteral("  "));
    ErpNameCell two(QStringLiteral("矿泉水"), QStringLiteral("مىنېرال سۇ"));
    QVERIFY(!one.hasSecondLine()); // blank counts as none
    QVERIFY(two.hasSecondLine());
    QCOMPARE(one.sizeHint().height(), QFontMetrics(ErpNameCell::nameFont()).height());
    // Both lines need their full height: the name's line plus at least the height of the second
    // font.
    QVERIFY(two.sizeHint().height() > one.sizeHint().height() + QFontMetrics(ErpNameCell::secondFont()).height() - 1);
    // QFontInfo reports the font actually in use, not merely the one requested.
    QCOMPARE(QFontInfo(ErpNameCell::nameFont()).pixelSize(), 13);
    QCOMPARE(QFontInfo(ErpNameCell::secondFont()).pixelSize(), 11);
}

void TestErpControls::uyghurLineKeepsItsOrder()
{
    // "سۈت 500ML" (milk 500ML): read right to left, the size ends the text and so stands at its left end.
    // Drawn as a left-to-right paragraph it would jump to the right end.
    const QString ug = QStringLiteral("سۈت 500ML");
    const QFont font = ErpNameCell::secondFont();
    const QRect rect(0, 0, 300, 20);
    auto render = [&](const QString &text) {
        QImage img(rect.size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        QPainter p(&img);
        // Goes through the same static painting routine of the label that can be called without a
        // widget, on a white image where any darker pixel is ink.
        ErpElidedLabel::paintLine(&p, rect, text, font, Qt::black);
        return img;
    };
    const QImage mixed = render(ug);
    // The same string forced into a left-to-right paragraph, for contrast.
    QImage ltr(rect.size(), QImage::Format_ARGB32_Premultiplied);
    ltr.fill(Qt::white);
    {
        // The inner block ends the painter before the image is read.
        QPainter p(&ltr);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextForceLeftToRight, ug);
    }
    // The blank between the two words: where the first word drawn from the left ends.
    auto gapAt = [&](const QImage &img) {
        QList<bool> inkCol;
        for (int x = 0; x < img.width(); ++x) {
            bool any = false;
            for (int y = 0; y < img.height() && !any; ++y)
                any = qGray(img.pixel(x, y)) < 160;
            inkCol << any;
        }
        const int first = int(inkCol.indexOf(true));
        const int last = int(inkCol.lastIndexOf(true));
        int bestStart = -1, bestLen = 0;
        for (int x = first, run = 0; x <= last; ++x) {
            run = inkCol.at(x) ? 0 : run + 1;
            if (run > bestLen) {
                bestLen = run;
                bestStart = x - run + 1;
            }
        }
        return std::pair(first, bestStart);
    };
    // If "500ML" is drawn first, the gap begins about this far from the left edge. If the shorter
    // Uyghur word comes first, the gap begins clearly earlier, which is what the two checks below
    // tell apart.
    const int digitsWidth = QFontMetrics(font).horizontalAdvance(QStringLiteral("500ML"));
    const auto [mixedFirst, mixedGap] = gapAt(mixed);
    const auto [ltrFirst, ltrGap] = gapAt(ltr);
    QVERIFY(mixedFirst <= 2); // starts at the left, under the name
    QVERIFY2(qAbs(mixedGap - digitsWidth) <= 3, qPrintable(QString::number(mixedGap))); // "500ML" first
    QVERIFY2(ltrGap < digitsWidth - 5, qPrintable(QString::number(ltrGap)));            // left to right: the word first
    QVERIFY(ltrFirst <= 2);
    // And the line still starts at the left, under the name.
    ErpElidedLabel label(ug);
    // The label takes its direction from the text itself: Arabic letters make it right to left,
    // while Chinese with digits stays left to right.
    QCOMPARE(label.textDirection(), Qt::RightToLeft);
    ErpElidedLabel chinese(QStringLiteral("乌鲁木齐 12 号"));
    QCOMPARE(chinese.textDirection(), Qt::LeftToRight);
}

void TestErpControls::nameCellDelegateInTable()
{
    QStandardItemModel model(2, 1);
    model.setData(model.index(0, 0), QStringLiteral("牛奶"));
    // The delegate reads the second line from Qt::UserRole + 1. The other row has no data there
    // and so gets the height of a single line.
    model.setData(model.index(0, 0), QStringLiteral("سۈت"), Qt::UserRole + 1);
    model.setData(model.index(1, 0), QStringLiteral("面包"));
    QTableView view;
    // A view does not take ownership of its delegate, so the view is made its parent to have it
    // deleted.
    auto *delegate = new ErpNameCellDelegate(&view);
    view.setItemDelegateForColumn(0, delegate);
    view.setModel(&model);
    QStyleOptionViewItem opt;
    opt.initFrom(&view);
    const QSize two = delegate->sizeHint(opt, model.index(0, 0));
    const QSize one = delegate->sizeHint(opt, model.index(1, 0));
    QVERIFY(two.height() > one.height());
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(!view.grab().isNull()); // paints without trouble
}

// Limits are inclusive: the first and last day are accepted, while the day before, the day after
// and an invalid date are refused. A refusal leaves the days picked so far as they were.
void TestErpControls::rangePickerRefusesOutsideLimits()
{
    const QDate first(2020, 1, 1), last = QDate::currentDate().addDays(1);
    ErpDateRangePickerDialog dlg(nullptr, first, last, std::nullopt, QStringLiteral("选择退货日期范围"));
    QCOMPARE(dlg.calendar()->minimumDate(), first);
    QCOMPARE(dlg.calendar()->maximumDate(), last);
    QVERIFY(!dlg.chooseDay(QDate(2019, 12, 31)));
    QVERIFY(!dlg.chooseDay(last.addDays(1)));
    QVERIFY(!dlg.chooseDay(QDate()));
    QVERIFY(!dlg.pendingStart().isValid());
    QVERIFY(!dlg.confirmButton()->isEnabled()); // nothing picked yet
    QVERIFY(dlg.chooseDay(first));
    QVERIFY(!dlg.chooseDay(QDate(1999, 1, 1)));
    QCOMPARE(dlg.pendingStart(), first); // a refused day changes nothing
    QVERIFY(dlg.chooseDay(last));
    QCOMPARE(dlg.pendingEnd(), last);
    QCOMPARE(dlg.findChild<QLabel *>(QStringLiteral("erpPickerHelp"))->text(), QStringLiteral("选择退货日期范围"));
    QCOMPARE(dlg.calendar()->locale(), QLocale(QLocale::Chinese, QLocale::China));
}

// Picks 10, then 5, then 20 March. The 5th lies before the pending start, so it becomes the new
// start with no end, and the 20th completes the range as 5 to 20.
void TestErpControls::rangePickerAnswersFirstAndLast()
{
    ErpDateRangePickerDialog dlg(nullptr, QDate(2020, 1, 1), QDate(2030, 1, 1));
    QVERIFY(dlg.chooseDay(QDate(2024, 3, 10)));
    QVERIFY(dlg.chooseDay(QDate(2024, 3, 5))); // before the first: starts over from it
    QCOMPARE(dlg.pendingStart(), QDate(2024, 3, 5));
    QVERIFY(!dlg.pendingEnd().isValid());
    QVERIFY(dlg.chooseDay(QDate(2024, 3, 20)));
    QVERIFY(dlg.confirmButton()->isEnabled());
    QTest::mouseClick(dlg.confirmButton(), Qt::LeftButton);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.selectedRange(), std::optional(std::pair(QDate(2024, 3, 5), QDate(2024, 3, 20))));

    // Only a first day: a one-day range.
    ErpDateRangePickerDialog single(nullptr, QDate(2020, 1, 1), QDate(2030, 1, 1));
    single.chooseDay(QDate(2024, 5, 1));
    single.accept();
    QCOMPARE(single.selectedRange(), std::optional(std::pair(QDate(2024, 5, 1), QDate(2024, 5, 1))));
}

// A range passed in fills the pending days and enables the confirm button at once, yet
// selectedRange stays empty until the dialog is accepted.
void TestErpControls::rangePickerOpensOnGivenRange()
{
    const std::pair range(QDate(2024, 2, 1), QDate(2024, 2, 29));
    ErpDateRangePickerDialog dlg(nullptr, QDate(2020, 1, 1), QDate(2030, 1, 1), range);
    QCOMPARE(dlg.pendingStart(), range.first);
    QCOMPARE(dlg.pendingEnd(), range.second);
    QCOMPARE(dlg.calendar()->selectedDate(), range.first);
    QVERIFY(dlg.confirmButton()->isEnabled());
    QVERIFY(!dlg.selectedRange()); // nothing answered before confirming
    // A range outside the limits opens on none.
    ErpDateRangePickerDialog outside(nullptr, QDate(2020, 1, 1), QDate(2030, 1, 1),
                                     std::pair(QDate(2019, 5, 1), QDate(2019, 6, 1)));
    QVERIFY(!outside.pendingStart().isValid());
}

// A day picked before dismissal changes only the pending state. Both Escape and the cancel button
// leave selectedRange empty, even for a dialog that was opened on a range.
void TestErpControls::rangePickerDismissChangesNothing()
{
    ErpDateRangePickerDialog dlg(nullptr, QDate(2020, 1, 1), QDate(2030, 1, 1),
                                 std::pair(QDate(2024, 2, 1), QDate(2024, 2, 2)));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    dlg.chooseDay(QDate(2024, 4, 1));
    QTest::keyClick(&dlg, Qt::Key_Escape);
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QVERIFY(!dlg.selectedRange());
    ErpDateRangePickerDialog cancelled(nullptr, QDate(2020, 1, 1), QDate(2030, 1, 1));
    cancelled.show();
    cancelled.chooseDay(QDate(2024, 4, 1));
    QTest::mouseClick(cancelled.findChild<QPushButton *>(QStringLiteral("erpPickerCancel")), Qt::LeftButton);
    QVERIFY(!cancelled.selectedRange());
}

void TestErpControls::rangePickerByMouse()
{
    // Real clicks on the calendar grid: a day outside the limits cannot be picked.
    const QDate today(2024, 6, 12);
    ErpDateRangePickerDialog dlg(nullptr, QDate(2024, 6, 10), QDate(2024, 6, 20));
    dlg.calendar()->setCurrentPage(2024, 6);
    dlg.resize(420, 460);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // This is the object name Qt's calendar gives its inner table; the clicks must go to that
    // table's viewport.
    auto *grid = dlg.calendar()->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    QVERIFY(grid);
    // Finds a day's cell by its displayed number and returns its centre. Row 0 holds the day
    // names. The grid also shows days of the neighbouring months, so numbers above 20 in the first
    // two weeks and below 10 in the last rows are passed over: without this, 27 would match 27 May
    // before 27 June. Returns a null point when nothing matches.
    auto cellOf = [&](QDate d) -> QPoint {
        auto *m = grid->model();
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c)
                if (m->data(m->index(r, c)).toString() == QString::number(d.day()) && r > 0 &&
                    !(r < 3 && d.day() > 20) && !(r > 4 && d.day() < 10))
                    return grid->visualRect(m->index(r, c)).center();
        return {};
    };
    // With limits from 10 to 20 June, the clicks alternate: the 5th is ignored, the 12th starts
    // the range, the 25th is ignored and the 18th ends it.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellOf(QDate(2024, 6, 5)));
    QVERIFY(!dlg.pendingStart().isValid());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellOf(today));
    QCOMPARE(dlg.pendingStart(), today);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellOf(QDate(2024, 6, 25)));
    QVERIFY(!dlg.pendingEnd().isValid());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellOf(QDate(2024, 6, 18)));
    QCOMPARE(dlg.pendingEnd(), QDate(2024, 6, 18));
}

// A refused day keeps the current one. An accepted day moves it, but selectedDate stays empty
// until accept() and remains so after reject().
void TestErpControls::datePicker()
{
    ErpDatePickerDialog dlg(nullptr, QDate(2024, 7, 1), QDate(2024, 1, 1), QDate(2026, 1, 1),
                            QStringLiteral("报价有效期至"));
    QCOMPARE(dlg.currentDay(), QDate(2024, 7, 1));
    QVERIFY(!dlg.chooseDay(QDate(2023, 12, 31)));
    QVERIFY(!dlg.chooseDay(QDate(2026, 1, 2)));
    QCOMPARE(dlg.currentDay(), QDate(2024, 7, 1));
    QVERIFY(dlg.chooseDay(QDate(2025, 2, 3)));
    QVERIFY(!dlg.selectedDate());
    dlg.accept();
    QCOMPARE(dlg.selectedDate(), std::optional(QDate(2025, 2, 3)));
    QCOMPARE(dlg.findChild<QLabel *>(QStringLiteral("erpPickerHelp"))->text(), QStringLiteral("报价有效期至"));

    ErpDatePickerDialog dismissed(nullptr, QDate(2024, 7, 1), QDate(2024, 1, 1), QDate(2026, 1, 1));
    dismissed.chooseDay(QDate(2025, 2, 3));
    dismissed.reject();
    QVERIFY(!dismissed.selectedDate());
}

// An initial day outside the limits is moved to the nearer one: 1990 becomes the first day of
// 2000, and 2040 becomes 1 January 2030.
void TestErpControls::datePickerClampsInitial()
{
    ErpDatePickerDialog before(nullptr, QDate(1990, 1, 1), QDate(2000, 1, 1), QDate(2030, 1, 1));
    QCOMPARE(before.currentDay(), QDate(2000, 1, 1));
    ErpDatePickerDialog after(nullptr, QDate(2040, 1, 1), QDate(2000, 1, 1), QDate(2030, 1, 1));
    QCOMPARE(after.currentDay(), QDate(2030, 1, 1));
    // Limits the wrong way round leave a single allowed day instead of failing.
    ErpDatePickerDialog inverted(nullptr, QDate(2024, 1, 1), QDate(2024, 5, 1), QDate(2024, 1, 1));
    // The last day is raised to the first, 1 May, and the initial day of 1 January is then moved
    // up to it as well.
    QCOMPARE(inverted.lastDate(), QDate(2024, 5, 1));
    QCOMPARE(inverted.currentDay(), QDate(2024, 5, 1));
}

namespace {
// Opens the dialog and suspends until it finishes, then yields the picked day, or nothing when it
// was not accepted. The caller keeps ownership of the dialog.
QCoro::Task<std::optional<QDate>> pickWith(ErpDatePickerDialog *dlg)
{
    // The dialog may be deleted while the coroutine is suspended. The QPointer turns null in that
    // case, so it is tested before the dialog is touched again.
    QPointer<ErpDatePickerDialog> guard(dlg);
    // open() returns at once, unlike exec(), which leaves the waiting to co_await.
    dlg->open();
    const int result = co_await qCoro(dlg, &QDialog::finished);
    if (!guard || result != QDialog::Accepted)
        co_return std::nullopt;
    auto picked = guard->selectedDate();
    co_return picked;
}
} // namespace

void TestErpControls::datePickerAwaited()
{
    QWidget window;
    window.show();
    auto *dlg = new ErpDatePickerDialog(&window, QDate(2024, 7, 1), QDate(2024, 1, 1), QDate(2026, 1, 1));
    // The answer has to be scheduled before the wait begins, because the lines after ERP_AWAIT run
    // only once there is a result. Passing dlg as the context object cancels the timer if the
    // dialog goes away first.
    QTimer::singleShot(50, dlg, [dlg] {
        dlg->chooseDay(QDate(2024, 8, 8));
        QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("erpPickerOk")), Qt::LeftButton);
    });
    const auto picked = ERP_AWAIT(pickWith(dlg));
    QCOMPARE(picked, std::optional(QDate(2024, 8, 8)));
    // Deleting the dialog here also removes it from its parent window, so the window does not
    // delete it a second time.
    delete dlg;
}

// The month arrows are the kit's chevrons in the bar's text colour, in both themes and in both pickers (the style's own
// left arrow was grey on the teal bar), and they still turn the month.
void TestErpControls::monthArrowsDrawnInTheBarsTextColour()
{
    for (bool dark : {false, true}) {
        // The theme is applied before the pickers are built, so each round checks arrows created
        // under that theme.
        ErpTheme::apply(*qApp, dark ? ErpTheme::dark() : ErpTheme::light());
        const QColor onBar = ErpTheme::current().onPrimary;
        ErpDatePickerDialog single(nullptr, QDate(2024, 7, 1), QDate(2024, 1, 1), QDate(2026, 1, 1));
        ErpDateRangePickerDialog range(nullptr, QDate(2024, 1, 1), QDate(2026, 1, 1));
        for (QCalendarWidget *cal : {single.calendar(), range.calendar()}) {
            for (const char *name : {"qt_calendar_prevmonth", "qt_calendar_nextmonth"}) {
                auto *arrow = cal->findChild<QToolButton *>(QLatin1String(name));
                QVERIFY2(arrow, name);
                const QImage img = arrow->icon().pixmap(arrow->iconSize()).toImage();
                int drawn = 0;
                for (int y = 0; y < img.height(); ++y)
                    for (int x = 0; x < img.width(); ++x) {
                        const QColor c = img.pixelColor(x, y);
                        // Pixels less than half opaque are background or the soft edge of the
                        // glyph. The rest must match the bar's text colour to within 7 per
                        // channel, which leaves room for rounding.
                        if (c.alpha() < 128)
                            continue;
                        ++drawn;
                        QVERIFY2(qAbs(c.red() - onBar.red()) < 8 && qAbs(c.green() - onBar.green()) < 8 &&
                                     qAbs(c.blue() - onBar.blue()) < 8,
                                 qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(name), c.name())));
                    }
                // An icon with no solid pixels would pass the colour check without being tested,
                // so some must be drawn. That is required only when the icon font has a family
                // name, since without the font there may be no glyph.
                if (!ErpIcons::family().isEmpty())
                    QVERIFY2(drawn > 10, name);
            }
        }
        QToolButton *next = single.calendar()->findChild<QToolButton *>(QStringLiteral("qt_calendar_nextmonth"));
        // The picker opened on July 2024, so one step forward must show month 8.
        next->click();
        QCOMPARE(single.calendar()->monthShown(), 8);
    }
    // The loop ends on the dark theme, so the light one is put back.
    ErpTheme::apply(*qApp, ErpTheme::light());
}

// Provides main() with a QApplication, which widgets need. The .moc file is included after it
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestErpControls)
#include "tst_erp_controls.moc"
