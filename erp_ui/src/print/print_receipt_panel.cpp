/*
 * Builds the print dialog's body once in the constructor and afterwards changes it through small
 * refresh steps. Setters store what the dialog hands in and call the refreshes that depend on it:
 * refreshPaper for the chips, hint and system button text, refreshPrinters for the rows,
 * refreshResult for the last outcome, and refreshActions for what can be pressed. Clicks change no
 * stored state here; they leave as signals, and the dialog answers by calling the setters. The
 * printer rows and result lines are rebuilt from scratch on a refresh, while the other widgets
 * live as long as the panel.
 */
#include "print_receipt_panel.h"

#include "erp_ui/components/erp_busy_ring.h"
#include "erp_ui/components/erp_chip.h"
#include "erp_ui/components/erp_elided_label.h"
#include "erp_ui/components/erp_status_badge.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/components/erp_tint_box.h"
#include "erp_ui/layout/erp_layout_util.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
ErpTextLabel *heading(const QString &text, QWidget *parent)
{
    return new ErpTextLabel(text, ErpText::label().withWeight(600), ErpColorRole::onSurface, parent);
}

// The custom colour counts only together with ErpColorRole::custom; with another role it is
// ignored.
ErpTextLabel *microText(const QString &text, ErpColorRole role, QWidget *parent, const QColor &custom = {})
{
    auto *label = new ErpTextLabel(text, ErpText::micro(), role, parent);
    if (role == ErpColorRole::custom)
        label->setColorRole(role, custom);
    // These texts run to a sentence or more, so they wrap instead of widening the dialog.
    label->setWordWrap(true);
    return label;
}

QString channelIcon(ErpPrintChannel channel)
{
    switch (channel.value()) {
    case ErpPrintChannel::cloud: return QStringLiteral("cloud_queue");
    case ErpPrintChannel::network: return QStringLiteral("router");
    case ErpPrintChannel::local: return QStringLiteral("usb");
    case ErpPrintChannel::browser: return QStringLiteral("description");
    }
    return QString();
}

QString paperHintText(ErpPaperSize paper)
{
    // For A5 this reads "A5 普通纸：适合激光 / 喷墨打印机，走系统打印（含驱动排版）"; the two thermal papers end with the
    // ESC/POS wording instead.
    return paper.label() + QStringLiteral("：适合") + paper.deviceHint() +
           (paper.thermal() ? QStringLiteral("，走 ESC/POS 指令") : QStringLiteral("，走系统打印（含驱动排版）"));
}

QWidget *printerRow(const ErpPrinter &printer, QWidget *parent)
{
    const ErpSemanticColors &s = ErpTheme::semantic();
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("printerRow"));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 4);
    h->setSpacing(0);
    h->addWidget(erpIconLabel(channelIcon(printer.channel), s.textMuted, 15, row));
    h->addSpacing(6);
    auto *name = new ErpElidedLabel(printer.name, row);
    name->setObjectName(QStringLiteral("printerName"));
    name->setTextStyle(ErpText::micro());
    // The name has the row's only stretch, so it takes the width left by the icon, the channel
    // text and the badge, and it is the part that gives way when the row is narrow.
    h->addWidget(name, 1);
    auto *meta = new ErpTextLabel(printer.channel.label() + QStringLiteral(" · ") + printer.paper.code(),
                                  ErpText::micro(), ErpColorRole::faint, row);
    meta->setObjectName(QStringLiteral("printerMeta"));
    h->addWidget(meta);
    if (printer.isDefault) {
        h->addSpacing(4);
        auto *badge = new ErpStatusBadge(QStringLiteral("默认"), ErpStatusKind::active, row);
        badge->setObjectName(QStringLiteral("printerDefault"));
        badge->setDense(true);
        h->addWidget(badge);
    }
    return row;
}

QWidget *noPrintersBox(QWidget *parent)
{
    const ErpThemeData &t = ErpTheme::current();
    // Falls back to the plain surface when the theme leaves the container colour unset, as an
    // invalid QColor would give no usable fill.
    auto *box = new ErpTintBox(t.surfaceContainerHighest.isValid() ? t.surfaceContainerHighest : t.surface, 8, parent);
    box->setObjectName(QStringLiteral("noPrinters"));
    auto *h = new QHBoxLayout(box);
    h->setContentsMargins(8, 8, 8, 8);
    h->setSpacing(0);
    h->addWidget(erpIconLabel(QStringLiteral("print_disabled"), t.semantic.textFaint, 16, box), 0, Qt::AlignTop);
    h->addSpacing(6);
    auto *text = microText(QStringLiteral("还没有配置打印机。可直接用下方「系统打印」打出 A4 / 小票，或到 系统设置 → "
                                          "打印机 添加网口 / 易联云设备。"),
                           ErpColorRole::muted, box);
    text->setObjectName(QStringLiteral("noPrintersText"));
    h->addWidget(text, 1);
    return box;
}

