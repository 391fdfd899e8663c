/*
 * Builds the role form and the foldable permission groups inside it. The chosen ids and the open
 * groups are held by the dialog, while a group entry holds widgets and reports taps by signal. The
 * dialog changes its own lists on such a signal, and refreshChoices() then pushes the new state
 * back into the entries. When the controller's permissions change, rebuildTree() replaces the
 * entries, and a finished load replaces the choice with the items the tree marks as checked.
 * Saving takes copies of the form's values and hands them, as a step, to the base dialog's
 * runSave().
 */
#include "role_editor_dialog.h"

#include "app/state/system/system_controllers.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_busy_ring.h"
#include "erp_ui/components/erp_chip.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/layout/erp_layout_util.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

// Builds the header and one chip for each item, with empty count and word texts, no arrow and no
// ticks. Whoever creates an entry has to call refresh() before it is shown properly; rebuildTree()
// does so through refreshChoices().
PermissionGroupEntry::PermissionGroupEntry(const PermissionGroup &group, const QList<PermissionItem> &items,
                                           QWidget *parent)
    : QWidget(parent)
    , m_group(group)
    , m_items(items)
{
    setObjectName(QStringLiteral("roleGroup:") + group.key);
    const ErpSemanticColors &c = ErpTheme::semantic();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("roleGroupHeader"));
    m_header->setCursor(Qt::PointingHandCursor);
    // A plain QWidget has no clicked signal, so the header's mouse releases are caught in
    // eventFilter().
    m_header->installEventFilter(this);
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(0);
    m_arrow = new QLabel(m_header);
    m_arrow->setFixedSize(18, 18);
    row->addWidget(m_arrow);
    row->addSpacing(4);
    row->addWidget(erpLabel(group.label, ErpText::bodySmall().withWeight(600), ErpTheme::current().text, m_header));
    row->addSpacing(8);
    m_countLabel = erpLabel(QString(), ErpText::mono(10.5), c.textFaint, m_header);
    m_countLabel->setObjectName(QStringLiteral("roleGroupCount"));
    row->addWidget(m_countLabel);
    row->addStretch(1);
    m_word = erpLabel(QString(), ErpText::micro(), c.infoColor, m_header);
    m_word->setObjectName(QStringLiteral("roleGroupWord"));
    row->addWidget(m_word);
    row->addSpacing(6);
    m_box = new QCheckBox(m_header);
    m_box->setObjectName(QStringLiteral("roleGroupBox"));
    m_box->setAccessibleName(group.label);
    // clicked() answers to a click and not to setChecked(), so the tick that refresh() sets does
    // not come back as a request to choose the whole group.
    connect(m_box, &QCheckBox::clicked, this, &PermissionGroupEntry::boxToggled);
    row->addWidget(m_box);
    col->addWidget(m_header);

    m_chipsHost = new QWidget(this);
    m_chipsHost->setObjectName(QStringLiteral("roleGroupChips"));
    auto *flow = new ErpFlowLayout(m_chipsHost, 8, 4);
    flow->setContentsMargins(32, 0, 12, 8);
    for (const PermissionItem &item : m_items) {
        auto *chip = new ErpChip(item.displayName, ErpChip::Mode::filter, m_chipsHost);
        chip->setObjectName(QStringLiteral("roleChip:") + QString::number(item.id));
        chip->setDense(true);
        chip->setLabelSize(11.5);
        // refresh() reads the id back from here to find out whether the chip's item is chosen.
        chip->setValue(item.id);
        // The id is captured by value, because item is gone by the time the chip is toggled.
        connect(chip, &ErpChip::toggled, this, [this, id = item.id](bool on) { Q_EMIT chipToggled(id, on); });
        flow->addWidget(chip);
        m_chips.append(chip);
    }
    m_chipsHost->hide();
    col->addWidget(m_chipsHost);
    col->addWidget(erpDivider(Qt::Horizontal, this));
}

// Asks for the chips' own hidden flag. isVisible() would also be false while the dialog itself is
// not on screen, and an open group would then pass for a closed one.
bool PermissionGroupEntry::isExpanded() const
{
    return !m_chipsHost->isHidden();
}

