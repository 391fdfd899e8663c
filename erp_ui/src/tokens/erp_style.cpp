/*
 * Supplies the kit's widget look: helpers that make and mark buttons, and a proxy over Qt's Fusion
 * style that measures and paints them along with fields, tabs, sliders and scroll bars. The
 * helpers store a button's kind and fill as dynamic properties on the widget, and the style reads
 * them back whenever it sizes or paints, so the two sides share no other state. Colours are
 * fetched from ErpTheme at each paint. What the style does not handle goes on to Fusion. Geometry
 * lives in subControlRect, which drawComplexControl asks before painting, so what is drawn and
 * what reacts to the mouse agree.
 */
#include "erp_style.h"

#include "erp_icons.h"
#include "erp_text.h"
#include "erp_theme.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabBar>
#include <QTextDocument>
#include <QToolButton>

namespace {
// Keys of the dynamic properties that carry a button's look. The setters below write them and
// erpButtonKind and erpButtonFill read them, so both sides must keep using these constants.
const char *const kindProperty = "erpButton";
const char *const fillProperty = "erpButtonFill";

// Fills and outlines one rounded box; an invalid fill or border colour leaves that part out. A pen
// is centred on its path, so the path is moved in by half the border width to keep the whole
// stroke inside r: a border 1.5 wide moves it in 0.75 and covers the outermost 1.5 pixels. The
// painter's state is restored, so callers may go on drawing with their own pen.
void fillRounded(QPainter *p, const QRectF &r, qreal radius, const QColor &fill, const QColor &border = {},
                 qreal borderWidth = 1)
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const qreal inset = border.isValid() ? borderWidth / 2 : 0;
    const QRectF rr = r.adjusted(inset, inset, -inset, -inset);
    p->setPen(border.isValid() ? QPen(border, borderWidth) : QPen(Qt::NoPen));
    p->setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
    p->drawRoundedRect(rr, radius, radius);
    p->restore();
}

// The text of a field starts this far inside its border: the line edits' frame, the style's text margin and the
// edit's own 2 pixels. Drop-downs and notes boxes put theirs at the same place.
constexpr int fieldTextInset = 12;
// Width of the arrow area of a drop-down. subControlRect uses it both to place the arrow and to
// end the edit field, so the two meet without overlapping.
constexpr int comboArrowWidth = 28;

// Every field draws the same box: the input fill, the line colour, the focus colour 1.5 wide while focused.
void fieldBox(QPainter *p, const QRectF &r, const QStyle::State state)
{
    const ErpThemeData &t = ErpTheme::current();
    const bool focus = state & QStyle::State_HasFocus;
    const bool enabled = state & QStyle::State_Enabled;
    // A disabled field changes its fill only, not its line. PE_PanelLineEdit and PE_Frame in
    // drawPrimitive make the same choices on their own, so a change here reaches drop-downs alone
    // unless it is repeated there.
    fillRounded(p, r, ErpMetrics::controlRadius, enabled ? t.inputFill : t.surfaceContainerHigh,
                focus ? t.inputFocus : t.line, focus ? 1.5 : 1);
}

// Strokes an open "v" of fixed size, 9 wide and 4.5 high, around the centre of box; a larger box
// gives it more room but does not scale it.
void paintChevronDown(QPainter *p, const QRectF &box, const QColor &color)
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p->setBrush(Qt::NoBrush);
    const QPointF c = box.center();
    const QPointF pts[3] = {c + QPointF(-4.5, -2), c + QPointF(0, 2.5), c + QPointF(4.5, -2)};
    p->drawPolyline(pts, 3);
    p->restore();
}
} // namespace

// Stores the kind as text for erpButtonKind to read. The geometry has to be refreshed as well as
// the picture, because a text button has narrower padding than the other kinds (see
// CT_PushButton). An icon already on the button keeps the colour it was made with.
void erpSetButtonKind(QAbstractButton *button, ErpButtonKind kind)
{
    if (!button)
        return;
    const char *name = kind == ErpButtonKind::filled ? "filled" : kind == ErpButtonKind::text ? "text" : "outlined";
    button->setProperty(kindProperty, QString::fromLatin1(name));
    button->updateGeometry();
    button->update();
}