QWidget *divider(QVBoxLayout *column, QWidget *parent)
{
    column->addSpacing(12);
    QWidget *line = erpDivider(Qt::Horizontal, parent);
    column->addWidget(line);
    column->addSpacing(12);
    return line;
}
} // namespace

PrintReceiptPanel::PrintReceiptPanel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("printReceiptPanel"));
    const ErpThemeData &t = ErpTheme::current();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addWidget(heading(QStringLiteral("纸张尺寸"), this));
    column->addSpacing(4);
    m_chips = new ErpChipGroup(this, 4);
    m_chips->setObjectName(QStringLiteral("paperChips"));
    for (const ErpPaperSize paper : ErpPaperSize::all()) {
        // The chip carries the enumeration value as an int. The same number comes back in chosen
        // and is what refreshPaper selects by, so the three places must keep one encoding.
        ErpChip *chip = m_chips->addChip(paper.label(), int(paper.value()));
        chip->setObjectName(QStringLiteral("paper_") + paper.code());
        chip->setLabelSize(ErpText::micro().size);
        chip->setLabelWeight(ErpText::micro().weight);
        chip->setColors(std::nullopt, t.onSurfaceVariant.isValid() ? t.onSurfaceVariant : t.text);
        chip->setSelectedColors(ErpTheme::brand(), t.onPrimary);
    }
    connect(m_chips, &ErpChipGroup::chosen, this, [this](const QVariant &value) {
        // An invalid value carries no paper; toInt would turn it into 0, which is thermal58.
        if (!value.isValid())
            return;
        // A slot connected to paperChosen may delete the panel, for instance by closing the
        // dialog. The guarded pointer tells whether the panel still exists before its members are
        // touched again.
        QPointer<PrintReceiptPanel> self(this);
        emit paperChosen(ErpPaperSize(ErpPaperSize::Value(value.toInt())));
        // The chip shows the paper the dialog keeps, whether or not it took the choice.
        if (self)
            refreshPaper();
    });
    column->addWidget(m_chips);
    column->addSpacing(4);
    auto *hintRow = new QHBoxLayout;
    hintRow->setSpacing(4);
    hintRow->addWidget(erpIconLabel(QStringLiteral("info_outline"), t.semantic.textFaint, 13, this), 0, Qt::AlignTop);
    m_paperHint = microText(QString(), ErpColorRole::faint, this);
    m_paperHint->setObjectName(QStringLiteral("paperHint"));
    hintRow->addWidget(m_paperHint, 1);
    column->addLayout(hintRow);

    divider(column, this);

    auto *printersHead = new QHBoxLayout;
    printersHead->setSpacing(0);
    printersHead->addWidget(heading(QStringLiteral("本店打印机"), this));
    printersHead->addStretch(1);
    m_loadingRing = new ErpBusyRing(12, 2, t.primary, this);
    m_loadingRing->setObjectName(QStringLiteral("printersLoading"));
    printersHead->addWidget(m_loadingRing);
    column->addLayout(printersHead);
    column->addSpacing(4);

    m_errorBox = new QWidget(this);
    auto *errorLayout = new QVBoxLayout(m_errorBox);
    errorLayout->setContentsMargins(0, 0, 0, 4);
    // The label sits in a box of its own so that hiding the box in setError also removes the
    // margin below the text.
    m_errorLabel = microText(QString(), ErpColorRole::custom, m_errorBox, ErpTheme::bad());
    m_errorLabel->setObjectName(QStringLiteral("printerError"));
    errorLayout->addWidget(m_errorLabel);
    column->addWidget(m_errorBox);

    auto *printerList = new QWidget(this);
    printerList->setObjectName(QStringLiteral("printerList"));
    m_printerRows = new QVBoxLayout(printerList);
    m_printerRows->setContentsMargins(0, 0, 0, 0);
    m_printerRows->setSpacing(0);
    column->addWidget(printerList);

    m_resultBox = new QWidget(this);
    auto *resultOuter = new QVBoxLayout(m_resultBox);
    resultOuter->setContentsMargins(0, 8, 0, 0);
    // Has no colour yet: refreshResult sets the fill when there is a result, and the box around it
    // stays hidden until then.
    auto *tint = new ErpTintBox(QColor(), 8, m_resultBox);
    tint->setObjectName(QStringLiteral("lastResult"));
    // refreshResult gets back to the tint box as this layout's parent widget, so the layout must
    // stay installed directly on it.
    m_resultLines = new QVBoxLayout(tint);
    m_resultLines->setContentsMargins(8, 8, 8, 8);
    m_resultLines->setSpacing(0);
    resultOuter->addWidget(tint);
    column->addWidget(m_resultBox);

    divider(column, this);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // Created without text; refreshPaper writes it, since it names the current paper.
    m_systemPrint = new QPushButton(this);
    m_systemPrint->setObjectName(QStringLiteral("systemPrintButton"));
    m_systemPrint->setIcon(ErpIcons::icon(QStringLiteral("open_in_browser"), t.text, 16));
    m_systemPrint->setIconSize(QSize(16, 16));
    // Push buttons in a dialog are auto-default, so without this the Enter key could start a
    // print.
    m_systemPrint->setAutoDefault(false);
    connect(m_systemPrint, &QPushButton::clicked, this, &PrintReceiptPanel::systemPrintRequested);
    buttons->addWidget(m_systemPrint, 1);
    m_push = new QPushButton(this);
    m_push->setObjectName(QStringLiteral("pushButton"));
    erpSetButtonKind(m_push, ErpButtonKind::filled);
    m_push->setIconSize(QSize(16, 16));
    m_push->setAutoDefault(false);
    connect(m_push, &QPushButton::clicked, this, &PrintReceiptPanel::pushRequested);
    buttons->addWidget(m_push, 1);
    column->addLayout(buttons);
    m_pushTurn = new QVariantAnimation(this);
    // One full turn in degrees every 900 ms. The loop count of -1 repeats it until refreshActions
    // stops it.
    m_pushTurn->setStartValue(0);
    m_pushTurn->setEndValue(360);
    m_pushTurn->setDuration(900);
    m_pushTurn->setLoopCount(-1);
    // The spinner icon is given this animation, and the button has to be repainted on every step
    // for the turn to show. qOverload picks the update() without arguments; the animated value is
    // dropped.
    connect(m_pushTurn, &QVariantAnimation::valueChanged, m_push, qOverload<>(&QWidget::update));

    auto *pushHintBox = new QWidget(this);
    auto *pushHintLayout = new QVBoxLayout(pushHintBox);
    pushHintLayout->setContentsMargins(0, 6, 0, 0);
    m_pushHint = microText(QString(), ErpColorRole::faint, pushHintBox);
    m_pushHint->setObjectName(QStringLiteral("pushHint"));
    pushHintLayout->addWidget(m_pushHint);
    column->addWidget(pushHintBox);
    // Content at the top; a taller place leaves the room below it.
    column->addStretch(1);

    // Brings the widgets in line with the members' starting values, once all of them exist: A4
    // selected, the empty note shown, no result, no error and the push button disabled. Moving
    // these calls up would use pointers that are not set yet.
    refreshPaper();
    refreshPrinters();
    refreshResult();
    refreshActions();
    setError(std::nullopt);
}

