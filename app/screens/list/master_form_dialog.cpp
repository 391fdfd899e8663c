/*
 * Runs a record form from the click on submit to the outcome of its save. The click passes the
 * checks of validate(), then runSave() is given onSubmit(), which a subclass overrides or which
 * forwards to the stored action. saveRecord() is a ready-made body for such an action: it refuses
 * a blank name, creates or updates through the list controller, and lets outcomeOver() turn the
 * answer into what the form does next. The remaining code builds the labelled inputs and switch
 * rows that fill the form.
 */
#include "master_form_dialog.h"

#include "app/state/list/action_outcome.h"
#include "app/state/master/master_list_controllers.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include "erp_ui/components/erp_text_label.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

MasterFormDialog::MasterFormDialog(const QString &title, const QString &icon, const QList<QWidget *> &fields,
                                   const QString &submitLabel, double width, QWidget *parent)
    : ErpDialogFrame(int(width), 760, 20, parent)
{
    setObjectName(QStringLiteral("masterFormDialog"));
    setWindowTitle(title);

    auto *iconLabel = new QLabel;
    iconLabel->setPixmap(ErpIcons::pixmap(icon, ErpTheme::semantic().infoColor, 20, devicePixelRatioF()));
    iconLabel->setFixedSize(20, 20);
    addHeader(iconLabel, title, QMargins(16, 12, 8, 8), 8);

    QVBoxLayout *body = addBody(QMargins(16, 16, 16, 16), true);
    m_fields = new QVBoxLayout;
    m_fields->setContentsMargins(0, 0, 0, 0);
    m_fields->setSpacing(8);
    body->addLayout(m_fields);
    // The stretch takes the spare height below m_fields, so few fields stay at the top; fields
    // added later go into m_fields and stay above it.
    body->addStretch(1);
    for (QWidget *f : fields)
        addField(f);

    const ErpDialogButtons foot = addFoot(submitLabel, 12);
    foot.cancel->setObjectName(QStringLiteral("cancelButton"));
    foot.submit->setObjectName(QStringLiteral("submitButton"));
    // The order matters: a busy or closed dialog returns before validate() runs, so no field
    // messages change during a save. onSubmit() is looked up at the click, so an action set after
    // construction, or an override, is the one used.
    connect(foot.submit, &QPushButton::clicked, this, [this] {
        if (isBusy() || isClosed() || !validate())
            return;
        runSave([this] { return onSubmit(); });
    });
}

MasterFormDialog::~MasterFormDialog() = default;

void MasterFormDialog::addField(QWidget *field)
{
    if (field)
        m_fields->addWidget(field);
}

QString MasterFormDialog::errorText() const
{
    return banner()->text();
}

namespace {
// onSubmit() is no coroutine itself, so it needs a finished task to return when there is nothing
// to run.
QCoro::Task<FormOutcome> stayOpen()
{
    co_return FormOutcome::stay();
}
} // namespace

QCoro::Task<FormOutcome> MasterFormDialog::onSubmit()
{
    if (!m_action)
        return stayOpen();
    // The task is handed on, not awaited here. When the action is a lambda coroutine, its captures
    // live inside m_action, so setOnSubmit() must not replace it while a save is running.
    return m_action(*this);
}

// The texts and body are taken by value because the coroutine outlives the caller's statement. A
// name of blanks only, such as "  ", is refused before anything is sent.
QCoro::Task<FormOutcome> MasterFormDialog::saveRecord(MasterListBase &list, std::optional<qint64> id, QString name,
                                                      QString emptyNameMessage, QJsonObject body)
{
    if (name.trimmed().isEmpty())
        co_return FormValidationError{emptyNameMessage};
    // Taken before the first co_await: the list may be destroyed while the request runs, and the
    // guard then passes null to outcomeOver().
    QPointer<MasterListBase> guard(&list);
    ApiResult result;
    if (id)
        result = co_await list.update(*id, body);
    else
        result = co_await list.create(body);
    FormOutcome outcome = co_await outcomeOver(std::move(result), guard.data());
    co_return outcome;
}

QCoro::Task<FormOutcome> MasterFormDialog::outcomeOver(ApiResult result, PaginatedListBase *list)
{
    QPointer<PaginatedListBase> guard(list);
    // error is read only once ok() is false. A success, a definite refusal, or a list that is gone
    // by now is answered directly; what remains is an unknown outcome with a live list to reload.
    if (result.ok() || !result.error->outcomeUnknown() || !guard)
        co_return FormOutcome::of(result);
    // The record may have been written: the list shows what the server holds, and the form offers no second save.
    co_await guard->refresh();
    co_return FormOutcome::unknown(outcomeUnknownMessage(*result.error, QStringLiteral("已刷新列表")));
}

void MasterFormDialog::deco(QLineEdit *edit, const QString &hint)
{
    edit->setPlaceholderText(hint);
    edit->setFont(ErpText::bodySmall().font());
    edit->setTextMargins(2, 0, 2, 0);
    // A minimum, not a fixed height, so a layout may still stretch the input.
    edit->setMinimumHeight(ErpMetrics::fieldHeight);
}

void MasterFormDialog::deco(QComboBox *box)
{
    box->setFont(ErpText::bodySmall().font());
    box->setMinimumHeight(ErpMetrics::fieldHeight);
}

MasterField::MasterField(const QString &label, QWidget *child, const QString &hint, bool required, QWidget *parent)
    : ErpField(label, child, ErpFieldOptions{.required = required, .note = hint}, parent)
{
}

MasterSwitchRow::MasterSwitchRow(const QString &title, const QString &subtitle, bool on, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(12);
    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    m_title = erpLabel(title, ErpText::bodySmall(), ErpTheme::current().text, this);
    m_title->setObjectName(QStringLiteral("switchTitle"));
    text->addWidget(m_title);
    if (!subtitle.isEmpty()) {
        QLabel *sub = erpLabel(subtitle, ErpText::micro().withWeight(500), ErpTheme::semantic().textFaint, this);
        sub->setObjectName(QStringLiteral("switchSubtitle"));
        sub->setWordWrap(true);
        text->addWidget(sub);
    }
    row->addLayout(text, 1);
    m_toggle = new QCheckBox(this);
    m_toggle->setObjectName(QStringLiteral("switchToggle"));
    m_toggle->setChecked(on);
    // The checkbox has no text of its own, so a screen reader takes its name from here.
    m_toggle->setAccessibleName(title);
    row->addWidget(m_toggle, 0, Qt::AlignVCenter);
}

bool MasterSwitchRow::isOn() const
{
    return m_toggle->isChecked();
}

QString MasterSwitchRow::title() const
{
    return m_title->text();
}

void MasterSwitchRow::setTitles(const QString &onTitle, const QString &offTitle)
{
    auto follow = [this, onTitle, offTitle](bool on) { m_title->setText(on ? onTitle : offTitle); };
    connect(m_toggle, &QCheckBox::toggled, this, follow);
    // toggled fires only on a change, so the title is set once by hand for the present state.
    // Calling setTitles() again adds a second connection that runs after the first, so the newer
    // titles win.
    follow(m_toggle->isChecked());
}

// The layout makes both fields children of the returned widget, which itself still needs a parent.
// Equal stretch factors share the width between them.
QWidget *masterFieldPair(QWidget *left, QWidget *right)
{
    auto *pair = new QWidget;
    auto *row = new QHBoxLayout(pair);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // Top-aligned: a hint under one half must not push the other half's label down.
    row->addWidget(left, 1, Qt::AlignTop);
    row->addWidget(right, 1, Qt::AlignTop);
    return pair;
}