// An invalid QVariant removes the dynamic property, so erpButtonFill then finds nothing and
// follows the theme's primary colour again. The size does not depend on the fill, so a repaint is
// enough.
void erpSetButtonFill(QAbstractButton *button, const QColor &fill)
{
    if (!button)
        return;
    button->setProperty(fillProperty, fill.isValid() ? QVariant(fill) : QVariant());
    button->update();
}

// Falls back to the primary colour of the theme current at the time of the call, not one
// remembered from when the button was made. A null button gets that fallback too.
QColor erpButtonFill(const QWidget *button)
{
    const QVariant v = button ? button->property(fillProperty) : QVariant();
    return v.isValid() ? v.value<QColor>() : ErpTheme::current().primary;
}

// The keyboard mark is kept on the window, not on the widget, so one click anywhere in the window,
// which ErpStyle::eventFilter catches, ends the ring for the widget in focus. A null widget gives
// false.
bool erpShowsFocusRing(const QWidget *widget)
{
    return widget && widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

// The 2-pixel pen runs 1 pixel inside r and so covers 0 to 2; the white pen, 1.5 wide at 2.75,
// covers 2 to 3.5 and touches the ring without overlapping it. Each radius shrinks by the same
// inset to keep the corners parallel, and stops at 0 for nearly square shapes.
void erpPaintFocusRing(QPainter &p, const QRectF &r, qreal radius, bool overFill)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ErpTheme::current().inputFocus, 2));
    const QRectF ring = r.adjusted(1, 1, -1, -1);
    p.drawRoundedRect(ring, std::max<qreal>(radius - 1, 0), std::max<qreal>(radius - 1, 0));
    if (overFill) {
        p.setPen(QPen(Qt::white, 1.5));
        const QRectF inner = r.adjusted(2.75, 2.75, -2.75, -2.75);
        p.drawRoundedRect(inner, std::max<qreal>(radius - 2.75, 0), std::max<qreal>(radius - 2.75, 0));
    }
    p.restore();
}

// Any value other than "filled" or "text", an unset property and a null widget all count as
// outlined. The style relies on this, since it may be asked to draw or measure without a widget.
ErpButtonKind erpButtonKind(const QWidget *button)
{
    const QString v = button ? button->property(kindProperty).toString() : QString();
    if (v == QLatin1String("filled"))
        return ErpButtonKind::filled;
    if (v == QLatin1String("text"))
        return ErpButtonKind::text;
    return ErpButtonKind::outlined;
}

QPushButton *erpButton(const QString &text, const QString &icon, ErpButtonKind kind, QWidget *parent,
                       const QColor &iconColor, int iconSize)
{
    auto *b = new QPushButton(text, parent);
    if (!icon.isEmpty()) {
        // The colour is chosen once, from the kind and theme at this moment, and goes into the
        // icon; a later change of either does not recolour it.
        const QColor color = iconColor.isValid()             ? iconColor
                             : kind == ErpButtonKind::filled ? ErpTheme::current().onPrimary
                                                             : ErpTheme::current().primary;
        b->setIcon(ErpIcons::icon(icon, color, iconSize));
        b->setIconSize(QSize(iconSize, iconSize));
    }
    erpSetButtonKind(b, kind);
    // Qt makes push buttons in a QDialog auto-default, so that Enter could press one the user did
    // not choose; this turns that off.
    b->setAutoDefault(false);
    return b;
}

QPushButton *erpButton(const QString &text, const QString &icon, ErpButtonKind kind, const QString &name,
                       QWidget *parent)
{
    QPushButton *b = erpButton(text, icon, kind, parent);
    b->setObjectName(name);
    return b;
}

QToolButton *erpIconButton(const QString &icon, const QString &toolTip, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setToolTip(toolTip);
    b->setIcon(ErpIcons::icon(icon, ErpTheme::semantic().textMuted, 20));
    b->setIconSize(QSize(20, 20));
    b->setAutoRaise(true);
    b->setFixedSize(ErpMetrics::toolbarControlHeight, ErpMetrics::toolbarControlHeight);
    return b;
}

