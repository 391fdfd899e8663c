/*
 * Frames the console's dialogs: a frameless window with a header, an optionally scrolling body
 * with a banner on top, and a foot of buttons, plus a small confirm dialog on the same base. A
 * dialog adds its parts from top to bottom and runs its save through runSave(), which turns the
 * step's outcome into closing or a message in the banner. The busy, blocked and open-outcome flags
 * reach the buttons through syncButtons(), and a busy dialog refuses to be dismissed. Showing it
 * fits it to its content and opener; Tab follows the layouts' order.
 */
#include "erp_dialog_frame.h"

#include "erp_banner.h"
#include "erp_text_label.h"
#include "erp_ui/layout/erp_layout_util.h"
#include "erp_ui/layout/erp_window_shape.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace {
// Inputs whose parts (a drop-down's line edit, a spin box's) are one stop.
bool isCompound(const QWidget *w)
{
    return qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
           qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QTextEdit *>(w) ||
           qobject_cast<const QLineEdit *>(w);
}

// Something to fill in: a read-only text input does not count, so opening a dialog does not put
// the focus there.
bool isField(const QWidget *w)
{
    if (auto *edit = qobject_cast<const QLineEdit *>(w))
        return !edit->isReadOnly();
    if (auto *notes = qobject_cast<const QPlainTextEdit *>(w))
        return !notes->isReadOnly();
    if (auto *text = qobject_cast<const QTextEdit *>(w))
        return !text->isReadOnly();
    return qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w);
}

void layoutWidgets(const QLayout *layout, QList<QWidget *> &out)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *w = item->widget())
            out << w;
        else if (const QLayout *inner = item->layout())
            layoutWidgets(inner, out);
    }
}

// Depth first, each widget's children in its layout's order, then the children no layout holds.
void collectStops(const QWidget *root, const QWidget *parent, QList<QWidget *> &out)
{
    QList<QWidget *> kids;
    if (const QLayout *layout = parent->layout())
        layoutWidgets(layout, kids);
    // Reaches what no layout lists, such as a scroll area's viewport and through it the scrolled
    // content. Child windows keep their own Tab order.
    for (QObject *o : parent->children())
        if (auto *w = qobject_cast<QWidget *>(o); w && !w->isWindow() && !kids.contains(w))
            kids << w;
    for (QWidget *w : std::as_const(kids)) {
        // isVisibleTo() ignores whether the dialog itself is up, so stops can be found before it
        // shows; a hidden widget drops out with all it holds.
        if (w->parentWidget() != parent || !w->isVisibleTo(root))
            continue;
        // A scroll area is only the way to its content; a scroll bar is no stop.
        const bool container = qobject_cast<QScrollArea *>(w) || qobject_cast<QScrollBar *>(w);
        if (!container && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            out << w;
        if (!isCompound(w))
            collectStops(root, w, out);
    }
}
} // namespace

// m_rounded is settled once because translucency and painting must agree: rounded corners on an
// opaque window would leave pixels unpainted.
ErpDialogFrame::ErpDialogFrame(int maxWidth, int maxHeight, int margin, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_maxWidth(maxWidth)
    , m_maxHeight(maxHeight)
    , m_margin(margin)
    , m_rounded(erpWindowsComposited())
{
    // See-through corners only where a compositor draws them; elsewhere they would be black.
    setAttribute(Qt::WA_TranslucentBackground, m_rounded);
    setModal(true);
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
}

ErpDialogFrame::~ErpDialogFrame() = default;

QLabel *ErpDialogFrame::addHeader(QWidget *leading, const QString &title, const QMargins &insets, int spacing)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(insets);
    row->setSpacing(spacing);
    if (leading) {
        leading->setParent(this);
        row->addWidget(leading, 0, Qt::AlignVCenter);
    }
    auto *titles = new QVBoxLayout;
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(2);
    m_title = erpLabel(title, ErpText::titleLarge(), ErpTheme::current().text, this);
    m_title->setObjectName(QStringLiteral("dialogTitle"));
    titles->addWidget(m_title);
    m_subtitle = erpLabel(QString(), ErpText::caption(), ErpTheme::semantic().textFaint, this);
    m_subtitle->setObjectName(QStringLiteral("dialogSubtitle"));
    m_subtitle->hide();
    titles->addWidget(m_subtitle);
    row->addLayout(titles, 1);
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("closeButton"));
    m_close->setIcon(ErpIcons::icon(ErpIconName::close, ErpTheme::semantic().textMuted));
    m_close->setIconSize(QSize(20, 20));
    m_close->setAutoRaise(true);
    m_close->setToolTip(QStringLiteral("关闭"));
    connect(m_close, &QToolButton::clicked, this, &ErpDialogFrame::reject);
    row->addWidget(m_close, 0, Qt::AlignTop);
    m_headerRow = row;
    m_root->addLayout(row);
    m_root->addWidget(erpDivider(Qt::Horizontal, this));
    return m_title;
}

