/*
 * Pins the design values of the light and dark themes and the type scale, and checks that they
 * reach real widgets and painting. The first tests only read the data that ErpTheme::light(),
 * dark() and ErpText return. Others call ErpTheme::apply, which changes the style, palette and
 * font of the whole application, so they put the light theme back at their end. Two tests paint
 * into an image and sample pixels, because the look of a field or a progress track cannot be read
 * from a property.
 */
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleOption>
#include <QRawFont>
#include <QtTest>

#include <cmath>

// A slot ending in _data fills a table, and the slot of the same name runs once per row. The order
// matters for applySwitchesTheme, which expects the light theme on entry: the slots before it only
// read theme data.
class TestErpTheme : public QObject
{
    Q_OBJECT
private slots:
    void semanticColors_data();
    void semanticColors();
    void baseColorsAndRoles();
    void inputHintSameInBothThemes();
    void lerp();
    void applySwitchesTheme();
    void typeScale_data();
    void typeScale();
    void monoAndMoney();
    void installedFaces();
    void notesBoxLooksLikeAField();
    void busyLineTrackFollowsTheTheme();
};

namespace {
using Slot = QColor ErpSemanticColors::*;
}
// Lets the pointer to member travel as a column value in the test table. It stands outside the
// unnamed namespace because the macro specialises a Qt template and has to be used at global
// scope.
Q_DECLARE_METATYPE(Slot)

void TestErpTheme::semanticColors_data()
{
    // Each row names a colour by pointer to member, so one test body can check the field in both
    // themes. The numbers are 0xAARRGGBB, and the leading FF demands a fully opaque colour.
    QTest::addColumn<Slot>("slot");
    QTest::addColumn<uint>("light");
    QTest::addColumn<uint>("dark");
    QTest::newRow("successColor") << &ErpSemanticColors::successColor << 0xFF15803Du << 0xFF4ADE80u;
    QTest::newRow("successBg") << &ErpSemanticColors::successBg << 0xFFEAF7EEu << 0xFF13301Du;
    QTest::newRow("warningColor") << &ErpSemanticColors::warningColor << 0xFFB45309u << 0xFFFBBF24u;
    QTest::newRow("warningBg") << &ErpSemanticColors::warningBg << 0xFFFEF6E7u << 0xFF332510u;
    QTest::newRow("dangerColor") << &ErpSemanticColors::dangerColor << 0xFFC62828u << 0xFFF87171u;
    QTest::newRow("dangerBg") << &ErpSemanticColors::dangerBg << 0xFFFDECECu << 0xFF37191Au;
    QTest::newRow("infoColor") << &ErpSemanticColors::infoColor << 0xFF0369A1u << 0xFF38BDF8u;
    QTest::newRow("infoBg") << &ErpSemanticColors::infoBg << 0xFFEAF4FBu << 0xFF0C2A3Au;
    QTest::newRow("borderColor") << &ErpSemanticColors::borderColor << 0xFFE4E8EDu << 0xFF333940u;
    QTest::newRow("borderStrong") << &ErpSemanticColors::borderStrong << 0xFFCDD3DBu << 0xFF464E57u;
    QTest::newRow("panelColor") << &ErpSemanticColors::panelColor << 0xFFFCFCFDu << 0xFF1E2228u;
    QTest::newRow("textMuted") << &ErpSemanticColors::textMuted << 0xFF6B7480u << 0xFF9AA3AFu;
    QTest::newRow("textFaint") << &ErpSemanticColors::textFaint << 0xFF9AA3AFu << 0xFF6B7480u;
}

void TestErpTheme::semanticColors()
{
    QFETCH(Slot, slot);
    QFETCH(uint, light);
    QFETCH(uint, dark);
    // The .* operator picks the row's field out of the semantic colours. Comparing rgba() instead
    // of rgb() includes the alpha value.
    QCOMPARE((ErpTheme::light().semantic.*slot).rgba(), light);
    QCOMPARE((ErpTheme::dark().semantic.*slot).rgba(), dark);
}

