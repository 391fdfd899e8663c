/*
 * Shows a centred column of icon, title, message and action button in place of missing content,
 * dropping parts as the height shrinks. One calculation turns a width and height into a geometry
 * record; relayout stores that record on the scrolled content widget, sizes the widget and places
 * the real button on it. The content widget then paints the icon and texts from the same record,
 * and the query methods read it too. Changes of text, action or compactness, and resizes,
 * therefore have to pass through relayout before the result is visible.
 */
#include "erp_empty_state.h"

#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>

namespace {
// Up to maxLines lines of text broken at width; the last one cut with "…" when text remains.
QStringList breakLines(const QString &text, const QFont &font, int width, int maxLines)
{
    // Without text or width there are no lines, which callers treat as a part that takes no
    // height.
    QStringList lines;
    if (text.isEmpty() || width <= 0)
        return lines;
    QTextLayout layout(text, font);
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opt);
    layout.beginLayout();
    const QFontMetrics fm(font);
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // The last permitted line takes all the remaining text, not just what the layout put on
        // it, so the elision can see that something is left over. With maxLines 2, the first pass
        // has 0 + 1 and appends normally; the second has 1 + 1 and elides the rest.
        if (lines.size() + 1 == maxLines) {
            lines << fm.elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}
} // namespace

// The measured layout for one width and height. Painting, button placement and the query methods
// share it, so they agree on which parts are shown and where.
struct ErpEmptyState::Geometry {
    SizeClass cls = SizeClass::full;
    int hInset = 20;
    int vInset = 56;
    int circle = 0; // 0: no icon
    int iconSize = 0;
    int iconGap = 0;
    QStringList titleLines;
    int titleLineHeight = 0;
    QStringList messageLines;
    int messageLineHeight = 0;
    int messageWidth = 0;
    bool action = false;
    int actionGap = 0;
    bool compactButton = false;
    int height = 0; // of the column with its insets
};

// The widget inside the scroll area. It measures nothing itself: relayout assigns geo and then
// asks for a repaint. The owner is read just for its icon.
class ErpEmptyStateContent : public QWidget
{
public:
    explicit ErpEmptyStateContent(ErpEmptyState *owner)
        : QWidget(nullptr)
        , m_owner(owner)
    {
    }
    ErpEmptyState::Geometry geo;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    ErpEmptyState *m_owner;
};

ErpEmptyState::ErpEmptyState(const QString &title, const QString &message, const QIcon &icon, QWidget *parent)
    : QWidget(parent)
    , m_title(title)
    , m_message(message)
    , m_icon(icon)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // relayout sets the content's size itself, so the scroll area must not stretch it.
    m_scroll->setWidgetResizable(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);
    m_content = new ErpEmptyStateContent(this);
    m_scroll->setWidget(m_content);
    m_content->setAutoFillBackground(false); // setWidget turns it on: let the card show through
    // The button is a child of the content, so it scrolls along with the painted texts.
    m_button = new QPushButton(m_content);
    m_button->setObjectName(QStringLiteral("erpEmptyAction"));
    erpSetButtonKind(m_button, ErpButtonKind::filled);
    connect(m_button, &QPushButton::clicked, this, &ErpEmptyState::triggerAction);
    relayout();
}

ErpEmptyState::~ErpEmptyState() = default;

void ErpEmptyState::setTitle(const QString &title)
{
    m_title = title;
    relayout();
}

void ErpEmptyState::setMessage(const QString &message)
{
    m_message = message;
    relayout();
}

void ErpEmptyState::setIcon(const QIcon &icon)
{
    m_icon = icon;
    // A repaint is enough, because the circle's size depends on the height and compactness and not
    // on the icon.
    m_content->update();
}

void ErpEmptyState::setActionLabel(const QString &label)
{
    m_actionLabel = label;
    relayout();
}

void ErpEmptyState::setOnAction(std::function<void()> onAction)
{
    m_onAction = std::move(onAction);
    relayout();
}

void ErpEmptyState::setAction(const QString &label, std::function<void()> onAction)
{
    m_actionLabel = label;
    m_onAction = std::move(onAction);
    relayout();
}

