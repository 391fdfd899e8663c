/*
 * Shows one group of settings as rows of switches and text fields and saves them together. The
 * constructor copies the writable values twice: m_loaded stays as the baseline, m_values follows
 * the edits. A change in a row goes through edited(), which stores the value and has the marks and
 * the save button worked out again. save() sends all of m_values and leaves the page on success,
 * while a failure keeps the page open with its message. The flags for dirty, saving, asking and
 * unknown outcome decide what may be started, and leaving with unsaved edits goes through a
 * question first.
 */
#include "settings_group_page.h"

#include "app/state/system/system_controllers.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_card.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_status_badge.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/layout/erp_layout_util.h"
#include "erp_ui/layout/erp_page_route.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// HexArgb keeps the colour's alpha, which name() without it would drop; Qt style sheets read the
// #AARRGGBB form.
QString outlineSheet(const QColor &color)
{
    return QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 6px; padding: 4px 8px; }")
        .arg(color.name(QColor::HexArgb));
}
} // namespace

// The constructor and buildRow() both ask this, and they have to agree: a row that reports edits
// must have its value in m_loaded and m_values.
bool SettingsGroupPage::writable(const SystemSetting &s) const
{
    // A group or a parameter the server sent without its code cannot be named in a save: shown, never written.
    return !m_group.key.isEmpty() && !s.key.isEmpty();
}

QString SettingsGroupPage::unnamedNote()
{
    return QStringLiteral("缺少分组或参数编号，无法修改");
}

SettingsGroupPage::SettingsGroupPage(SettingsController &settings, SettingGroup group, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_group(std::move(group))
{
    setObjectName(QStringLiteral("settingsGroupPage"));
    // Settings that cannot be written stay out of both maps, which also keeps them out of what
    // save() sends. Both maps start equal, so nothing counts as changed.
    for (const SystemSetting &s : m_group.settings) {
        if (!writable(s))
            continue;
        m_loaded.insert(s.key, s.value);
        m_values.insert(s.key, s.value);
    }
    const ErpSemanticColors &c = ErpTheme::semantic();

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("settingsGroupBar"));
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(24, 10, 24, 10);
    barRow->setSpacing(8);
    QLabel *title = erpLabel(m_group.label(), ErpText::titleMedium(), ErpTheme::current().text, bar);
    title->setObjectName(QStringLiteral("settingsGroupTitle"));
    barRow->addWidget(title, 0, Qt::AlignVCenter);
    QLabel *code = erpLabel(m_group.key, ErpText::mono(11), c.textFaint, bar);
    code->setObjectName(QStringLiteral("settingsGroupCode"));
    barRow->addWidget(code, 0, Qt::AlignVCenter);
    barRow->addStretch(1);
    m_dirtyNote = erpLabel(QStringLiteral("有未保存的修改"), ErpText::micro(), c.warningColor, bar);
    m_dirtyNote->setObjectName(QStringLiteral("settingsGroupDirty"));
    barRow->addWidget(m_dirtyNote, 0, Qt::AlignVCenter);
    m_save = erpButton(QStringLiteral("保存本组"), QStringLiteral("save"), ErpButtonKind::filled, bar);
    m_save->setObjectName(QStringLiteral("settingsGroupSave"));
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    barRow->addWidget(m_save, 0, Qt::AlignVCenter);
    col->addWidget(bar);
    col->addWidget(erpDivider(Qt::Horizontal, this));

    QScrollArea *scroll = erpVerticalScroller(this);
    scroll->setObjectName(QStringLiteral("settingsGroupScroll"));
    auto *host = new QWidget;
    auto *centre = new QHBoxLayout(host);
    centre->setContentsMargins(24, 16, 24, 24);
    centre->addStretch(1);
    auto *column = new QWidget(host);
    column->setMaximumWidth(760);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *inner = new QVBoxLayout(column);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(12);

    auto *card = new ErpCard(column);
    card->setObjectName(QStringLiteral("settingsGroupCard"));
    card->setPadding(0);
    QVBoxLayout *rows = card->bodyLayout();
    rows->setSpacing(0);
    auto *heading = new QWidget(card);
    auto *headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(16, 12, 16, 12);
    headingRow->setSpacing(8);
    // Counts the rows shown, those that cannot be edited included.
    QLabel *count = erpLabel(QString::number(m_group.settings.size()) + QStringLiteral(" 项参数"), ErpText::label(),
                             ErpTheme::current().text, heading);
    count->setObjectName(QStringLiteral("settingsGroupCount"));
    headingRow->addWidget(count);
    m_changedLabel = erpLabel(QString(), ErpText::micro().withWeight(400), c.textFaint, heading);
    m_changedLabel->setObjectName(QStringLiteral("settingsGroupChanged"));
    headingRow->addWidget(m_changedLabel);
    headingRow->addStretch(1);
    rows->addWidget(heading);
    rows->addWidget(erpDivider(Qt::Horizontal, card));
    for (qsizetype i = 0; i < m_group.settings.size(); ++i) {
        if (i > 0)
            rows->addWidget(erpDivider(Qt::Horizontal, card));
        rows->addWidget(buildRow(m_group.settings[i], card));
    }
    inner->addWidget(card);

    m_error = new ErpBanner(column);
    m_error->setObjectName(QStringLiteral("settingsGroupError"));
    inner->addWidget(m_error);
    QLabel *foot = erpLabel(QStringLiteral("保存只写入「本企业」档位，不影响其他企业，也不会改动平台模板。"
                                           "分组内参数会一起生效。"),
                            ErpText::micro().withWeight(400), c.textFaint, column);
    foot->setObjectName(QStringLiteral("settingsGroupFoot"));
    foot->setWordWrap(true);
    inner->addWidget(foot);
    inner->addStretch(1);
    // The stretch of 100 against 1 on either side gives the column nearly all the width until it
    // reaches its maximum of 760. With 1000 pixels to share, the sides then get about 120 each,
    // which centres it.
    centre->addWidget(column, 100);
    centre->addStretch(1);
    scroll->setWidget(host);
    col->addWidget(scroll, 1);

    // Has to come after the rows, since it goes through the badges, fields and switches that
    // buildRow() registers. It also disables the save button until the first edit.
    refreshMarks();
}