// Reads the kind back from the button to choose the icon colour, so the kind must be set before
// this call. The fixed size at the end overrides the padded width that sizeFromContents would ask
// for.
void erpMakeIconOnly(QPushButton *button, const QString &icon, const QString &toolTip, const QColor &iconColor)
{
    if (!button)
        return;
    const ErpButtonKind kind = erpButtonKind(button);
    const QColor color = iconColor.isValid()             ? iconColor
                         : kind == ErpButtonKind::filled ? ErpTheme::current().onPrimary
                                                         : ErpTheme::current().primary;
    constexpr int iconSize = 18;
    button->setText(QString());
    button->setIcon(ErpIcons::icon(icon, color, iconSize));
    button->setIconSize(QSize(iconSize, iconSize));
    button->setToolTip(toolTip);
    // With its text gone the button has no name for a screen reader, so the tool tip serves as
    // one.
    button->setAccessibleName(toolTip);
    // Square, as high as the named buttons beside it.
    button->setFixedSize(ErpMetrics::buttonHeight, ErpMetrics::buttonHeight);
}

// The button is first made without text or icon but with its kind, which erpMakeIconOnly then
// needs to pick the icon colour.
QPushButton *erpIconOnlyButton(const QString &icon, const QString &toolTip, ErpButtonKind kind, const QString &name,
                               QWidget *parent, const QColor &iconColor)
{
    QPushButton *b = erpButton(QString(), QString(), kind, name, parent);
    erpMakeIconOnly(b, icon, toolTip, iconColor);
    return b;
}

// QProxyStyle takes ownership of the Fusion style it is given; calls to the base class in the
// overrides below end up there.
ErpStyle::ErpStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

// Adds nothing to the palette: the theme's colours do not enter it here, and the paint code below
// takes them from ErpTheme itself.
void ErpStyle::polish(QPalette &palette)
{
    QProxyStyle::polish(palette);
}

// The filter sits on the application, so events for its widgets in every window pass through
// eventFilter, which should stay cheap. unpolish takes the filter off again when the style is
// replaced.
void ErpStyle::polish(QApplication *app)
{
    QProxyStyle::polish(app);
    app->installEventFilter(this);
}

void ErpStyle::unpolish(QApplication *app)
{
    app->removeEventFilter(this);
    QProxyStyle::unpolish(app);
}

bool ErpStyle::eventFilter(QObject *watched, QEvent *event)
{
    // Qt keeps a window's "focus came from the keyboard" mark once Tab has been used; a click ends it, so
    // the focus ring follows the keyboard only (Tab sets the mark again).
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        // Mouse presses also reach objects that are not widgets, such as a QWindow, so the cast is
        // valid only after the isWidgetType test above.
        QWidget *window = static_cast<QWidget *>(watched)->window();
        if (window->testAttribute(Qt::WA_KeyboardFocusChange)) {
            window->setAttribute(Qt::WA_KeyboardFocusChange, false);
            // Clearing the attribute repaints nothing, and the click may leave the focus where it
            // was, so the focused widget is asked to redraw without its ring.
            if (QWidget *focus = window->focusWidget())
                focus->update();
        }
    }
    return QProxyStyle::eventFilter(watched, event);
}

// Qt calls this for a widget before it is first shown, and again when the style changes. The
// widget's type decides what is set; a type not named here gets the base treatment only.
void ErpStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    if (qobject_cast<QPushButton *>(widget)) {
        // Makes Qt repaint the button as the mouse enters and leaves; the hover shades in
        // drawPrimitive depend on it.
        widget->setAttribute(Qt::WA_Hover);
        widget->setFont(ErpText::button().font());
    } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        // Part of the distance that fieldTextInset stands for. Changing it here alone would put
        // line edit text out of line with drop-downs and notes boxes. Line edits inside editable
        // drop-downs get it too.
        edit->setTextMargins(8, 0, 8, 0);
    } else if (auto *notes = qobject_cast<QPlainTextEdit *>(widget)) {
        // A notes box is drawn as the fields beside it (PE_Frame); its text area lets that fill show through.
        notes->setFrameShape(QFrame::StyledPanel);
        notes->viewport()->setAutoFillBackground(false);
        // Its text as far inside the border as a line edit's (the frame is the rest of the inset), unless the
        // box has chosen a margin of its own. A box made as high as its lines keeps them all.
        constexpr int defaultMargin = 4;
        // 4 is the margin a QTextDocument starts with. Testing for it also keeps a second polish
        // from enlarging the box again: with a frame of 1 the margin becomes 12 - 1 - 1 = 10,
        // which no longer matches.
        if (qFuzzyCompare(notes->document()->documentMargin(), qreal(defaultMargin))) {
            const int margin = std::max(0, fieldTextInset - notes->frameWidth() - 1);
            notes->document()->setDocumentMargin(margin);
            // Equal, non-zero limits mean the height was fixed by the caller. The margin applies
            // above and below the text, so going from 4 to 10 adds 2 * 6 = 12 pixels and the
            // visible lines stay the same.
            if (notes->minimumHeight() > 0 && notes->minimumHeight() == notes->maximumHeight())
                notes->setFixedHeight(notes->minimumHeight() + 2 * (margin - defaultMargin));
        }
    } else if (auto *tabs = qobject_cast<QTabBar *>(widget)) {
        tabs->setFont(ErpText::label().font());
        // Makes the tab bar ask for PE_FrameTabBarBase, which drawPrimitive paints as the line
        // under the tabs.
        tabs->setDrawBase(true);
    }
}