void PrintReceiptPanel::setPrinters(const QList<ErpPrinter> &printers)
{
    m_printers = printers;
    refreshPrinters();
    // Whether a push is possible depends on the list, so the push button and its hint must follow
    // it.
    refreshActions();
}

void PrintReceiptPanel::setPaper(ErpPaperSize paper)
{
    m_paper = paper;
    refreshPaper();
}

void PrintReceiptPanel::setLoading(bool loading)
{
    m_loading = loading;
    refreshPrinters();
    // Loading does not disable the buttons; this call is for the push hint, which stays hidden
    // while the printers are being read.
    refreshActions();
}

void PrintReceiptPanel::setBusy(bool busy)
{
    m_busy = busy;
    refreshActions();
}

void PrintReceiptPanel::setError(const std::optional<QString> &error)
{
    m_error = error;
    m_errorLabel->setText(error.value_or(QString()));
    // An error holding an empty text counts as no error, so no blank red line takes up room.
    m_errorBox->setVisible(error && !error->isEmpty());
}

void PrintReceiptPanel::setLastResult(const std::optional<ErpPrintResult> &result)
{
    m_lastResult = result;
    refreshResult();
}

bool PrintReceiptPanel::showsPushSpinner() const
{
    // Asks the animation rather than m_busy, so it reports what the button really shows.
    return m_pushTurn->state() == QAbstractAnimation::Running;
}

// Stops at the first match; an empty list gives false, and so does a list whose cloud and network
// printers are all inactive.
bool PrintReceiptPanel::hasPushable() const
{
    for (const ErpPrinter &p : m_printers)
        if (p.serverPushed())
            return true;
    return false;
}