void TestErpTheme::baseColorsAndRoles()
{
    const ErpThemeData l = ErpTheme::light(), d = ErpTheme::dark();
    QCOMPARE(l.surface.rgba(), 0xFFFFFFFFu);
    QCOMPARE(d.surface.rgba(), 0xFF16191Du);
    QCOMPARE(l.canvas.rgba(), 0xFFF8FAFBu);
    QCOMPARE(l.text.rgba(), 0xFF24282Eu);
    QCOMPARE(d.text.rgba(), 0xFFF1F3F6u);
    QCOMPARE(l.primary.rgba(), 0xFF0E7C6Bu);
    QCOMPARE(d.primary.rgba(), 0xFF0E7C6Bu);
    QCOMPARE(l.error.rgba(), 0xFFC62828u);
    QCOMPARE(d.error.rgba(), 0xFFF87171u);
    // The base colours feed their slots.
    QCOMPARE(l.semantic.borderColor, l.line);
    QCOMPARE(d.semantic.panelColor, d.panel);
    QCOMPARE(d.semantic.textMuted, d.muted);
    // The muted and faint greys swap between the themes.
    QCOMPARE(l.semantic.textMuted, d.semantic.textFaint);
    QCOMPARE(l.semantic.textFaint, d.semantic.textMuted);
    // Tab indicator darker in the dark theme, selected label the same teal in both.
    QCOMPARE(l.tabIndicator.rgba(), 0xFF0E7C6Bu);
    QCOMPARE(d.tabIndicator.rgba(), 0xFF0A6558u);
    QCOMPARE(d.tabSelectedLabel.rgba(), 0xFF0E7C6Bu);
    QCOMPARE(l.snackBg.rgba(), 0xFF24282Eu);
    QCOMPARE(d.snackBg.rgba(), 0xFF272C33u);
    // Palette: page background and text.
    QCOMPARE(l.palette.color(QPalette::Window), l.canvas);
    QCOMPARE(d.palette.color(QPalette::Text), d.text);
    // The selection colour is the same teal as primary, in the dark theme too.
    QCOMPARE(d.palette.color(QPalette::Highlight).rgba(), 0xFF0E7C6Bu);
}

void TestErpTheme::inputHintSameInBothThemes()
{
    // The hint grey is fixed at 9AA3AF. That is the light theme's faint text but the dark theme's
    // muted text, so it cannot be tied to one semantic slot for both.
    for (const ErpThemeData &t : {ErpTheme::light(), ErpTheme::dark()}) {
        QCOMPARE(t.inputHint.rgba(), 0xFF9AA3AFu);
        QCOMPARE(t.palette.color(QPalette::PlaceholderText).rgba(), 0xFF9AA3AFu);
        QCOMPARE(t.inputLabel, t.muted); // the label follows the theme's muted colour
    }
    QCOMPARE(ErpTheme::dark().inputFill.rgba(), 0xFF16191Du);
    QCOMPARE(ErpTheme::light().inputFill.rgba(), 0xFFFFFFFFu);
}

void TestErpTheme::lerp()
{
    const ErpSemanticColors l = ErpTheme::light().semantic, d = ErpTheme::dark().semantic;
    // The ends must be exact, with no rounding drift, so that a finished transition equals the
    // target theme.
    QCOMPARE(l.lerp(d, 0), l);
    QCOMPARE(l.lerp(d, 1), d);
    const ErpSemanticColors mid = l.lerp(d, 0.5);
    // 0xFF15803D -> 0xFF4ADE80 halfway.
    QCOMPARE(mid.successColor.rgba(), qRgba(0x30, 0xAF, 0x5F, 0xFF));
    QCOMPARE(mid.textMuted.rgba(), mid.textFaint.rgba()); // the swapped greys meet in the middle
}

void TestErpTheme::applySwitchesTheme()
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    QVERIFY(app);
    // Light is the state before any theme has been applied.
    QVERIFY(!ErpTheme::isDark());
    ErpTheme::apply(*app, ErpTheme::dark());
    QVERIFY(ErpTheme::isDark());
    QCOMPARE(ErpTheme::semantic().successColor.rgba(), 0xFF4ADE80u);
    // Applying a theme also installs ErpStyle as the application style; the palette alone would
    // not be enough for the painting checks further down.
    QVERIFY(qobject_cast<ErpStyle *>(app->style()));
    QCOMPARE(QApplication::palette().color(QPalette::Window).rgba(), 0xFF16191Du);
    // Created after the switch, so its palette shows what a new widget receives from the
    // application.
    QLineEdit edit;
    QCOMPARE(edit.palette().color(QPalette::PlaceholderText).rgba(), 0xFF9AA3AFu);
    QCOMPARE(app->styleSheet(), QString()); // styling by palette and painting, no application style sheet
    ErpTheme::apply(*app, ErpTheme::light());
    QVERIFY(!ErpTheme::isDark());
    QCOMPARE(QApplication::palette().color(QPalette::Window).rgba(), 0xFFF8FAFBu);
    // The application font matches the body step of the type scale, 15 pixels.
    QCOMPARE(QFontInfo(QApplication::font()).pixelSize(), 15);

    QPushButton filled(QStringLiteral("新建"));
    // The kind is stored on the button itself and can be read back from it; the height of 40 shows
    // that it also reaches the size hint.
    erpSetButtonKind(&filled, ErpButtonKind::filled);
    QCOMPARE(filled.sizeHint().height(), 40);
    QCOMPARE(erpButtonKind(&filled), ErpButtonKind::filled);
}