bool PermissionGroupEntry::eventFilter(QObject *watched, QEvent *event)
{
    // Labels let mouse events through to their parent, so a release over the arrow or the texts
    // arrives here too. A press that is dragged out of the header and released elsewhere does not
    // fold the group.
    if (watched == m_header && event->type() == QEvent::MouseButtonRelease) {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() == Qt::LeftButton && m_header->rect().contains(e->position().toPoint()))
            Q_EMIT headerTapped();
        // Releases of the other buttons end here as well, without a signal.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Works out the count, the word and the box from the chosen ids alone. With three chips of which
// two are chosen it shows "2 / 3", "全选" and an empty box; choosing the third makes n equal m,
// which ticks the box and turns the word to "取消全选".
void PermissionGroupEntry::refresh(const QList<qint64> &chosen, bool expanded)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    int n = 0;
    for (ErpChip *chip : std::as_const(m_chips)) {
        const bool on = chosen.contains(chip->value().toLongLong());
        n += on ? 1 : 0;
        // With the chip's signals blocked, setting the tick cannot return as chipToggled and start
        // another setChosen() and refresh in the middle of this loop.
        const QSignalBlocker block(chip);
        chip->setChecked(on);
    }
    const int m = int(m_items.size());
    // Without m > 0 a group with no items would count as fully chosen, since 0 equals 0.
    const bool all = m > 0 && n == m;
    m_countLabel->setText(QString::number(n) + QStringLiteral(" / ") + QString::number(m));
    erpSetLabelColor(m_countLabel, n == 0 ? c.textFaint : c.infoColor);
    m_word->setText(all ? QStringLiteral("取消全选") : QStringLiteral("全选"));
    {
        // A click has already flipped the box by itself; this puts it back to what the ids say. In
        // a group without items the box therefore falls back to unticked.
        const QSignalBlocker block(m_box);
        m_box->setChecked(all);
    }
    m_arrow->setPixmap(ErpIcons::pixmap(expanded ? QStringLiteral("expand_more") : QStringLiteral("chevron_right"),
                                        c.textFaint, 18, devicePixelRatioF()));
    m_chipsHost->setVisible(expanded);
}