// Builds the label side first, then a switch or a text field by the setting's kind. Numbers and
// texts share the field and differ in alignment, filter and input hints.
QWidget *SettingsGroupPage::buildRow(const SystemSetting &s, QWidget *parent)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("settingsRow:") + s.key);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(16, 10, 16, 10);
    line->setSpacing(12);

    auto *text = new QWidget(row);
    auto *textCol = new QVBoxLayout(text);
    textCol->setContentsMargins(0, 0, 0, 0);
    textCol->setSpacing(2);
    auto *labelLine = new QHBoxLayout;
    labelLine->setSpacing(6);
    QLabel *label = erpLabel(s.label, ErpText::bodySmall().withWeight(500), ErpTheme::current().text, text);
    label->setWordWrap(true);
    labelLine->addWidget(label, 0, Qt::AlignVCenter);
    auto *changed = new ErpStatusBadge(QStringLiteral("已修改"), ErpStatusKind::custom, text);
    changed->setColor(c.warningColor);
    changed->setDense(true);
    changed->setObjectName(QStringLiteral("settingsChanged:") + s.key);
    m_changedBadges.insert(s.key, changed);
    labelLine->addWidget(changed, 0, Qt::AlignVCenter);
    if (s.overridden) {
        auto *own = new ErpStatusBadge(QStringLiteral("本企业已覆盖"), ErpStatusKind::custom, text);
        own->setColor(c.infoColor);
        own->setDense(true);
        own->setObjectName(QStringLiteral("settingsOverridden:") + s.key);
        labelLine->addWidget(own, 0, Qt::AlignVCenter);
    }
    labelLine->addStretch(1);
    textCol->addLayout(labelLine);
    QLabel *key = erpLabel(s.key, ErpText::mono(10.5), c.textFaint, text);
    key->setTextInteractionFlags(Qt::TextSelectableByMouse);
    textCol->addWidget(key);

    const SettingKind kind = settingKindOf(s);
    if (kind == SettingKind::toggle) {
        line->addWidget(text, 1);
        auto *toggle = new QCheckBox(row);
        toggle->setObjectName(QStringLiteral("settingsSwitch:") + s.key);
        toggle->setAccessibleName(s.label);
        // Set before toggled is connected, so that showing the loaded value does not count as an
        // edit and make the page dirty.
        toggle->setChecked(settingSwitchOn(s.value));
        // Returns before the switch is put into m_switches. refreshMarks() enables whatever is in
        // there when no save runs, and would make this one usable again.
        if (!writable(s)) {
            toggle->setEnabled(false);
            toggle->setToolTip(unnamedNote());
            line->addWidget(toggle, 0, Qt::AlignVCenter);
            return row;
        }
        connect(toggle, &QCheckBox::toggled, this,
                [this, k = s.key](bool on) { edited(k, on ? QStringLiteral("1") : QStringLiteral("0")); });
        m_switches.insert(s.key, toggle);
        line->addWidget(toggle, 0, Qt::AlignVCenter);
        return row;
    }
    line->addWidget(text, 3);
    auto *input = new QLineEdit(s.value, row);
    input->setObjectName(QStringLiteral("settingsInput:") + s.key);
    input->setAccessibleName(s.label);
    // Figures line up at the right; a text reads from the left as every other field's.
    input->setAlignment((kind == SettingKind::number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    input->setFont(ErpText::mono(12).font());
    input->setFixedHeight(ErpMetrics::fieldHeight);
    if (kind == SettingKind::number) {
        // Digits, the point and the minus sign, typed or pasted; the server judges the rest.
        erpFilterInput(input,
                       [](QChar ch) { return ch.isDigit() || ch == QLatin1Char('.') || ch == QLatin1Char('-'); });
        input->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    }
    // Kept out of m_inputs for the same reason as the switch above: refreshMarks() would lift its
    // read-only state.
    if (!writable(s)) {
        input->setReadOnly(true);
        input->setEnabled(false);
        input->setToolTip(unnamedNote());
        line->addWidget(input, 2, Qt::AlignVCenter);
        return row;
    }
    connect(input, &QLineEdit::textChanged, this, [this, k = s.key](const QString &t) { edited(k, t); });
    m_inputs.insert(s.key, input);
    line->addWidget(input, 2, Qt::AlignVCenter);
    // Gives the field its first border. The insert has to come before, as markInput() looks the
    // field up by its key.
    markInput(s.key);
    return row;
}

// The route is looked up on show because the page cannot have been pushed yet while it is being
// constructed. m_guarded keeps later shows from setting the guard again.
void SettingsGroupPage::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Pushed: the route's way back asks about unsaved changes.
    if (!m_guarded && ErpPageRoute::routeOf(this)) {
        m_guarded = true;
        ErpPageRoute::setLeaveGuard(this, [this] { confirmLeaveIfDirty(); });
    }
}