int ErpStyle::pixelMetric(PixelMetric pm, const QStyleOption *opt, const QWidget *w) const
{
    switch (pm) {
    case PM_ScrollBarExtent: return ErpMetrics::scrollbarThickness;
    // The shortest thumb, so that it can still be grabbed in a very long list; subControlRect
    // applies it when it works out the thumb's length.
    case PM_ScrollBarSliderMin: return 24;
    // No shift when pressed: the label stays in place and only the panel's shade shows the press.
    // The tab shifts below are 0 likewise, so a selected tab does not move.
    case PM_ButtonShiftHorizontal:
    case PM_ButtonShiftVertical: return 0;
    case PM_TabBarTabShiftVertical:
    case PM_TabBarTabShiftHorizontal: return 0;
    case PM_TabBarBaseOverlap: return 0;
    default: return QProxyStyle::pixelMetric(pm, opt, w);
    }
}

int ErpStyle::styleHint(StyleHint sh, const QStyleOption *opt, const QWidget *w, QStyleHintReturn *ret) const
{
    switch (sh) {
    case SH_ToolTip_WakeUpDelay: return ErpMetrics::tooltipDelayMs;
    // Scroll bars stay visible in a place of their own and do not fade in over the content.
    case SH_ScrollBar_Transient: return 0;
    case SH_TabBar_Alignment: return Qt::AlignLeft;
    default: return QProxyStyle::styleHint(sh, opt, w, ret);
    }
}

QSize ErpStyle::sizeFromContents(ContentsType ct, const QStyleOption *opt, const QSize &contents,
                                 const QWidget *w) const
{
    switch (ct) {
    case CT_PushButton: {
        // Built from the contents alone, without asking Fusion. Contents of 60 by 16 give 60 + 32
        // = 92 wide for a filled or outlined button and 84 for a text one; the height is 24 or
        // buttonHeight, whichever is larger.
        const int pad = erpButtonKind(w) == ErpButtonKind::text ? 12 : 16;
        return QSize(contents.width() + 2 * pad, qMax(ErpMetrics::buttonHeight, contents.height() + 8));
    }
    case CT_LineEdit: {
        QSize s = QProxyStyle::sizeFromContents(ct, opt, contents, w);
        // The same minimum height as push buttons and drop-downs, so that they line up in one row.
        return QSize(s.width(), qMax(s.height(), ErpMetrics::buttonHeight));
    }
    case CT_ComboBox: {
        // As tall as a line edit, and wide enough for the text inset the edit field gets below.
        QSize s = QProxyStyle::sizeFromContents(ct, opt, contents, w);
        return QSize(s.width() + fieldTextInset, qMax(s.height(), ErpMetrics::buttonHeight));
    }
    case CT_Slider: {
        QSize s = QProxyStyle::sizeFromContents(ct, opt, contents, w);
        const auto *sl = qstyleoption_cast<const QStyleOptionSlider *>(opt);
        // At 24 high the thumb gets its full 18 pixels from subControlRect, with 6 left over for
        // the focus halo. Vertical sliders keep Fusion's size, as they keep its drawing.
        if (sl && sl->orientation == Qt::Horizontal)
            s.setHeight(qMax(s.height(), 24));
        return s;
    }
    case CT_TabBarTab: {
        QSize s = QProxyStyle::sizeFromContents(ct, opt, contents, w);
        return QSize(s.width() + 16, qMax(s.height(), 44));
    }
    default: return QProxyStyle::sizeFromContents(ct, opt, contents, w);
    }
}