RoleEditorDialog::RoleEditorDialog(RoleController &roles, std::optional<SystemRole> existing, QWidget *parent)
    : ErpDialogFrame(860, 700, 24, parent)
    , m_roles(roles)
    , m_existing(std::move(existing))
{
    setObjectName(QStringLiteral("roleEditor"));
    const ErpSemanticColors &c = ErpTheme::semantic();
    addHeader(nullptr, isEdit() ? QStringLiteral("编辑角色权限") : QStringLiteral("新建角色"));
    if (isEdit())
        setHeaderSubtitle(m_existing->displayName);
    QVBoxLayout *col = addBody(QMargins(20, 16, 20, 0), false);
    banner()->setObjectName(QStringLiteral("roleEditorBanner"));

    auto *fields = new QHBoxLayout;
    fields->setSpacing(12);
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("roleEditorName"));
    m_name->setFixedHeight(ErpMetrics::fieldHeight);
    m_name->setFont(ErpText::bodySmall().font());
    if (isEdit())
        m_name->setText(m_existing->displayName);
    fields->addWidget(new ErpField(QStringLiteral("角色名称"), m_name), 1);
    if (!isEdit()) {
        // Created for a new role alone. In an edit m_code stays null, so its users have to test
        // it, as submit() does.
        m_code = new QLineEdit;
        m_code->setObjectName(QStringLiteral("roleEditorCode"));
        m_code->setFixedHeight(ErpMetrics::fieldHeight);
        m_code->setFont(ErpText::mono(13).font());
        fields->addWidget(
            new ErpField(QStringLiteral("角色代码（选填）"), m_code, {.note = QStringLiteral("留空则自动生成")}), 1);
        // The focus is asked for once the event loop runs, as the dialog is not shown yet during
        // construction. With m_name as context the call is dropped if the field is destroyed
        // first.
        QTimer::singleShot(0, m_name, qOverload<>(&QWidget::setFocus));
    }
    col->addLayout(fields);
    col->addSpacing(12);

    m_body = new QStackedWidget;
    m_body->setObjectName(QStringLiteral("roleEditorBody"));
    // The tree takes the dialog's height, whatever it holds yet.
    m_body->setMinimumHeight(400);
    m_loadingFace = new QWidget;
    auto *loading = new QVBoxLayout(m_loadingFace);
    loading->addStretch(1);
    loading->addWidget(new ErpBusyRing(28, 3, ErpTheme::current().primary), 0, Qt::AlignHCenter);
    loading->addStretch(1);
    m_body->addWidget(m_loadingFace);

    m_errorFace = new QWidget;
    auto *error = new QVBoxLayout(m_errorFace);
    error->addStretch(1);
    m_errorText = erpLabel(QString(), ErpText::bodySmall(), c.textMuted, m_errorFace);
    m_errorText->setObjectName(QStringLiteral("roleEditorTreeError"));
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    error->addWidget(m_errorText);
    error->addSpacing(12);
    auto *retry = erpButton(QStringLiteral("重试"), QString(), ErpButtonKind::outlined, m_errorFace);
    retry->setObjectName(QStringLiteral("roleEditorRetry"));
    connect(retry, &QPushButton::clicked, this, &RoleEditorDialog::loadPermissions);
    error->addWidget(retry, 0, Qt::AlignHCenter);
    error->addStretch(1);
    m_body->addWidget(m_errorFace);

    m_emptyFace = new QWidget;
    auto *empty = new QVBoxLayout(m_emptyFace);
    QLabel *none = erpLabel(QStringLiteral("没有可分配的权限"), ErpText::bodySmall(), c.textMuted, m_emptyFace);
    none->setObjectName(QStringLiteral("roleEditorNoTree"));
    empty->addWidget(none, 0, Qt::AlignCenter);
    m_body->addWidget(m_emptyFace);

    QScrollArea *scroll = erpVerticalScroller();
    scroll->setObjectName(QStringLiteral("roleEditorGroups"));
    auto *host = new QWidget;
    m_groupsColumn = new QVBoxLayout(host);
    m_groupsColumn->setContentsMargins(0, 8, 0, 8);
    m_groupsColumn->setSpacing(0);
    // This stretch keeps the groups at the top and has to stay the last item, because
    // rebuildTree() inserts in front of it.
    m_groupsColumn->addStretch(1);
    scroll->setWidget(host);
    m_groupsFace = scroll;
    m_body->addWidget(m_groupsFace);
    col->addWidget(m_body, 1);

    auto *lead = new QWidget;
    auto *leadRow = new QHBoxLayout(lead);
    leadRow->setContentsMargins(0, 0, 0, 0);
    leadRow->setSpacing(6);
    m_count = erpLabel(QString(), ErpText::micro(), c.textMuted, lead);
    m_count->setObjectName(QStringLiteral("roleEditorCount"));
    leadRow->addWidget(m_count);
    m_emptyNote =
        erpLabel(QStringLiteral("（未勾选任何权限的角色无法操作任何模块）"), ErpText::micro(), c.warningColor, lead);
    m_emptyNote->setObjectName(QStringLiteral("roleEditorNoneNote"));
    leadRow->addWidget(m_emptyNote);
    ErpDialogButtons foot = addFoot(QStringLiteral("保存"), 20, 16, lead);
    foot.submit->setObjectName(QStringLiteral("roleEditorSave"));
    foot.cancel->setObjectName(QStringLiteral("roleEditorCancel"));
    // The returned task is dropped on purpose of no result being needed: a QCoro task starts at
    // once and runs on without its handle.
    connect(foot.submit, &QPushButton::clicked, this, [this] { submit(); });
    resize(860, 700);

    // Connected before the load starts, so that its changes reach the tree. The direct
    // rebuildTree() call needs the faces, the labels and the foot buttons built above, because it
    // sets all of them to their first state.
    connect(&m_roles, &RoleController::permissionsChanged, this, &RoleEditorDialog::rebuildTree);
    rebuildTree();
    QTimer::singleShot(0, this, &RoleEditorDialog::loadPermissions);
}

