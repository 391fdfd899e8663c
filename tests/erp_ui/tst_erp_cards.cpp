/*
 * Checks the look and layout of ErpCard, ErpStatCard and ErpStatusBadge through real widgets:
 * sizes, positions, colours and which texts fit. Much depends on the width a widget has at the
 * moment, so the tests resize it and then read what it reports. Where a layout has to react first,
 * they show the widget and wait for the event loop. The light theme is the common starting point,
 * and the test that switches to dark switches back.
 */
#include "erp_ui/components/erp_card.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_status_badge.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <limits>

class TestErpCards : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cardHeader();
    void cardBodyFillsBoundedHeight();
    void statDelta_data();
    void statDelta();
    void statLoadingAndTap();
    void statSuffixGivesWay();
    void statFigureTakesTheLargestSizeThatHoldsIt();
    void statCardFollowsItsWidthInALayout();
    void badgeColors_data();
    void badgeColors();
    void badgeSizes();
};

// Qt Test calls this once before the other slots, so fonts and colours are set before the first
// widget is made.
void TestErpCards::initTestCase()
{
    ErpTheme::apply(*qApp, ErpTheme::light());
}

void TestErpCards::cardHeader()
{
    ErpCard plain;
    QVERIFY(!plain.hasHeader());
    // isHidden is asked, not isVisible, because this card is never shown and isVisible would be
    // false for any child. The header widget exists even without a title.
    QVERIFY(plain.findChild<QWidget *>(QStringLiteral("erpCardHeader"))->isHidden());

    ErpCard subtitleOnly;
    subtitleOnly.setSubtitle(QStringLiteral("近 7 天"));
    QVERIFY(!subtitleOnly.hasHeader()); // a subtitle without a title is not shown
    QVERIFY(subtitleOnly.findChild<QWidget *>(QStringLiteral("erpCardHeader"))->isHidden());

    ErpCard titled(QStringLiteral("销售趋势"), QStringLiteral("近 7 天"));
    titled.resize(400, 300);
    titled.show();
    // isVisible is true only once the window itself is shown, and the position below needs a
    // finished layout.
    QVERIFY(QTest::qWaitForWindowExposed(&titled));
    QVERIFY(titled.hasHeader());
    QVERIFY(titled.findChild<QWidget *>(QStringLiteral("erpCardTitle"))->isVisible());
    QVERIFY(titled.findChild<QWidget *>(QStringLiteral("erpCardSubtitle"))->isVisible());
    // Header insets: 16 left, 12 top.
    const QPoint titlePos = titled.findChild<QWidget *>(QStringLiteral("erpCardTitle"))->mapTo(&titled, QPoint());
    QCOMPARE(titlePos, QPoint(16, 12));
}

void TestErpCards::cardBodyFillsBoundedHeight()
{
    ErpCard card(QStringLiteral("列表"));
    card.setPadding(0);
    auto *body = new QLabel(QStringLiteral("行"));
    // An expanding policy lets the label take all the height left over; a plain QLabel would
    // prefer the height of its text.
    body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    card.setBody(body);
    card.resize(300, 400);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    const QRect header = card.findChild<QWidget *>(QStringLiteral("erpCardHeader"))->geometry();
    // The body must reach from the header to the card's lower edge; the 4 pixels leave room for
    // the border and the edge coordinates.
    QVERIFY(body->height() >= 400 - header.bottom() - 4);
    QCOMPARE(body->width(), 300 - 2); // padding 0: only the border

    card.setPadding(16);
    // The layout moves the body on a later event, hence the retry. The 16 is measured from the
    // card's outer edge, so the border lies within the padding and is not added to it.
    QTRY_COMPARE(body->mapTo(&card, QPoint()).x(), 16);
}

// The sign, direction and colour follow the rounded figure, not the raw one. Colours are written
// as 0xAARRGGBB.
void TestErpCards::statDelta_data()
{
    QTest::addColumn<bool>("given");
    QTest::addColumn<double>("delta");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("rising");
    QTest::addColumn<uint>("color");
    QTest::newRow("zero rises") << true << 0.0 << "+0.0%" << true << 0xFF15803Du;
    QTest::newRow("falling") << true << -3.24 << "-3.2%" << false << 0xFFC62828u;
    // 12.35 has no exact binary form and is stored slightly below that value, so one decimal gives
    // 12.3 and not 12.4.
    QTest::newRow("rising") << true << 12.35 << "+12.3%" << true << 0xFF15803Du;
    // -0.04 rounds to zero, so the card shows a plus sign and the rising colour, never "-0.0%".
    QTest::newRow("a fall that rounds to zero is zero") << true << -0.04 << "+0.0%" << true << 0xFF15803Du;
    QTest::newRow("large change is grouped") << true << 1234.5 << "+1,234.5%" << true << 0xFF15803Du;
    QTest::newRow("not a number falls") << true << std::numeric_limits<double>::quiet_NaN() << "—" << false
                                        << 0xFFC62828u;
    // Without a change, the text is empty and rising is false. The colour in this row is not
    // compared.
    QTest::newRow("none") << false << 0.0 << "" << false << 0xFFC62828u;
}