// A case that returns has finished the element, even when it painted nothing; one that breaks
// hands it to Fusion at the end. The state is read from opt, and w may be null, which the casts
// and the button helpers accept.
void ErpStyle::drawPrimitive(PrimitiveElement pe, const QStyleOption *opt, QPainter *p, const QWidget *w) const
{
    const ErpThemeData &t = ErpTheme::current();
    switch (pe) {
    case PE_PanelButtonCommand: {
        const bool enabled = opt->state & State_Enabled;
        // A checked button counts as pressed, so a toggle keeps the darker look while it is on.
        const bool down = opt->state & (State_Sunken | State_On);
        const bool hover = opt->state & State_MouseOver;
        const QRectF r = opt->rect;
        switch (erpButtonKind(w)) {
        case ErpButtonKind::filled: {
            const QColor own = erpButtonFill(w);
            // A disabled button loses its own colour as well as the primary one and turns a faint
            // grey of the text colour. When enabled, pressed wins over hover, and both shades
            // derive from the button's own fill.
            QColor fill = enabled ? own : erpWithOpacity(t.text, 0.12);
            if (enabled && (down || hover))
                fill = down ? own.darker(118) : own.darker(108);
            fillRounded(p, r, ErpMetrics::controlRadius, fill);
            break;
        }
        // Has no panel at rest or when disabled; the tint appears only under the mouse or while
        // pressed.
        case ErpButtonKind::text: {
            if (enabled && (down || hover))
                fillRounded(p, r, ErpMetrics::controlRadius, erpWithOpacity(t.primary, down ? 0.12 : 0.08));
            break;
        }
        case ErpButtonKind::outlined: {
            QColor fill = Qt::transparent;
            if (enabled && (down || hover))
                fill = erpWithOpacity(t.text, down ? 0.10 : 0.05);
            fillRounded(p, r, ErpMetrics::controlRadius, fill, enabled ? t.line : erpWithOpacity(t.line, 0.6));
            break;
        }
        }
        // Painted after the panel, so the fill cannot cover the ring; only the filled kind asks
        // for the extra white line.
        if (qobject_cast<const QPushButton *>(w) && (opt->state & State_HasFocus) &&
            (opt->state & State_KeyboardFocusChange))
            erpPaintFocusRing(*p, r, ErpMetrics::controlRadius, erpButtonKind(w) == ErpButtonKind::filled);
        return;
    }
    case PE_FrameFocusRect:
        if (qobject_cast<const QAbstractButton *>(w)) {
            // Around the whole button, not the inset label area the option gives; push buttons draw it
            // with their panel.
            if ((opt->state & State_KeyboardFocusChange) && !qobject_cast<const QPushButton *>(w))
                erpPaintFocusRing(*p, QRectF(w->rect()), ErpMetrics::controlRadius);
            return;
        }
        break;
    // Returning without painting keeps Fusion's bevel and its default-button frame from appearing
    // around the flat panels.
    case PE_FrameButtonBevel:
    case PE_FrameDefaultButton: return;
    case PE_PanelLineEdit: {
        const bool focus = opt->state & State_HasFocus;
        const bool enabled = opt->state & State_Enabled;
        // A box here would be a second one inside the parent's. A drop-down gets its box from
        // fieldBox in drawComplexControl; a spin box has no case there and gets Fusion's.
        if (w && w->parentWidget() &&
            (qobject_cast<const QAbstractSpinBox *>(w->parentWidget()) ||
             qobject_cast<const QComboBox *>(w->parentWidget())))
            break; // spin boxes and combo boxes paint their own frame
        // A frameless field sits inside a control that draws the frame (a rounded search bar).
        if (const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(opt); frame && frame->lineWidth == 0)
            return;
        const QColor fill = enabled ? t.inputFill : t.surfaceContainerHigh;
        fillRounded(p, opt->rect, ErpMetrics::controlRadius, fill, focus ? t.inputFocus : t.line, focus ? 1.5 : 1);
        return;
    }
    case PE_FrameLineEdit: return; // drawn by PE_PanelLineEdit
    case PE_Frame:
        // Only notes boxes get the field look, and they arrive here because polish gave them a
        // styled panel frame. Other framed widgets break out to Fusion.
        if (qobject_cast<const QPlainTextEdit *>(w)) {
            const bool focus = opt->state & State_HasFocus;
            const bool enabled = opt->state & State_Enabled;
            fillRounded(p, opt->rect, ErpMetrics::controlRadius, enabled ? t.inputFill : t.surfaceContainerHigh,
                        focus ? t.inputFocus : t.line, focus ? 1.5 : 1);
            return;
        }
        break;
    case PE_PanelTipLabel: fillRounded(p, opt->rect, 6, t.tooltipBg); return;
    case PE_FrameTabBarBase: {
        p->save();
        p->setPen(QPen(t.line, 1));
        p->drawLine(opt->rect.bottomLeft(), opt->rect.bottomRight());
        p->restore();
        return;
    }
    default: break;
    }
    QProxyStyle::drawPrimitive(pe, opt, p, w);
}