// The face is read from the stack itself, so there is no second state to keep in step. Whatever is
// not one of the first three faces counts as groups.
RoleEditorDialog::BodyFace RoleEditorDialog::bodyFace() const
{
    QWidget *w = m_body->currentWidget();
    return w == m_loadingFace ? BodyFace::loading
           : w == m_errorFace ? BodyFace::error
           : w == m_emptyFace ? BodyFace::empty
                              : BodyFace::groups;
}

// Returns null for a key that has no entry; rebuildTree() also relies on that to notice a repeated
// group.
PermissionGroupEntry *RoleEditorDialog::entryOf(const QString &key) const
{
    for (PermissionGroupEntry *e : m_entries)
        if (e->key() == key)
            return e;
    return nullptr;
}

// Serves the first load and the retry button. A new role passes no id, an edited one its own.
void RoleEditorDialog::loadPermissions()
{
    const std::optional<qint64> id = m_existing ? std::optional<qint64>(m_existing->id) : std::nullopt;
    // With this as context the callback is not run once the dialog has been destroyed during the
    // load.
    QCoro::connect(m_roles.loadPermissions(id), this, [this] {
        // The role's own permissions, once its tree is in; a failed load leaves the choice as it was.
        if (const std::optional<PermissionSet> tree = m_roles.permissions()) {
            // Replaces whatever was ticked before. An id listed twice goes in once, so checked
            // items 4, 7, 4 give the choice 4, 7 and the count shows 2.
            m_chosen.clear();
            for (const PermissionItem &item : tree->items)
                if (item.checked && !m_chosen.contains(item.id))
                    m_chosen.append(item.id);
            refreshChoices();
        }
    });
}

// Throws the entries away and builds them again from the controller's state. The chosen ids and
// open groups are left alone, so they carry over to the new entries.
void RoleEditorDialog::rebuildTree()
{
    // Deferred deletion lets an entry finish an event it may still be handling. Clearing m_entries
    // right after makes entryOf() see new entries alone.
    for (PermissionGroupEntry *e : std::as_const(m_entries))
        e->deleteLater();
    m_entries.clear();
    const std::optional<PermissionSet> tree = m_roles.permissions();
    const std::optional<QString> error = m_roles.permissionsError();
    // Neither a tree nor a failure: the load is about to start.
    if (m_roles.loadingPermissions() || (!tree && !error)) {
        m_body->setCurrentWidget(m_loadingFace);
    } else if (error) {
        m_errorText->setText(*error);
        m_body->setCurrentWidget(m_errorFace);
    } else if (tree->groups.isEmpty()) {
        m_body->setCurrentWidget(m_emptyFace);
    } else {
        // The tree is certain to be there: the first branch took the case of neither tree nor
        // error, and the second the case of an error.
        const auto byGroup = tree->byGroup();
        QWidget *host = m_groupsColumn->parentWidget();
        for (const PermissionGroup &g : tree->groups) {
            // A group for which byGroup has no pair keeps this empty list and is still shown, as
            // "0 / 0".
            QList<PermissionItem> items;
            for (const auto &entry : byGroup)
                if (entry.first == g.key) {
                    items = entry.second;
                    break;
                }
            // A key the tree names twice is one group.
            if (entryOf(g.key))
                continue;
            auto *entry = new PermissionGroupEntry(g, items, host);
            // The lambdas need their own copy of the key, since g belongs to a tree that is local
            // to this call.
            const QString key = g.key;
            connect(entry, &PermissionGroupEntry::headerTapped, this, [this, key] { toggleExpanded(key); });
            connect(entry, &PermissionGroupEntry::boxToggled, this, [this, key](bool on) { toggleGroup(key, on); });
            connect(entry, &PermissionGroupEntry::chipToggled, this, &RoleEditorDialog::setChosen);
            // The last index is the stretch's, so inserting there puts the entry after the earlier
            // groups and keeps the tree's order. With two groups in an otherwise empty column the
            // count is 3 and the third goes in at 2.
            m_groupsColumn->insertWidget(m_groupsColumn->count() - 1, entry);
            m_entries.append(entry);
        }
        m_body->setCurrentWidget(m_groupsFace);
    }
    // The complete set a save sends is known only over a loaded tree.
    setSubmitBlocked(!tree.has_value() || m_roles.loadingPermissions());
    // New entries have no ticks, counts or arrows until this call.
    refreshChoices();
}