// Also called after a chip was clicked, to put the selection back on m_paper when the dialog did
// not take the choice.
void PrintReceiptPanel::refreshPaper()
{
    m_chips->setValue(int(m_paper.value()));
    m_paperHint->setText(paperHintText(m_paper));
    m_systemPrint->setText(QStringLiteral("系统打印 ") + m_paper.code());
}

void PrintReceiptPanel::refreshPrinters()
{
    m_loadingRing->setVisible(m_loading);
    // The old rows go first, as the new ones are appended to the same layout.
    erpClearLayout(m_printerRows);
    QWidget *list = m_printerRows->parentWidget();
    // Three cases: known printers are listed even during a reload, so they do not flicker away; an
    // empty list while loading gives no rows; an empty list after loading gives the note.
    if (m_loading || !m_printers.isEmpty()) {
        for (const ErpPrinter &p : m_printers)
            m_printerRows->addWidget(printerRow(p, list));
    } else {
        m_printerRows->addWidget(noPrintersBox(list));
    }
    // Shown now rather than on the layout's next pass, so the panel reads as it looks at once.
    for (int i = 0; i < m_printerRows->count(); ++i)
        m_printerRows->itemAt(i)->widget()->show();
    // There are no rows only while an empty list is loading; the list is then hidden so that it
    // takes no space.
    list->setVisible(m_printerRows->count() > 0);
}

void PrintReceiptPanel::refreshResult()
{
    erpClearLayout(m_resultLines);
    // With no result the whole box goes, including its top margin; the lines were already cleared,
    // so an older outcome cannot reappear.
    m_resultBox->setVisible(m_lastResult.has_value());
    if (!m_lastResult)
        return;
    const QColor tone = m_lastResult->ok ? ErpTheme::good() : ErpTheme::bad();
    // The cast is unchecked and holds because the constructor puts m_resultLines on an ErpTintBox.
    // With another widget in that place it would be undefined behaviour.
    auto *tint = static_cast<ErpTintBox *>(m_resultLines->parentWidget());
    tint->setFill(erpWithOpacity(tone, 0.08));
    auto *message =
        new ErpTextLabel(m_lastResult->message, ErpText::micro().withWeight(600), ErpColorRole::custom, tint);
    message->setColorRole(ErpColorRole::custom, tone);
    message->setWordWrap(true);
    message->setObjectName(QStringLiteral("lastResultMessage"));
    m_resultLines->addWidget(message);
    message->show();
    // Only failures get a line. With A ok and B failing with "offline", one line appears: "·
    // B：offline". The colour above follows the overall flag, so a result that is ok as a whole can
    // still list failures.
    for (const ErpPrintResultEntry &e : m_lastResult->results) {
        if (e.ok)
            continue;
        auto *line =
            microText(QStringLiteral("· ") + e.name + QStringLiteral("：") + e.message, ErpColorRole::muted, tint);
        line->setObjectName(QStringLiteral("lastResultFailure"));
        m_resultLines->addWidget(line);
        // Children added to a parent that is already visible start hidden until shown, hence the
        // explicit call here and for the message.
        line->show();
    }
}

void PrintReceiptPanel::refreshActions()
{
    const bool pushable = hasPushable();
    m_chips->setEnabled(!m_busy);
    m_systemPrint->setEnabled(!m_busy);
    m_push->setText(pushable ? QStringLiteral("直推热敏机") : QStringLiteral("直推不可用"));
    // Needs both an idle panel and a reachable printer, whereas the system print needs only the
    // first because it depends on no configured device.
    m_push->setEnabled(!m_busy && pushable);
    if (m_busy) {
        m_push->setIcon(ErpBusyRing::spinnerIcon(13, 2, Qt::white, m_pushTurn));
        // Starting a running animation does nothing, so a printer list that arrives during a push
        // does not make the spinner jump back.
        m_pushTurn->start();
    } else {
        // Stopped before the icon is replaced, so an idle panel causes no further repaints and
        // showsPushSpinner turns false.
        m_pushTurn->stop();
        m_push->setIcon(ErpIcons::icon(QStringLiteral("print"), ErpTheme::current().onPrimary, 16));
    }
    m_pushHint->setText(m_printers.isEmpty()
                            ? QStringLiteral("未配置打印机，请先用「系统打印」")
                            : QStringLiteral("现有设备都是 USB / 激光 / 针式，需本机驱动，请用「系统打印」"));
    // Hides the box around the hint, and with it the 6 pixels above. The text set before is seen
    // only when nothing can be pushed and loading is over.
    m_pushHint->parentWidget()->setVisible(!pushable && !m_loading);
}
