/*
 * Builds a modal form whose submit button runs a coroutine and turns its answer into either
 * closing or a banner message. A click enters submit(), which locks the dialog with setBusy(),
 * awaits onSubmit(), then accepts on saved or unlocks and shows the refusal. Two flags steer this:
 * m_busy refuses dismissal while a request runs, and m_closed, set in done(), makes late answers
 * and busy changes do nothing. The height follows the content up to a cap, growing but not
 * shrinking by itself.
 */
#include "master_form_dialog.h"

#include "erp_ui/components/erp_busy_ring.h"
#include "erp_ui/components/erp_text_label.h"

#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace {

// Sets both roles, so the colour reaches widgets that paint with WindowText, such as labels, and
// those that paint with Text.
void setTextColor(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    w->setPalette(p);
}

} // namespace

// Only a failed outcome gets the prefix: failed("timeout") reads 保存失败：timeout, while validation
// and submit messages are shown as they are. An empty result makes showError() hide the banner.
QString FormOutcome::bannerText() const
{
    switch (m_kind) {
    case Kind::saved:
    case Kind::stay: return QString();
    case Kind::validation:
    case Kind::submit: return m_message;
    case Kind::failed: return QStringLiteral("保存失败：") + m_message;
    }
    return QString();
}

MasterFormDialog::MasterFormDialog(const QString &title, const QString &icon, const QList<QWidget *> &fields,
                                   const QString &submitLabel, double width, QWidget *parent)
    : QDialog(parent)
    , m_submitLabel(submitLabel)
{
    setObjectName(QStringLiteral("masterFormDialog"));
    setWindowTitle(title);
    setModal(true);
    const ErpSemanticColors &sem = ErpTheme::semantic();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Header: icon, title, close.
    auto *header = new QWidget(this);
    auto *hl = new QHBoxLayout(header);
    hl->setContentsMargins(16, 12, 8, 8);
    hl->setSpacing(8);
    auto *iconLabel = new QLabel(header);
    iconLabel->setPixmap(ErpIcons::pixmap(icon, sem.infoColor, 20, devicePixelRatioF()));
    iconLabel->setFixedSize(20, 20);
    hl->addWidget(iconLabel);
    auto *titleLabel = new QLabel(title, header);
    titleLabel->setObjectName(QStringLiteral("dialogTitle"));
    titleLabel->setFont(ErpText::titleLarge().font());
    hl->addWidget(titleLabel, 1);
    m_close = new QToolButton(header);
    m_close->setObjectName(QStringLiteral("closeButton"));
    m_close->setIcon(ErpIcons::icon(ErpIconName::close, sem.textMuted));
    m_close->setIconSize(QSize(18, 18));
    m_close->setAutoRaise(true);
    m_close->setToolTip(QStringLiteral("关闭"));
    connect(m_close, &QToolButton::clicked, this, &MasterFormDialog::reject);
    hl->addWidget(m_close);
    outer->addWidget(header);
    outer->addWidget(erpDivider(Qt::Horizontal, this));

    // Body: banner, then the fields; only this part scrolls.
    auto *scroll = m_scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("formBody"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The body takes the viewport's width, so long hints and banner texts wrap; with the
    // horizontal bar off, anything wider would be cut.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget(scroll);
    auto *bl = new QVBoxLayout(body);
    bl->setContentsMargins(16, 16, 16, 16);
    bl->setSpacing(12);

    m_banner = new QFrame(body);
    m_banner->setObjectName(QStringLiteral("errorBanner"));
    m_banner->setStyleSheet(
        QStringLiteral("#errorBanner { background: %1; border: 1px solid %2; border-radius: 6px; }")
            .arg(sem.dangerBg.name(QColor::HexArgb), erpWithOpacity(sem.dangerColor, 0.35).name(QColor::HexArgb)));
    auto *bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(10, 8, 10, 8);
    bannerRow->setSpacing(8);
    auto *bannerIcon = new QLabel(m_banner);
    bannerIcon->setPixmap(ErpIcons::pixmap(QStringLiteral("error_outline"), sem.dangerColor, 16, devicePixelRatioF()));
    bannerIcon->setAlignment(Qt::AlignTop);
    bannerRow->addWidget(bannerIcon);
    m_bannerText = new QLabel(m_banner);
    m_bannerText->setObjectName(QStringLiteral("errorText"));
    m_bannerText->setWordWrap(true);
    m_bannerText->setFont(ErpText::bodySmall().font());
    m_bannerText->setStyleSheet(
        QStringLiteral("color: %1; background: transparent; border: none;").arg(sem.dangerColor.name(QColor::HexArgb)));
    bannerRow->addWidget(m_bannerText, 1);
    m_banner->hide();
    bl->addWidget(m_banner);

    m_fields = new QVBoxLayout;
    m_fields->setContentsMargins(0, 0, 0, 0);
    m_fields->setSpacing(8);
    // Joined to the body's layout before the fields go in, so that addField() makes each widget a
    // child of the body at once. The stretch after it keeps the fields at the top when the body is
    // taller than they are.
    bl->addLayout(m_fields);
    bl->addStretch(1);
    for (QWidget *f : fields)
        addField(f);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    outer->addWidget(erpDivider(Qt::Horizontal, this));

    // Buttons.
    auto *buttons = new QWidget(this);
    auto *btl = new QHBoxLayout(buttons);
    btl->setContentsMargins(12, 12, 12, 12);
    btl->setSpacing(8);
    btl->addStretch(1);
    const ErpDialogButtons foot = erpAddDialogButtons(btl, buttons, submitLabel);
    m_cancel = foot.cancel;
    m_submit = foot.submit;
    m_spinner = foot.ring;
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_submit->setObjectName(QStringLiteral("submitButton"));
    connect(m_cancel, &QPushButton::clicked, this, &MasterFormDialog::reject);
    connect(m_submit, &QPushButton::clicked, this, [this] { submit(); });
    outer->addWidget(buttons);

    // At most width × 760, 20 px inside the window that opens it.
    int maxW = int(width);
    int maxH = 760;
    // For width 560 and an opener of 1000 × 700 the cap is 560 × 660. The floors of 320 and 240
    // below win over a tiny opener: 300 wide gives 260, raised to 320.
    if (QWidget *w = parent ? parent->window() : nullptr) {
        maxW = qMin(maxW, w->width() - 40);
        maxH = qMin(maxH, w->height() - 40);
    }
    setMaximumSize(qMax(320, maxW), qMax(240, maxH));
    // Starts at the lowest height; fitToContent() grows it from there when the dialog is shown.
    resize(qMax(320, maxW), 240);
}

void MasterFormDialog::fitToContent()
{
    // As tall as the content within the cap; only the body scrolls beyond it.
    const int chrome = layout()->sizeHint().height() - m_scroll->sizeHint().height();
    const int content = m_scroll->widget()->sizeHint().height();
    const int h = qBound(240, chrome + content, maximumHeight());
    // Hiding the banner therefore leaves the height as it was.
    if (h > height())
        resize(width(), h);
}

void MasterFormDialog::showEvent(QShowEvent *event)
{
    // Measured at each show, so fields added after construction count too.
    fitToContent();
    QDialog::showEvent(event);
}

MasterFormDialog::~MasterFormDialog() = default;

void MasterFormDialog::addField(QWidget *field)
{
    if (field)
        m_fields->addWidget(field);
}

QString MasterFormDialog::errorText() const
{
    // isHidden() tells whether the banner itself was hidden. isVisible() would also be false while
    // the dialog is not on screen, and a set text would be lost.
    return m_banner->isHidden() ? QString() : m_bannerText->text();
}

void MasterFormDialog::showError(const QString &text)
{
    m_bannerText->setText(text);
    m_banner->setVisible(!text.isEmpty());
    // Before the first show there is nothing to refit; showEvent() does it then.
    if (isVisible())
        fitToContent();
}

void MasterFormDialog::setBusy(bool busy)
{
    if (m_closed)
        return;
    m_busy = busy;
    m_close->setEnabled(!busy);
    m_cancel->setEnabled(!busy);
    m_submit->setEnabled(!busy);
    // The label gives way to the spinner and comes back from m_submitLabel.
    m_submit->setText(busy ? QString() : m_submitLabel);
    m_spinner->setVisible(busy);
}

void MasterFormDialog::reject()
{
    if (m_busy)
        return; // cannot be dismissed while saving
    QDialog::reject();
}

// Both accept() and reject() end here, so one flag covers every result. It is set before the base
// call because that emits finished, and code run by the signal must already find the dialog
// closed.
void MasterFormDialog::done(int result)
{
    m_closed = true;
    QDialog::done(result);
}

// A close from the window system arrives as an event, so the busy state is tested here as well as
// in reject().
void MasterFormDialog::closeEvent(QCloseEvent *event)
{
    if (m_busy) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// QDialog would click its default button on Enter; accepting the event here stops that. Other
// keys, Esc among them, go on to the base class.
void MasterFormDialog::keyPressEvent(QKeyEvent *event)
{
    // Enter does not submit by itself: the submit button does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

namespace {
// Gives onSubmit(), which is not a coroutine itself, a finished task to return when no action is
// set.
QCoro::Task<FormOutcome> stayOpen()
{
    co_return FormOutcome::stay();
}
} // namespace

QCoro::Task<FormOutcome> MasterFormDialog::onSubmit()
{
    if (!m_action)
        return stayOpen();
    // The callable must stay in m_action while its task runs: a coroutine lambda reads its
    // captures from there, so replacing the action meanwhile would leave them dangling.
    return m_action(*this);
}

QCoro::Task<void> MasterFormDialog::submit()
{
    // Taken before the first wait, because the dialog can be deleted while the action runs. After
    // the wait, self must be tested before any member is read.
    QPointer<MasterFormDialog> self(this);
    if (m_busy || m_closed)
        co_return;
    setBusy(true);
    // Removes the refusal of an earlier try while the new one runs.
    showError(QString());

    // Stays empty only when onSubmit() throws, either on the call or during the wait; the text in
    // `thrown` then becomes a failed outcome.
    std::optional<FormOutcome> outcome;
    QString thrown;
    try {
        outcome = co_await onSubmit();
    } catch (const std::exception &e) {
        thrown = QString::fromUtf8(e.what());
    } catch (...) {
        thrown = QStringLiteral("未知错误");
    }
    if (!self || m_closed)
        co_return; // closed with its page: the answer is ignored
    if (!outcome)
        outcome = FormOutcome::failed(thrown);

    if (outcome->kind() == FormOutcome::Kind::saved) {
        // Cleared directly rather than through setBusy(false), so the buttons stay disabled and
        // the spinner stays on until the dialog is gone.
        m_busy = false;
        accept();
        co_return;
    }
    setBusy(false);
    // For stay the text is empty, so the dialog just unlocks without a banner.
    showError(outcome->bannerText());
}

void MasterFormDialog::deco(QLineEdit *edit, const QString &hint)
{
    edit->setPlaceholderText(hint);
    edit->setFont(ErpText::bodySmall().font());
    edit->setTextMargins(2, 0, 2, 0);
    edit->setMinimumHeight(36);
}

void MasterFormDialog::deco(QComboBox *box)
{
    box->setFont(ErpText::bodySmall().font());
    box->setMinimumHeight(36);
}

MasterField::MasterField(const QString &label, QWidget *child, const QString &hint, bool required, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
{
    const ErpSemanticColors &sem = ErpTheme::semantic();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *labelRow = new QHBoxLayout;
    labelRow->setContentsMargins(0, 0, 0, 0);
    labelRow->setSpacing(0);
    auto *text = new QLabel(label, this);
    text->setObjectName(QStringLiteral("fieldLabel"));
    text->setFont(ErpText::micro().withWeight(600).font());
    setTextColor(text, sem.textMuted);
    labelRow->addWidget(text);
    // This only draws the mark; nothing here checks that the input is filled, which is up to the
    // submit action.
    if (required) {
        auto *star = new QLabel(QStringLiteral(" *"), this);
        star->setObjectName(QStringLiteral("requiredMark"));
        star->setFont(ErpText::micro().font());
        setTextColor(star, sem.dangerColor);
        labelRow->addWidget(star);
    }
    labelRow->addStretch(1);
    col->addLayout(labelRow);
    col->addSpacing(4);
    if (child) {
        // The field owns the input from here on, whatever parent it came with. A null child leaves
        // just the label and hint, and child() then returns null.
        child->setParent(this);
        col->addWidget(child);
    }
    if (!hint.isEmpty()) {
        col->addSpacing(2);
        auto *h = new QLabel(hint, this);
        h->setObjectName(QStringLiteral("fieldHint"));
        h->setWordWrap(true);
        h->setFont(ErpText::micro().font());
        setTextColor(h, sem.textFaint);
        col->addWidget(h);
    }
}