void ErpStyle::drawControl(ControlElement ce, const QStyleOption *opt, QPainter *p, const QWidget *w) const
{
    const ErpThemeData &t = ErpTheme::current();
    switch (ce) {
    case CE_PushButtonLabel: {
        if (auto *b = qstyleoption_cast<const QStyleOptionButton *>(opt)) {
            // The option is const, so the colours are changed in a copy and Fusion still lays out
            // the icon and text. The label colour therefore comes from the button's kind, whatever
            // the widget's palette says.
            QStyleOptionButton copy = *b;
            const bool enabled = opt->state & State_Enabled;
            QColor fg = t.text;
            switch (erpButtonKind(w)) {
            case ErpButtonKind::filled: fg = enabled ? t.onPrimary : t.semantic.textFaint; break;
            case ErpButtonKind::text: fg = enabled ? t.primary : t.semantic.textFaint; break;
            case ErpButtonKind::outlined: fg = enabled ? t.text : t.semantic.textFaint; break;
            }
            copy.palette.setColor(QPalette::ButtonText, fg);
            copy.palette.setColor(QPalette::Disabled, QPalette::ButtonText, fg);
            // Without these flags the base style draws the label as if the button were at rest;
            // pressed and checked show in the panel only.
            copy.state &= ~(State_Sunken | State_On);
            QProxyStyle::drawControl(ce, &copy, p, w);
            return;
        }
        break;
    }
    case CE_TabBarTabShape: {
        if (auto *tab = qstyleoption_cast<const QStyleOptionTab *>(opt)) {
            if (tab->state & State_Selected) {
                QRect r = tab->rect;
                // QRect::bottom() is the last row inside the rectangle, so starting one above it
                // fills exactly the lowest two: rows 42 and 43 of a tab 44 high. An unselected tab
                // without the mouse over it paints nothing.
                p->fillRect(QRect(r.left(), r.bottom() - 1, r.width(), 2), t.tabIndicator);
            } else if (tab->state & State_MouseOver) {
                p->fillRect(tab->rect, erpWithOpacity(t.text, 0.04));
            }
            return;
        }
        break;
    }
    case CE_TabBarTabLabel: {
        if (auto *tab = qstyleoption_cast<const QStyleOptionTab *>(opt)) {
            QStyleOptionTab copy = *tab;
            const QColor fg = (tab->state & State_Selected) ? t.tabSelectedLabel : t.muted;
            // Both text roles get the colour, so the label comes out the same whichever of them
            // the base style reads.
            copy.palette.setColor(QPalette::WindowText, fg);
            copy.palette.setColor(QPalette::ButtonText, fg);
            QProxyStyle::drawControl(ce, &copy, p, w);
            return;
        }
        break;
    }
    // Only the track is drawn here; the filled part of the bar is still Fusion's.
    case CE_ProgressBarGroove: fillRounded(p, opt->rect, 2, t.progressTrack); return;
    default: break;
    }
    QProxyStyle::drawControl(ce, opt, p, w);
}