void ErpDialogFrame::setHeaderSubtitle(const QString &text)
{
    if (!m_subtitle)
        return;
    m_subtitle->setText(text);
    m_subtitle->setVisible(!text.isEmpty());
}

void ErpDialogFrame::setHeaderTrailing(QWidget *trailing)
{
    if (!m_headerRow || !trailing)
        return;
    trailing->setParent(this);
    m_headerRow->insertWidget(m_headerRow->indexOf(m_close), trailing, 0, Qt::AlignVCenter);
}

// Callers add their rows to the returned column, below the banner. runSave() needs this to have
// run, as it clears that banner.
QVBoxLayout *ErpDialogFrame::addBody(const QMargins &insets, bool scrolls)
{
    QWidget *host = this;
    if (scrolls) {
        m_scroll = erpVerticalScroller(this);
        m_scroll->setObjectName(QStringLiteral("dialogBody"));
        host = new QWidget(m_scroll);
        host->setAutoFillBackground(false);
    }
    auto *col = new QVBoxLayout;
    col->setContentsMargins(insets);
    col->setSpacing(0);
    m_banner = new ErpBanner(host);
    m_banner->setObjectName(QStringLiteral("dialogBanner"));
    m_banner->setSpacingBelow(12);
    col->addWidget(m_banner);
    if (scrolls) {
        // QScrollArea wants the layout on its widget before setWidget(), or the content may not
        // show.
        host->setLayout(col);
        m_scroll->setWidget(host);
        m_root->addWidget(m_scroll, 1);
    } else {
        m_root->addLayout(col);
    }
    return col;
}

ErpDialogButtons ErpDialogFrame::addFoot(const QString &submitLabel, int sideInset, int ringSize, QWidget *leading)
{
    const ErpDialogButtons buttons = erpAddDialogFoot(m_root, this, submitLabel, sideInset, ringSize, leading);
    connect(buttons.cancel, &QPushButton::clicked, this, &ErpDialogFrame::reject);
    adoptButtons(buttons);
    return buttons;
}

// The label is remembered here because syncButtons() empties it while busy and puts it back; a
// text set on the button later is overwritten at the next sync.
void ErpDialogFrame::adoptButtons(const ErpDialogButtons &buttons)
{
    m_foot = buttons;
    m_submitLabel = buttons.submit ? buttons.submit->text() : QString();
    syncButtons();
}

void ErpDialogFrame::setBusy(bool busy)
{
    if (m_closed || busy == m_busy)
        return;
    m_busy = busy;
    syncButtons();
    Q_EMIT busyChanged(busy);
}

void ErpDialogFrame::setSubmitBlocked(bool blocked)
{
    m_submitBlocked = blocked;
    syncButtons();
}

void ErpDialogFrame::syncButtons()
{
    if (m_close)
        m_close->setEnabled(!m_busy);
    if (m_foot.cancel)
        m_foot.cancel->setEnabled(!m_busy);
    if (m_foot.submit) {
        // Three flags each hold submit back on their own, so ending a save does not free a button
        // that is still blocked.
        m_foot.submit->setEnabled(!m_busy && !m_submitBlocked && !m_outcomeOpen);
        m_foot.submit->setText(m_busy ? QString() : m_submitLabel);
    }
    if (m_foot.ring)
        m_foot.ring->setVisible(m_busy);
}