// Compares the texts, not what they mean: "1.0" in place of "1" is a change. A key that is in
// neither map gives two empty values and counts as unchanged.
bool SettingsGroupPage::isChanged(const QString &key) const
{
    return m_values.value(key) != m_loaded.value(key);
}

// Walking m_loaded is enough, because edits come from writable rows and those have their keys in
// it from the start.
int SettingsGroupPage::changedCount() const
{
    int n = 0;
    for (auto it = m_loaded.cbegin(); it != m_loaded.cend(); ++it)
        n += isChanged(it.key()) ? 1 : 0;
    return n;
}

// m_dirty records that something was touched, not that it differs. Changing 5 to 6 and back to 5
// brings the changed count to 0, yet the note stays and the save is still offered. The value is
// stored first, since the marks compare it.
void SettingsGroupPage::edited(const QString &key, const QString &value)
{
    m_values.insert(key, value);
    m_dirty = true;
    markInput(key);
    refreshMarks();
}

// Finds no field for a switch's key and then does nothing, so edited() can call it for both kinds.
void SettingsGroupPage::markInput(const QString &key)
{
    if (QLineEdit *input = m_inputs.value(key))
        input->setStyleSheet(
            outlineSheet(isChanged(key) ? ErpTheme::semantic().warningColor : ErpTheme::semantic().borderColor));
}