// Tells where the parts of a drop-down, horizontal slider or scroll bar lie. Qt uses these
// rectangles for mouse hits and drawComplexControl uses them for painting, so a change here moves
// both together.
QRect ErpStyle::subControlRect(ComplexControl cc, const QStyleOptionComplex *opt, SubControl sc, const QWidget *w) const
{
    if (cc == CC_ComboBox) {
        if (auto *cb = qstyleoption_cast<const QStyleOptionComboBox *>(opt)) {
            const QRect r = cb->rect;
            QRect own;
            switch (sc) {
            case SC_ComboBoxFrame: own = r; break;
            case SC_ComboBoxArrow:
                // QRect::right() is left + width - 1, hence the + 1. In a box 200 wide starting at
                // 0 the arrow covers 172 to 199, and both forms of the edit field below end at
                // 171.
                own = QRect(r.right() - comboArrowWidth + 1, r.top(), comboArrowWidth, r.height());
                break;
            case SC_ComboBoxEditField:
                // Measured against a line edit's text: a shown text is drawn a pixel or two in, an editable one sits
                // in a frameless line edit that adds the style's text margin and its own few pixels.
                own = cb->editable ? QRect(r.left() + fieldTextInset - 11, r.top() + 2,
                                           r.width() - comboArrowWidth - fieldTextInset + 11, r.height() - 4)
                                   : QRect(r.left() + fieldTextInset - 2, r.top() + 2,
                                           r.width() - comboArrowWidth - fieldTextInset + 2, r.height() - 4);
                break;
            case SC_ComboBoxListBoxPopup: own = r; break;
            default: break;
            }
            // A part not handled above leaves own empty and goes to the base style, as does a
            // field squeezed to no width. The rectangles are worked out left to right, and
            // visualRect mirrors them for right-to-left layouts.
            if (own.isValid())
                return visualRect(cb->direction, r, own);
        }
    }
    if (cc == CC_Slider) {
        if (auto *sl = qstyleoption_cast<const QStyleOptionSlider *>(opt); sl && sl->orientation == Qt::Horizontal) {
            // A round thumb that travels the whole width, over a thin track through the middle.
            const QRect r = sl->rect;
            const int d = std::min(18, r.height());
            switch (sc) {
            case SC_SliderGroove: return QRect(r.left(), r.center().y() - 2, r.width(), 4);
            case SC_SliderHandle: {
                // The thumb's left edge travels over the width less the thumb, so it never leaves
                // the slider: at 218 wide and 18 across, value 50 of 0 to 100 gives x = 100 of
                // 200.
                const int x = sliderPositionFromValue(sl->minimum, sl->maximum, sl->sliderPosition, r.width() - d,
                                                      sl->upsideDown);
                return QRect(r.left() + x, r.center().y() - d / 2, d, d);
            }
            default: break;
            }
        }
    }
    if (cc == CC_ScrollBar) {
        if (auto *sb = qstyleoption_cast<const QStyleOptionSlider *>(opt)) {
            const QRect groove = sb->rect;
            const bool horizontal = sb->orientation == Qt::Horizontal;
            const int length = horizontal ? groove.width() : groove.height();
            const int range = sb->maximum - sb->minimum;
            int sliderLen = length;
            if (range > 0) {
                // The thumb's share of the bar equals the page's share of the whole content. With
                // a length of 200, a page of 50 and values 0 to 150 it is 200 * 50 / 200 = 50. The
                // product is taken in 64 bits because length times page can exceed an int. With no
                // range the thumb fills the bar.
                sliderLen = int(qint64(length) * sb->pageStep / (range + sb->pageStep));
                // With values up to 9950 the same bar would give a thumb of 1 pixel, which is
                // raised to 24. The inner qMin keeps the lower bound from passing the upper one
                // when the bar itself is shorter than that.
                sliderLen = qBound(qMin(pixelMetric(PM_ScrollBarSliderMin, sb, w), length), sliderLen, length);
            }
            const int pos = sliderPositionFromValue(sb->minimum, sb->maximum, sb->sliderPosition, length - sliderLen,
                                                    sb->upsideDown);
            const QRect slider = horizontal ? QRect(groove.left() + pos, groove.top(), sliderLen, groove.height())
                                            : QRect(groove.left(), groove.top() + pos, groove.width(), sliderLen);
            switch (sc) {
            case SC_ScrollBarGroove: return groove;
            case SC_ScrollBarSlider: return slider;
            // There are no arrow buttons; empty rectangles leave nothing to click, and the thumb
            // has the whole length to move in.
            case SC_ScrollBarAddLine:
            case SC_ScrollBarSubLine: return {};
            case SC_ScrollBarSubPage:
                return horizontal ? QRect(groove.left(), groove.top(), pos, groove.height())
                                  : QRect(groove.left(), groove.top(), groove.width(), pos);
            case SC_ScrollBarAddPage:
                // Both right() values are inclusive, so their difference is the number of pixels
                // after the thumb: a thumb at 50 to 99 in a bar of 0 to 199 leaves 100 pixels
                // starting at 100. The part before it is simply pos long.
                return horizontal
                           ? QRect(slider.right() + 1, groove.top(), groove.right() - slider.right(), groove.height())
                           : QRect(groove.left(), slider.bottom() + 1, groove.width(),
                                   groove.bottom() - slider.bottom());
            default: return {};
            }
        }
    }
    return QProxyStyle::subControlRect(cc, opt, sc, w);
}

