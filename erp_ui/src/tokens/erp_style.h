#pragma once

#include <QColor>
#include <QProxyStyle>

// The console's widget style: Fusion with the theme's shapes painted in code (8-pixel rounded buttons and
// inputs, a teal focus border, thin rounded scroll bars, underlined tabs, rounded tooltips), so that no
// application-wide style sheet is needed.
//
// Buttons choose their look through the dynamic property "erpButton": "filled" (primary), "text", or none
// for the outlined default. Use erpSetButtonKind() rather than the raw property.
class ErpStyle : public QProxyStyle
{
    Q_OBJECT
public:
    ErpStyle();

    void polish(QWidget *widget) override;
    void polish(QPalette &palette) override;
    void polish(QApplication *app) override;
    void unpolish(QApplication *app) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void drawPrimitive(PrimitiveElement pe, const QStyleOption *opt, QPainter *p,
                       const QWidget *w = nullptr) const override;
    void drawControl(ControlElement ce, const QStyleOption *opt, QPainter *p,
                     const QWidget *w = nullptr) const override;
    void drawComplexControl(ComplexControl cc, const QStyleOptionComplex *opt, QPainter *p,
                            const QWidget *w = nullptr) const override;
    QRect subControlRect(ComplexControl cc, const QStyleOptionComplex *opt, SubControl sc,
                         const QWidget *w = nullptr) const override;
    QSize sizeFromContents(ContentsType ct, const QStyleOption *opt, const QSize &contents,
                           const QWidget *w = nullptr) const override;
    int pixelMetric(PixelMetric pm, const QStyleOption *opt = nullptr, const QWidget *w = nullptr) const override;
    int styleHint(StyleHint sh, const QStyleOption *opt = nullptr, const QWidget *w = nullptr,
                  QStyleHintReturn *ret = nullptr) const override;
};

enum class ErpButtonKind { outlined, filled, text };
class QAbstractButton;
class QLabel;
class QPainter;
class QPushButton;
class QToolButton;
class QRectF;

// The keyboard focus ring of buttons and tiles: shown while the widget holds the focus and the focus got
// there from the keyboard (a click leaves no ring). It is 2 pixels in the focus colour just inside r; over
// a filled surface a white line inside it keeps it apart from the fill.
bool erpShowsFocusRing(const QWidget *widget);
void erpPaintFocusRing(QPainter &p, const QRectF &r, qreal radius, bool overFill = false);
void erpSetButtonKind(QAbstractButton *button, ErpButtonKind kind);
ErpButtonKind erpButtonKind(const QWidget *button);
// A filled button in a colour of its own in place of the primary one (a red "确认作废"); an invalid colour gives
// the primary colour back. Hover and press darken it as they darken the primary.
void erpSetButtonFill(QAbstractButton *button, const QColor &fill);
QColor erpButtonFill(const QWidget *button);

// A button of a kind with an icon (an ErpIcons name, none when empty) before its text, never a default
// button. The icon is drawn in iconColor, else white on a filled button and the primary colour otherwise.
QPushButton *erpButton(const QString &text, const QString &icon, ErpButtonKind kind, QWidget *parent = nullptr,
                       const QColor &iconColor = {}, int iconSize = 18);
// The same, named (its objectName).
QPushButton *erpButton(const QString &text, const QString &icon, ErpButtonKind kind, const QString &name,
                       QWidget *parent);
// A square, flat icon button of a toolbar ("刷新", "清除日期"): the icon (20 px) in the muted text colour, the
// tool tip saying what it does, as high as the toolbar's controls.
QToolButton *erpIconButton(const QString &icon, const QString &toolTip, QWidget *parent = nullptr);
// A button of a kind that shows its icon only, square and as high as the named buttons of a title bar, the tool tip
// saying what it does: a title bar's icon actions where a page has icons in place of named buttons (the salaries'
// refresh and add). The icon (18 px) is drawn in iconColor, else as erpButton draws it. erpMakeIconOnly turns a
// named button of the kit into one.
QPushButton *erpIconOnlyButton(const QString &icon, const QString &toolTip, ErpButtonKind kind, const QString &name,
                               QWidget *parent, const QColor &iconColor = {});
void erpMakeIconOnly(QPushButton *button, const QString &icon, const QString &toolTip, const QColor &iconColor = {});