void TestErpCards::statDelta()
{
    QFETCH(bool, given);
    QFETCH(double, delta);
    QFETCH(QString, text);
    QFETCH(bool, rising);
    QFETCH(uint, color);
    ErpStatCard card(QStringLiteral("今日销售"), QStringLiteral("¥1,200.00"),
                     ErpIcons::icon(ErpIconName::info, Qt::black));
    // Measured before a change is set, so the test can tell whether the extra row adds height, or
    // leaves it alone when there is none.
    const int heightWithout = card.sizeHint().height();
    if (given)
        card.setDelta(delta, QStringLiteral("较昨日"));
    QCOMPARE(card.deltaText(), text);
    QCOMPARE(card.deltaRising(), rising);
    if (given) {
        QCOMPARE(card.deltaColor().rgba(), color);
        QVERIFY(card.sizeHint().height() > heightWithout); // the change row takes room
    } else {
        QCOMPARE(card.sizeHint().height(), heightWithout);
    }
    // The sign colours do not follow the theme.
    ErpTheme::apply(*qApp, ErpTheme::dark());
    if (given)
        QCOMPARE(card.deltaColor().rgba(), color);
    ErpTheme::apply(*qApp, ErpTheme::light());
}

void TestErpCards::statLoadingAndTap()
{
    ErpStatCard card(QStringLiteral("订单数"), QStringLiteral("12"));
    QCOMPARE(card.accent().rgba(), 0xFF0E7C6Bu);
    card.setAccent(QColor::fromRgba(0xFF2563EB));
    QCOMPARE(card.accent().rgba(), 0xFF2563EBu);
    // Loading stays on to the end of the test, so the tap counted below also shows that a loading
    // card can be tapped.
    card.setLoading(true);
    QVERIFY(card.isLoading());
    card.resize(240, card.sizeHint().height());
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    // The spy watches both clicks; its count of 0 after the first shows that a card must be made
    // tappable before it reports one.
    QSignalSpy tapped(&card, &ErpStatCard::tapped);
    QTest::mouseClick(&card, Qt::LeftButton);
    QCOMPARE(tapped.count(), 0); // not tappable
    card.setTappable(true);
    QTest::mouseClick(&card, Qt::LeftButton);
    QCOMPARE(tapped.count(), 1);
}

void TestErpCards::statSuffixGivesWay()
{
    ErpStatCard card(QStringLiteral("本页净变动"), QStringLiteral("-165.00"));
    card.setSuffix(QStringLiteral("另有 6 条调拨/其他"));
    card.resize(card.sizeHint());
    // On a shared line the suffix begins with a space that parts it from the figure. On a line of
    // its own, further down, that space is gone.
    QCOMPARE(card.shownValueLine(), std::make_pair(QStringLiteral("-165.00"), QStringLiteral(" 另有 6 条调拨/其他")));

    QVERIFY(!card.suffixWraps());

    // Too narrow for both: the figure stays whole and the suffix, whole too, goes to a line of its own, for which
    // the card asks for more height.
    const int oneLine = card.sizeHint().height();
    // 40 pixels less than the preferred width is too little for both texts, while the figure alone
    // still fits.
    card.resize(card.sizeHint().width() - 40, card.height());
    QVERIFY(card.suffixWraps());
    QCOMPARE(card.shownValueLine(), std::make_pair(QStringLiteral("-165.00"), QStringLiteral("另有 6 条调拨/其他")));
    QVERIFY(card.sizeHint().height() > oneLine);

    // Narrower still, the figure stays whole in smaller type.
    card.resize(100, card.height());
    QCOMPARE(card.shownValueLine().first, QStringLiteral("-165.00"));
    // The card keeps 34 pixels of its width for itself, so at 100 pixels the figure has 66 to fit
    // into.
    QVERIFY(QFontMetrics(card.valueFont()).horizontalAdvance(QStringLiteral("-165.00")) <= card.width() - 34);
}

void TestErpCards::statFigureTakesTheLargestSizeThatHoldsIt()
{
    // At every width, the figure's size is the largest whole size from 28 down to 14 that holds it, as trying each
    // size in turn from the top would find; at 14 it stays, held or not.
    const QString figure = QStringLiteral("¥12,345,678.90");
    const auto advanceAt = [&](qreal size) {
        return QFontMetrics(ErpText::displayMedium().withSize(size).font()).horizontalAdvance(figure);
    };
    ErpStatCard card(QStringLiteral("本月销售"), figure);
    // The widths run from nothing to ample. At 0 the room is -34, so no size fits and the smallest
    // must be used.
    for (const int width : {0, 40, 120, 180, 200, 230, 260, 300, 340, 600}) {
        card.resize(width, 120);
        // A plain search from the top gives the expected size: it steps down by 1 until the figure
        // fits or 14 is reached.
        qreal expected = 28;
        while (expected > 14 && advanceAt(expected) > width - 34)
            expected -= 1;
        // Sizes are in pixels and the font reports points, at 96 pixels and 72 points to the inch:
        // 28 becomes 21 and 14 becomes 10.5.
        QCOMPARE(card.valueFont().pointSizeF(), expected * 72.0 / 96.0);
    }
}