// Answers true only when the step saved and the dialog was accepted. step is taken by value so
// that it, and what a lambda captured, lives in this coroutine's frame for the whole wait.
QCoro::Task<bool> ErpDialogFrame::runSave(SaveStep step)
{
    QPointer<ErpDialogFrame> self(this);
    // Refuses a second save while one runs, and after one with an unknown outcome, which may have
    // taken effect.
    if (m_busy || m_closed || m_outcomeOpen || !step)
        co_return false;
    setBusy(true);
    m_banner->clear();

    std::optional<FormOutcome> outcome;
    QString thrown;
    try {
        outcome = co_await step();
    } catch (const std::exception &e) {
        thrown = QString::fromUtf8(e.what());
    } catch (...) {
        thrown = QStringLiteral("未知错误");
    }
    // self is tested first: once the dialog is deleted, m_closed can no longer be read.
    if (!self || m_closed)
        co_return false; // closed with its opener: the answer is ignored
    if (!outcome)
        outcome = FormOutcome::failed(thrown);
    if (outcome->kind() == FormOutcome::Kind::saved) {
        // Busy ends before accept(): done() sets m_closed, and setBusy() would then return early
        // without sending busyChanged(false).
        setBusy(false);
        accept();
        co_return true;
    }
    // Set before setBusy(false), whose sync would otherwise enable the submit button again.
    if (outcome->kind() == FormOutcome::Kind::unknown)
        m_outcomeOpen = true;
    setBusy(false);
    showRefusal(outcome->bannerText());
    co_return false;
}

void ErpDialogFrame::showRefusal(const QString &message)
{
    if (!m_banner)
        return;
    m_banner->showMessage(message);
    if (isVisible())
        fitToContent();
    if (m_scroll && !message.isEmpty())
        m_scroll->verticalScrollBar()->setValue(0);
}

void ErpDialogFrame::reject()
{
    if (m_busy)
        return; // a save must not be left behind
    QDialog::reject();
}

void ErpDialogFrame::done(int result)
{
    // accept() and reject() both pass through done(). The flag goes up before finished is emitted,
    // so a save still waiting sees it and drops its answer.
    m_closed = true;
    QDialog::done(result);
}