void TestErpTheme::typeScale_data()
{
    QTest::addColumn<ErpTextStyle>("style");
    QTest::addColumn<qreal>("size");
    QTest::addColumn<int>("weight");
    QTest::addColumn<qreal>("lineHeight");
    QTest::addColumn<qreal>("spacing");
    // The literals must have the column's exact type, as Qt Test checks it when a row is filled:
    // 48.0 for a qreal, 700 for an int. Writing 48 would stop the test.
    QTest::newRow("displayLarge") << ErpText::displayLarge() << 48.0 << 700 << 1.15 << -0.8;
    QTest::newRow("displayMedium") << ErpText::displayMedium() << 36.0 << 700 << 1.2 << -0.6;
    QTest::newRow("headline") << ErpText::headline() << 28.0 << 600 << 1.3 << -0.3;
    QTest::newRow("titleLarge") << ErpText::titleLarge() << 22.0 << 600 << 1.35 << 0.0;
    QTest::newRow("titleMedium") << ErpText::titleMedium() << 18.0 << 600 << 1.4 << 0.0;
    QTest::newRow("titleSmall") << ErpText::titleSmall() << 15.0 << 600 << 1.4 << 0.0;
    QTest::newRow("body") << ErpText::body() << 15.0 << 400 << 1.55 << 0.0;
    QTest::newRow("bodySmall") << ErpText::bodySmall() << 13.0 << 400 << 1.55 << 0.0;
    QTest::newRow("button") << ErpText::button() << 15.0 << 500 << 1.2 << 0.0;
    QTest::newRow("label") << ErpText::label() << 14.0 << 500 << 1.2 << 0.0;
    QTest::newRow("caption") << ErpText::caption() << 12.0 << 400 << 1.5 << 0.0;
    QTest::newRow("micro") << ErpText::micro() << 11.0 << 500 << 1.4 << 0.0;
    // A size change keeps the rest of the step.
    QTest::newRow("headline at 22") << ErpText::headline().withSize(22) << 22.0 << 600 << 1.3 << -0.3;
}

void TestErpTheme::typeScale()
{
    QFETCH(ErpTextStyle, style);
    QFETCH(qreal, size);
    QFETCH(int, weight);
    QFETCH(qreal, lineHeight);
    QFETCH(qreal, spacing);
    QCOMPARE(style.size, size);
    QCOMPARE(style.weight, weight);
    QCOMPARE(style.lineHeight, lineHeight);
    QCOMPARE(style.letterSpacing, spacing);
    // No step sets a colour of its own; the optional stays empty until a caller gives one.
    QVERIFY(!style.color);
    QCOMPARE(style.families, ErpText::sansFamilies());
    const QFont f = style.font();
    QCOMPARE(f.weight(), QFont::Weight(weight));
    // For example, -0.3 is 19.2 steps of 1/64 and is kept as 19 steps, about -0.297. The
    // difference of 0.003 lies well inside the allowed 0.0156.
    QVERIFY(std::abs(f.letterSpacing() - spacing) <= 1.0 / 64); // Qt keeps spacing in 1/64 pixel
    // QFontInfo reports whole pixels, so a fractional size has no exact counterpart to compare
    // with. All sizes in the table are whole, so the check runs for each row.
    if (size == std::floor(size))
        QCOMPARE(QFontInfo(f).pixelSize(), int(size));
}

void TestErpTheme::monoAndMoney()
{
    const ErpTextStyle m = ErpText::mono(11.5);
    // Fractional sizes are kept as given in the style, not rounded to whole pixels.
    QCOMPARE(m.size, 11.5);
    QCOMPARE(m.weight, 500);
    QCOMPARE(m.letterSpacing, 0.4);
    QCOMPARE(m.lineHeight, 1.4);
    QCOMPARE(m.families.first(), QStringLiteral("DejaVu Sans Mono"));

    const ErpTextStyle money = ErpText::money();
    QCOMPARE(money.size, 15.0);
    QCOMPARE(money.weight, 600);
    QCOMPARE(money.lineHeight, 1.35);
    QCOMPARE(money.letterSpacing, 0.0);
    QVERIFY(!money.color);
    QCOMPARE(money.families, ErpText::sansFamilies()); // not the monospaced family
    // The colour, size and weight replace the defaults of no colour, 15 and 600. QColor ignores
    // the alpha part of a plain RGB number, so 0xC62828 is opaque.
    const ErpTextStyle red = ErpText::money(QColor(0xC62828), 20, 700);
    QCOMPARE(red.color, std::optional<QColor>(QColor(0xC62828)));
    QCOMPARE(red.size, 20.0);

    // Figures line up in columns: every digit is as wide as "0" in both faces (no tnum switch in Qt 6.4).
    for (const QFont &f : {ErpText::mono(13).font(), ErpText::money().font()}) {
        // The widths are compared without tolerance. Even a small difference per digit would add
        // up over a long amount and push the columns out of line.
        const QFontMetricsF fm(f);
        for (QChar d : QStringLiteral("123456789"))
            QCOMPARE(fm.horizontalAdvance(d), fm.horizontalAdvance(QLatin1Char('0')));
    }
}