void TestErpCards::statCardFollowsItsWidthInALayout()
{
    // A card's first height is asked for before it has its width (a new widget is 100 px wide, where the suffix
    // goes to a line of its own): shown wide, it gives that line back, and follows its width from then on.
    QWidget host;
    auto *row = new QHBoxLayout(&host);
    auto *card = new ErpStatCard(QStringLiteral("本页单据"), QStringLiteral("20"), QIcon(), &host);
    card->setSuffix(QStringLiteral("共 24 单"));
    // Aligned to the top, the card keeps its own preferred height. Otherwise the row would stretch
    // it to the host's height and the comparisons below would say nothing.
    row->addWidget(card, 0, Qt::AlignTop);
    host.resize(600, 300);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QVERIFY(!card->suffixWraps());
    QTRY_COMPARE(card->height(), card->sizeHint().height());
    const int wide = card->height();
    // Just above the card's minimum width, so the suffix no longer fits beside the figure and the
    // card has to grow.
    host.resize(card->minimumSizeHint().width() + 20, 300);
    QTRY_VERIFY(card->suffixWraps());
    QTRY_VERIFY(card->height() > wide);
    host.resize(600, 300);
    // Returning to exactly the first height shows that the second line's room is given back and
    // does not add up over resizes.
    QTRY_COMPARE(card->height(), wide);
}

// The kind travels as an int and is cast back in the test, so the enum needs no meta-type
// declaration. A given colour counts only for the custom kind, which without one falls back to the
// draft grey.
void TestErpCards::badgeColors_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QColor>("given");
    QTest::addColumn<uint>("color");
    const QColor purple = QColor::fromRgba(0xFF7C3AED);
    QTest::newRow("draft") << int(ErpStatusKind::draft) << QColor() << 0xFF6B7480u;
    QTest::newRow("pending") << int(ErpStatusKind::pending) << QColor() << 0xFFB45309u;
    QTest::newRow("active") << int(ErpStatusKind::active) << QColor() << 0xFF2563EBu;
    QTest::newRow("done ignores a colour") << int(ErpStatusKind::done) << purple << 0xFF15803Du;
    QTest::newRow("voided") << int(ErpStatusKind::voided) << QColor() << 0xFF9AA3AFu;
    QTest::newRow("custom uses it") << int(ErpStatusKind::custom) << purple << 0xFF7C3AEDu;
    QTest::newRow("custom without colour") << int(ErpStatusKind::custom) << QColor() << 0xFF6B7480u;
}

void TestErpCards::badgeColors()
{
    QFETCH(int, kind);
    QFETCH(QColor, given);
    QFETCH(uint, color);
    ErpStatusBadge badge(QStringLiteral("已完成"), ErpStatusKind(kind));
    // An invalid QColor in the table means that no colour was given, so the setter is not called
    // at all.
    if (given.isValid())
        badge.setColor(given);
    QCOMPARE(badge.color().rgba(), color);
    // Drawn: fill at 12 % over the page, text in the colour.
    badge.resize(badge.sizeHint());
    QImage img(badge.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    // With DrawChildren alone the widget's window background is left out, so the white page stays
    // behind the translucent fill.
    badge.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    // Three pixels from the left at half height lies inside the fill but before the text, so only
    // the fill is sampled.
    const QColor inside = img.pixelColor(3, badge.height() / 2);
    const QColor expected = QColor::fromRgba(color);
    // Blends one channel over white at 12 %. For the draft grey, red is 107: 255 - 148 * 0.12 =
    // 237.24, rounded to 237. The tolerance of 3 absorbs rounding in the painting.
    auto mix = [](int c) { return qRound(255 + (c - 255) * 0.12); };
    QVERIFY(qAbs(inside.red() - mix(expected.red())) <= 3);
    QVERIFY(qAbs(inside.blue() - mix(expected.blue())) <= 3);
}

void TestErpCards::badgeSizes()
{
    ErpStatusBadge normal(QStringLiteral("进行中"), ErpStatusKind::active);
    ErpStatusBadge dense(QStringLiteral("进行中"), ErpStatusKind::active);
    dense.setDense(true);
    QCOMPARE(normal.sizeHint().height(), 22);
    QCOMPARE(dense.sizeHint().height(), 18);
    // Both badges carry the same text, so the smaller width can only come from the dense style.
    QVERIFY(dense.sizeHint().width() < normal.sizeHint().width()); // 6 insets and 10-pixel text
}

// Widgets need a QApplication, which this main creates, unlike a guiless one.
QTEST_MAIN(TestErpCards)
#include "tst_erp_cards.moc"