void ErpDialogFrame::closeEvent(QCloseEvent *e)
{
    if (m_busy) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void ErpDialogFrame::keyPressEvent(QKeyEvent *e)
{
    // Enter acts only where an input takes it (a quantity field submits); it never presses a button itself.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void ErpDialogFrame::setClosesOnClickOutside(bool on)
{
    // Only the window type changes; hints such as frameless are kept. setWindowFlags() hides a
    // visible window, so call this before showing.
    setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | (on ? Qt::Popup : Qt::Dialog));
}

void ErpDialogFrame::mousePressEvent(QMouseEvent *e)
{
    // An open popup also receives presses outside it, with positions beyond its rect: x 450 in a
    // 400-wide dialog. reject() still refuses while busy.
    if (closesOnClickOutside() && !rect().contains(e->position().toPoint())) {
        e->accept();
        reject();
        return;
    }
    QDialog::mousePressEvent(e);
}

void ErpDialogFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const ErpThemeData &theme = ErpTheme::current();
    if (!m_rounded) {
        p.fillRect(rect(), theme.surface);
        p.setPen(QPen(theme.semantic.borderColor, 1));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Half a pixel inward puts the line on pixel centres: around x = 0.5 it covers 0 to 1 and is
    // not cut at the edge.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius(), radius());
    p.fillPath(path, theme.surface);
    p.setPen(QPen(theme.semantic.borderColor, 1));
    p.drawPath(path);
}

void ErpDialogFrame::showEvent(QShowEvent *e)
{
    m_placed = false;
    fitToContent();
    // Opened to be filled in: the first field takes the keys at once, never the close button in the header.
    QWidget *focus = focusWidget();
    // A field that was given the focus before showing keeps it; a focused button does not.
    const bool ownField = focus && focus != this && isField(focus);
    if (!ownField)
        if (QWidget *first = firstField())
            first->setFocus(Qt::OtherFocusReason);
    QDialog::showEvent(e);
}

QList<QWidget *> ErpDialogFrame::tabStops() const
{
    QList<QWidget *> stops;
    collectStops(this, this, stops);
    return stops;
}

QWidget *ErpDialogFrame::firstField() const
{
    for (QWidget *w : tabStops())
        if (isField(w))
            return w;
    return nullptr;
}

bool ErpDialogFrame::focusNextPrevChild(bool next)
{
    const QList<QWidget *> stops = tabStops();
    QWidget *focus = QApplication::focusWidget();
    qsizetype at = -1;
    // Focus may sit on a stop, on a part inside one (a spin box's line edit) or on its focus
    // proxy.
    for (qsizetype i = 0; focus && i < stops.size(); ++i)
        if (stops[i] == focus || stops[i]->isAncestorOf(focus) || stops[i]->focusProxy() == focus) {
            at = i;
            break;
        }
    if (stops.isEmpty() || (focus && at < 0 && isAncestorOf(focus)))
        return QDialog::focusNextPrevChild(next);
    const qsizetype n = stops.size();
    // Wraps both ways. With four stops, next from 3 gives (3+1)%4 = 0 and back from 0 gives
    // (0+3)%4 = 3; adding n-1 keeps the sum from going negative. With no current stop it starts at
    // 0 or 3.
    const qsizetype to = at < 0 ? (next ? 0 : n - 1) : (at + (next ? 1 : n - 1)) % n;
    QWidget *target = stops[to];
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    if (m_scroll && m_scroll->widget() && m_scroll->widget()->isAncestorOf(target))
        m_scroll->ensureWidgetVisible(target);
    return true;
}

void ErpDialogFrame::fitToContent()
{
    QRect area;
    if (parentWidget() && parentWidget()->window())
        area = parentWidget()->window()->geometry();
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isEmpty())
        return;
    // With a maximum of 420, a margin of 24 and a 400-wide opener this gives min(420, 352) = 352;
    // a 40-wide opener would give -8, hence the floor of 0.
    const int w = std::max(0, std::min(m_maxWidth, area.width() - 2 * m_margin));
    const int cap = std::max(0, std::min(m_maxHeight, area.height() - 2 * m_margin));
    setMaximumSize(w, cap);
    // As tall as the content asks, up to the cap (only the body scrolls beyond it).
    int wanted = std::max(heightForWidth(w), sizeHint().height());
    if (m_scroll && m_scroll->widget()) {
        QWidget *content = m_scroll->widget();
        // Height of all but the scroller: hints of 400 for the layout and 250 for the scroller
        // leave 150; content of 600 then asks for 750, and a cap of 640 makes it 640.
        const int chrome = layout()->sizeHint().height() - m_scroll->sizeHint().height();
        int contentHeight = content->sizeHint().height();
        // Content that wraps (flowing pairs, wrapped text) is as tall as it is at the width it gets; a
        // one-row size hint would cut it.
        if (content->hasHeightForWidth())
            contentHeight =
                std::max(contentHeight, content->heightForWidth(w - m_scroll->verticalScrollBar()->sizeHint().width()));
        wanted = std::max(wanted, chrome + contentHeight);
    }
    const int h = std::min(cap, wanted);
    if (!m_placed) {
        m_placed = true;
        resize(w, h);
        // Uses the size after resize(), which a minimum size may have made larger than asked.
        move(area.center() - QPoint(width() / 2, height() / 2));
    } else if (h > height()) {
        // Once placed, the window only grows, keeping its top-left corner; a smaller need is
        // ignored.
        resize(w, h);
    }
}

// Fills the root layout directly instead of calling addHeader() and addBody(), so it has no banner
// and no scroller. Confirming accepts at once, with no save step.
ErpConfirmDialog::ErpConfirmDialog(const QString &title, const QString &message, const QString &confirmLabel,
                                   QWidget *parent)
    : ErpDialogFrame(420, 320, 24, parent)
{
    QVBoxLayout *v = rootLayout();
    v->setContentsMargins(24, 20, 24, 16);
    v->setSpacing(16);
    v->addWidget(erpLabel(title, ErpText::titleMedium(), ErpTheme::current().text, this));
    m_message = erpLabel(message, ErpText::body(), ErpTheme::semantic().textMuted, this);
    m_message->setObjectName(QStringLiteral("dialogMessage"));
    m_message->setWordWrap(true);
    v->addWidget(m_message);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    const ErpDialogButtons buttons = erpAddDialogButtons(row, this, confirmLabel);
    v->addLayout(row);
    connect(buttons.cancel, &QPushButton::clicked, this, &ErpDialogFrame::reject);
    connect(buttons.submit, &QPushButton::clicked, this, &ErpDialogFrame::accept);
    adoptButtons(buttons);
}

// Each widget goes in just before the last item: with title, message and buttons the index is 2,
// and a second widget lands below the first.
void ErpConfirmDialog::addContent(QWidget *widget)
{
    // The buttons' row stays last.
    rootLayout()->insertWidget(rootLayout()->count() - 1, widget);
}