void ErpStyle::drawComplexControl(ComplexControl cc, const QStyleOptionComplex *opt, QPainter *p,
                                  const QWidget *w) const
{
    if (cc == CC_ComboBox) {
        if (auto *cb = qstyleoption_cast<const QStyleOptionComboBox *>(opt)) {
            // The box of a line edit, focus colour included, and a chevron where the list opens.
            if (cb->frame)
                fieldBox(p, cb->rect, cb->state);
            const ErpSemanticColors &c = ErpTheme::semantic();
            paintChevronDown(p, subControlRect(cc, cb, SC_ComboBoxArrow, w),
                             (cb->state & State_Enabled) ? c.textMuted : c.textFaint);
            return;
        }
    }
    // The condition must match the one in subControlRect: a vertical slider has to take both its
    // geometry and its drawing from Fusion.
    if (cc == CC_Slider) {
        if (auto *sl = qstyleoption_cast<const QStyleOptionSlider *>(opt); sl && sl->orientation == Qt::Horizontal) {
            const ErpThemeData &t = ErpTheme::current();
            const bool enabled = sl->state & State_Enabled;
            const QRect groove = subControlRect(cc, sl, SC_SliderGroove, w);
            const QRect handle = subControlRect(cc, sl, SC_SliderHandle, w);
            const QColor accent = enabled ? t.primary : t.semantic.textFaint;
            fillRounded(p, groove, 2, t.progressTrack);
            QRectF done = groove;
            // The filled part ends under the middle of the thumb, which is painted later and
            // covers the join.
            done.setRight(handle.center().x());
            fillRounded(p, done, 2, accent);
            p->save();
            p->setRenderHint(QPainter::Antialiasing);
            if (sl->state & State_HasFocus) {
                p->setPen(Qt::NoPen);
                p->setBrush(erpWithOpacity(t.primary, 0.18));
                // The halo reaches 3 pixels past the thumb but is limited to the slider's
                // rectangle, so at the far left it is 21 wide and not 24.
                p->drawEllipse(QRectF(handle).adjusted(-3, -3, 3, 3) & QRectF(sl->rect));
            }
            p->setPen(QPen(accent, 2));
            p->setBrush(t.surface);
            // Moved in by half of the 2-pixel pen, so that the outline ends at the handle
            // rectangle's edge.
            p->drawEllipse(QRectF(handle).adjusted(1, 1, -1, -1));
            p->restore();
            return;
        }
    }
    if (cc == CC_ScrollBar) {
        const ErpThemeData &t = ErpTheme::current();
        // Leaves a pixel free around the thumb. The groove is not painted, so whatever lies behind
        // the bar shows there.
        QRect slider = subControlRect(cc, opt, SC_ScrollBarSlider, w).adjusted(1, 1, -1, -1);
        QColor thumb = t.scrollThumb;
        // While dragged the thumb moves away from the background: lighter in a dark theme, darker
        // in a light one.
        if (opt->state & State_Sunken)
            thumb = t.dark ? thumb.lighter(125) : thumb.darker(112);
        // A disabled scroll bar shows no thumb at all.
        if (opt->state & State_Enabled)
            fillRounded(p, slider, 4 - 1, thumb);
        return;
    }
    QProxyStyle::drawComplexControl(cc, opt, p, w);
}