// Brings the widgets in line with m_chosen and m_expanded. Code that changes either of the two has
// to call it afterwards, or the screen keeps the old state.
void RoleEditorDialog::refreshChoices()
{
    for (PermissionGroupEntry *e : std::as_const(m_entries))
        e->refresh(m_chosen, m_expanded.contains(e->key()));
    const std::optional<PermissionSet> tree = m_roles.permissions();
    // Without a tree the total is 0. With 3 ids chosen out of 40 items the line reads "已勾选 3 / 40
    // 项权限".
    const int total = tree ? int(tree->items.size()) : 0;
    m_count->setText(QStringLiteral("已勾选 ") + QString::number(m_chosen.size()) + QStringLiteral(" / ") +
                     QString::number(total) + QStringLiteral(" 项权限"));
    const ErpSemanticColors &c = ErpTheme::semantic();
    erpSetLabelColor(m_count, m_chosen.isEmpty() ? c.warningColor : c.textMuted);
    // An empty choice is warned about but not refused; submit() sends it like any other.
    m_emptyNote->setVisible(m_chosen.isEmpty());
}

// Adds or removes the ids of one group and leaves other ids alone. For a group of 1, 2, 3 and the
// choice 2, 9, true gives 2, 9, 1, 3, and false gives 9.
void RoleEditorDialog::toggleGroup(const QString &key, bool value)
{
    const std::optional<PermissionSet> tree = m_roles.permissions();
    if (!tree)
        return;
    for (const PermissionItem &item : tree->itemsOf(key)) {
        if (value && !m_chosen.contains(item.id))
            m_chosen.append(item.id);
        else if (!value)
            m_chosen.removeAll(item.id);
    }
    refreshChoices();
}

void RoleEditorDialog::toggleExpanded(const QString &key)
{
    // remove() returns whether the key was there, so an open group is closed by the test itself
    // and a closed one is opened by the insert.
    if (!m_expanded.remove(key))
        m_expanded.insert(key);
    refreshChoices();
}

// Setting the same state twice changes nothing, and an id is held once at most. The count depends
// on that, as it shows the list's size.
void RoleEditorDialog::setChosen(qint64 id, bool chosen)
{
    if (chosen && !m_chosen.contains(id))
        m_chosen.append(id);
    else if (!chosen)
        m_chosen.removeAll(id);
    refreshChoices();
}

// Checks the form, then starts the save. A name of nothing but spaces is trimmed to an empty one
// and refused with a message.
QCoro::Task<void> RoleEditorDialog::submit()
{
    if (isBusy() || isClosed())
        co_return;
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        showRefusal(QStringLiteral("请填写角色名称"));
        co_return;
    }
    // The button is blocked without a tree, but submit() can also be called directly, so the
    // condition is tested here too.
    if (!m_roles.permissions())
        co_return;
    const std::optional<qint64> id = m_existing ? std::optional<qint64>(m_existing->id) : std::nullopt;
    const QString code = m_code ? m_code->text() : QString();
    // A copy, like the name and the code: the step sends what was chosen at this moment, even if
    // m_chosen changes while the save runs.
    const QList<qint64> ids = m_chosen;
    const SaveStep step = [this, id, name, code, ids] { return send(id, name, code, ids); };
    co_await runSave(step);
}

// The parameters are taken by value because the coroutine is suspended during the save, and
// references could outlive what they point to.
QCoro::Task<FormOutcome> RoleEditorDialog::send(std::optional<qint64> id, QString name, QString code, QList<qint64> ids)
{
    const WriteAnswer answer = co_await m_roles.saveRole(id, name, code, ids);
    co_return FormOutcome::ofWrite(answer);
}