void ErpEmptyState::setCompact(bool compact)
{
    m_compact = compact;
    relayout();
}

void ErpEmptyState::triggerAction()
{
    if (m_onAction) {
        // Running a copy keeps the callable alive if the callback calls setAction or setOnAction,
        // which would otherwise destroy it while it runs.
        auto action = m_onAction; // the callback may replace itself
        action();
    }
}

ErpEmptyState::Geometry ErpEmptyState::geometryFor(int width, int h) const
{
    Geometry g;
    // A negative height means no limit: every flag below stays false and the full class results.
    // Otherwise the flags nest, so a tiny height is also small, medium and short. Tests must go
    // from the smallest up, and a check such as !medium excludes the smaller classes as well. A
    // height of 250 sets medium and shortH, giving insets of 12 and a 36 px circle.
    const bool unbounded = h < 0;
    const bool tiny = !unbounded && h < 120;
    const bool small = !unbounded && h < 170;
    const bool medium = !unbounded && h < 300;
    const bool shortH = !unbounded && h < 380;
    g.cls = tiny     ? SizeClass::tiny
            : small  ? SizeClass::small
            : medium ? SizeClass::medium
            : shortH ? SizeClass::shortHeight
                     : SizeClass::full;
    g.hInset = tiny ? 12 : 20;
    g.vInset = tiny ? 4 : small ? 8 : medium ? 12 : (shortH || m_compact) ? 20 : 56;
    if (!small) {
        g.circle = medium ? 36 : m_compact ? 48 : 64;
        g.iconSize = medium ? 16 : m_compact ? 22 : 28;
        g.iconGap = medium ? 4 : m_compact ? 12 : 16;
    }
    const int inner = qMax(0, width - 2 * g.hInset);
    const ErpTextStyle ts = ErpText::titleSmall();
    g.titleLineHeight = ts.lineHeightPx();
    g.titleLines = breakLines(m_title, ts.font(), inner, 2);
    if (!m_message.isEmpty() && !medium) {
        const ErpTextStyle ms = ErpText::bodySmall();
        g.messageLineHeight = ms.lineHeightPx();
        g.messageWidth = qMin(360, inner);
        // The limit of 1000 lines leaves a message practically uncut; a long one makes the column
        // scroll instead.
        g.messageLines = breakLines(m_message, ms.font(), g.messageWidth, 1000);
    }
    g.action = !m_actionLabel.isEmpty() && bool(m_onAction);
    g.actionGap = small ? 8 : medium ? 12 : 16;
    g.compactButton = small;

    // Adds up the column in the order it is painted; a gap or part changed here must change in the
    // content's paintEvent too. A tiny block with one title line of height L and an action gives 4
    // + L + 8 + 32 + 4 = L + 48.
    int y = g.vInset;
    if (g.circle)
        y += g.circle + g.iconGap;
    y += int(g.titleLines.size()) * g.titleLineHeight;
    if (!g.messageLines.isEmpty())
        y += 4 + int(g.messageLines.size()) * g.messageLineHeight;
    if (g.action)
        y += g.actionGap + (g.compactButton ? 32 : ErpMetrics::buttonHeight);
    g.height = y + g.vInset;
    return g;
}