// Derives the badges, texts and locks from the values and flags. Code that changes one of those
// has to call it for the page to follow.
void SettingsGroupPage::refreshMarks()
{
    for (auto it = m_changedBadges.cbegin(); it != m_changedBadges.cend(); ++it)
        it.value()->setVisible(isChanged(it.key()));
    m_changedLabel->setText(QStringLiteral("共 ") + QString::number(changedCount()) + QStringLiteral(" 项已修改"));
    m_dirtyNote->setVisible(m_dirty);
    m_save->setText(m_saving ? QStringLiteral("保存中…") : QStringLiteral("保存本组"));
    // A save whose answer never came is not offered again from this page: the group may already be written.
    m_save->setEnabled(!m_saving && m_dirty && !m_outcomeUnknown);
    // The fields are locked while a save runs, so that the page keeps showing what was sent. A
    // check box has no read-only state and is disabled instead.
    for (QLineEdit *input : std::as_const(m_inputs))
        input->setReadOnly(m_saving);
    for (QCheckBox *toggle : std::as_const(m_switches))
        toggle->setEnabled(!m_saving);
}

QCoro::Task<void> SettingsGroupPage::save()
{
    // The page can be destroyed while the answer is awaited; after that no member may be touched,
    // which the test behind the co_await ensures.
    QPointer<SettingsGroupPage> self(this);
    if (m_saving || !m_dirty || m_outcomeUnknown)
        co_return;
    // Set before the wait, so that a second call during it returns at the guard above.
    m_saving = true;
    m_error->clear();
    ErpPageRoute::setLeaveBlocked(this, true);
    refreshMarks();
    // Sends the whole set of writable values, the unchanged ones among them, not just the edits.
    const WriteAnswer answer = co_await m_settings.saveGroup(m_group.key, m_values);
    if (!self)
        co_return;
    m_saving = false;
    // Lifted before the result is looked at, so a failed save leaves the user free to go.
    ErpPageRoute::setLeaveBlocked(this, false);
    if (answer.ok()) {
        // The result true tells a saved group from a page left without saving, which pops with
        // false.
        ErpPageRoute::pop(this, true);
        co_return;
    }
    // Once true it stays so for this page, because save() then returns at its guard and cannot
    // reach this line again.
    m_outcomeUnknown = answer.outcomeUnknown;
    m_error->showMessage(*answer.message);
    refreshMarks();
}

// Runs in place of the plain way back, so it has to pop the page itself. During a save it does
// nothing, and a clean page is left without a question.
QCoro::Task<void> SettingsGroupPage::confirmLeaveIfDirty()
{
    QPointer<SettingsGroupPage> self(this);
    if (m_saving || m_asking)
        co_return;
    if (!m_dirty) {
        ErpPageRoute::pop(this, false);
        co_return;
    }
    // Keeps a second press of the way back from opening another dialog over the first.
    m_asking = true;
    auto *dialog = new ErpConfirmDialog(QStringLiteral("放弃未保存的修改？"),
                                        QStringLiteral("这组设置里有改动还没保存，离开后会丢失。"),
                                        QStringLiteral("放弃修改"), this);
    dialog->setObjectName(QStringLiteral("settingsLeaveDialog"));
    dialog->cancelButton()->setText(QStringLiteral("继续编辑"));
    erpSetButtonFill(dialog->confirmButton(), ErpTheme::current().error);
    // The dialog is a child of the page, and the page may be gone when the answer arrives, hence
    // the test before the flag is reset.
    const bool discard = co_await erpAskAccepted(dialog);
    if (!self)
        co_return;
    // Reset for either answer, so that after choosing to go on editing the next attempt to leave
    // asks again.
    m_asking = false;
    if (discard)
        ErpPageRoute::pop(this, false);
}