void TestErpTheme::installedFaces()
{
    // Only installed faces are named.
    for (const QString &family : ErpText::sansFamilies() + ErpText::monoFamilies())
        QVERIFY2(QFontDatabase::hasFamily(family), qPrintable(family));
    // QFontInfo tells which family was really chosen. The font's own family() would only repeat
    // the request, even if another face had been substituted.
    QCOMPARE(QFontInfo(ErpText::body().font()).family(), QStringLiteral("Noto Sans CJK SC"));
    // The Uyghur face carries the letters Uyghur adds to the Arabic script (ې ۈ ۋ ە).
    QFont ug(QStringLiteral("Noto Sans Arabic"));
    // A raw font stands for one physical face. QFont would quietly borrow a missing letter from
    // another family, which would hide a gap in this one.
    const QRawFont raw = QRawFont::fromFont(ug);
    for (char16_t c : {u'\u06D0', u'\u06C8', u'\u06CB', u'\u06D5'})
        QVERIFY(raw.supportsCharacter(QChar(c)));
}

void TestErpTheme::notesBoxLooksLikeAField()
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    for (const bool dark : {false, true}) {
        ErpTheme::apply(*app, dark ? ErpTheme::dark() : ErpTheme::light());
        // Taken after apply in each round, so the expected colours belong to the theme now being
        // tested.
        const ErpThemeData &t = ErpTheme::current();
        QWidget host;
        host.resize(240, 140);
        // Both fields are children of the host, so they go with it at the end of each round and
        // the next theme starts with new widgets.
        auto *notes = new QPlainTextEdit(&host);
        notes->setGeometry(10, 10, 200, 80);
        auto *other = new QLineEdit(&host);
        other->setGeometry(10, 100, 200, 30);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // The focus goes to the other field, so that the notes box is painted in its resting look
        // and its edge is compared with the plain line colour.
        other->setFocus();
        QTRY_VERIFY(!notes->hasFocus());
        const QImage shot = host.grab().toImage();
        // Adds up the differences of the three channels and allows less than 24, which forgives
        // antialiasing. In the light theme the line E4E8ED and the window F8FAFB differ by 20 + 18
        // + 14 = 52, so these two cannot pass for each other.
        const auto near = [](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 24;
        };
        // Rounded as the line fields: the window shows at the corner, the field's line along the edge, its fill
        // inside (no square dark frame, no text area of another colour).
        QVERIFY2(near(shot.pixelColor(10, 10), host.palette().color(QPalette::Window)),
                 qPrintable(shot.pixelColor(10, 10).name()));
        QVERIFY2(near(shot.pixelColor(110, 10), t.line), qPrintable(shot.pixelColor(110, 10).name()));
        QVERIFY2(near(shot.pixelColor(110, 50), t.inputFill), qPrintable(shot.pixelColor(110, 50).name()));
    }
    ErpTheme::apply(*app, ErpTheme::light());
}

void TestErpTheme::busyLineTrackFollowsTheTheme()
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    for (const bool dark : {false, true}) {
        ErpTheme::apply(*app, dark ? ErpTheme::dark() : ErpTheme::light());
        QImage image(80, 4, QImage::Format_ARGB32);
        // A new QImage holds undefined pixels, so it is filled with the page colour before
        // anything is drawn on it.
        image.fill(ErpTheme::current().canvas);
        // The groove is drawn straight through the style with a hand-made option and no widget, so
        // rect and state are given here. The style therefore has to take its colours from the
        // theme, not from a progress bar.
        QStyleOptionProgressBar option;
        option.rect = image.rect();
        option.state = QStyle::State_Enabled;
        QPainter p(&image);
        app->style()->drawControl(QStyle::CE_ProgressBarGroove, &option, &p);
        p.end();
        // A dark track on the dark theme, never a white strip.
        const int track = image.pixelColor(40, 2).lightness();
        QVERIFY2(dark ? track < 90 : track > 180, qPrintable(QString::number(track)));
    }
    // Puts the light theme back, as the theme belongs to the whole application and outlives this
    // test.
    ErpTheme::apply(*app, ErpTheme::light());
}

QTEST_MAIN(TestErpTheme)
#include "tst_erp_theme.moc"