void ErpEmptyState::relayout()
{
    m_scroll->setGeometry(rect());
    int contentW = width();
    Geometry g = geometryFor(contentW, height());
    if (g.height > height()) { // it scrolls: the bar takes width, lay out again inside it
        contentW = qMax(0, width() - m_scroll->verticalScrollBar()->sizeHint().width());
        // The height passed is the same, so the size class stays and just the widths and line
        // breaks change.
        g = geometryFor(contentW, height());
    }
    // At least the visible height, so that a short column has space around it to be centred in; a
    // taller one sets the height itself and starts at the top.
    const int contentH = qMax(height(), g.height);
    m_content->geo = g;
    m_content->setFixedSize(contentW, contentH);

    m_button->setVisible(g.action);
    if (g.action) {
        m_button->setText(m_actionLabel);
        m_button->setIcon(ErpIcons::icon(ErpIconName::add, ErpTheme::current().onPrimary));
        m_button->setIconSize(QSize(18, 18));
        m_button->setMinimumHeight(g.compactButton ? 32 : ErpMetrics::buttonHeight);
        // The cap has to be lifted again outside the compact sizes, or a button once limited to 32
        // would keep that limit after the area grows.
        m_button->setMaximumHeight(g.compactButton ? 32 : QWIDGETSIZE_MAX);
        erpSetButtonKind(m_button, ErpButtonKind::filled);
        QSize s = m_button->sizeHint();
        // Swaps side padding of 16 for 12, making the compact button 8 px narrower: a hint of 100
        // becomes 92.
        if (g.compactButton)
            s = QSize(s.width() - 2 * 16 + 2 * 12, 32);
        s.setWidth(qMin(s.width(), qMax(0, contentW - 2 * g.hInset)));
        const int top = (contentH - g.height) / 2; // the column is centred in the area
        // Measured up from the column's bottom inset, below the painted texts. With a content
        // height of 400, a column of 300, an inset of 56 and a button 40 high, top is 50 and y is
        // 50 + 300 - 56 - 40 = 254.
        const int y = top + g.height - g.vInset - s.height();
        m_button->setGeometry(QRect(QPoint((contentW - s.width()) / 2, y), s));
    }
    m_content->update();
}

void ErpEmptyState::resizeEvent(QResizeEvent *)
{
    relayout();
}

QSize ErpEmptyState::sizeHint() const
{
    const int w = parentWidget() ? qMax(240, parentWidget()->width()) : 480;
    // Asks for the height of the full layout whatever the current height is, so a squeezed block
    // still reports the room it would like. The width, which decides the line breaks, comes from
    // the parent but is at least 240.
    return QSize(w, geometryFor(w, -1).height);
}

ErpEmptyState::SizeClass ErpEmptyState::sizeClass() const
{
    return m_content->geo.cls;
}

bool ErpEmptyState::showsIcon() const
{
    return m_content->geo.circle > 0;
}

int ErpEmptyState::iconDiameter() const
{
    return m_content->geo.circle;
}

bool ErpEmptyState::showsMessage() const
{
    // False for an empty message, for heights below 300, and when the insets leave no width to
    // break lines in.
    return !m_content->geo.messageLines.isEmpty();
}

bool ErpEmptyState::showsAction() const
{
    return m_content->geo.action;
}

int ErpEmptyState::verticalInset() const
{
    return m_content->geo.vInset;
}

int ErpEmptyState::horizontalInset() const
{
    return m_content->geo.hInset;
}

void ErpEmptyStateContent::paintEvent(QPaintEvent *)
{
    const ErpThemeData &t = ErpTheme::current();
    const ErpEmptyState::Geometry &g = geo;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The same centring as in relayout, which keeps the painted parts lined up with the button.
    // From here y moves down by the amounts geometryFor added up.
    int y = (height() - g.height) / 2 + g.vInset;
    const int cx = width() / 2;
    if (g.circle) {
        p.setPen(Qt::NoPen);
        p.setBrush(erpWithOpacity(t.semantic.borderColor, 0.45));
        p.drawEllipse(QRect(cx - g.circle / 2, y, g.circle, g.circle));
        const QRect ir(cx - g.iconSize / 2, y + (g.circle - g.iconSize) / 2, g.iconSize, g.iconSize);
        erpPaintIcon(&p, m_owner->m_icon, ir, t.semantic.textFaint);
        y += g.circle + g.iconGap;
    }
    p.setFont(ErpText::titleSmall().font());
    p.setPen(t.text);
    for (const QString &line : g.titleLines) {
        p.drawText(QRect(g.hInset, y, width() - 2 * g.hInset, g.titleLineHeight), Qt::AlignCenter, line);
        y += g.titleLineHeight;
    }
    if (!g.messageLines.isEmpty()) {
        // The gap between title and message, counted as the same 4 px in geometryFor.
        y += 4;
        p.setFont(ErpText::bodySmall().font());
        p.setPen(t.semantic.textMuted);
        for (const QString &line : g.messageLines) {
            p.drawText(QRect(cx - g.messageWidth / 2, y, g.messageWidth, g.messageLineHeight), Qt::AlignCenter, line);
            y += g.messageLineHeight;
        }
    }
}
