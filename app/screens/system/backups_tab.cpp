/*
 * Lists the backups in a table, starts a new one and deletes single ones, with the controller
 * holding the records and the creating state. The bound callback runs rebuild(), which copies that
 * state into the summary, the buttons, the progress notice and the table rows. create() and
 * remove() are coroutines that may outlive the tab, so each checks a guarded pointer after
 * waiting. The ids being deleted are kept here in m_removing, not in the controller, and decide
 * whether a row's delete button is enabled.
 */
#include "backups_tab.h"

#include "app/screens/list/list_page_parts.h"
#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/state/system/system_extra_controllers.h"
#include "erp_ui/components/erp_busy_ring.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/components/erp_tint_box.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

// The controller is held by reference and must outlive the tab. The body is bound last because
// rebuild() uses the labels, buttons, ring, notice and table created before it.
BackupsTab::BackupsTab(BackupController &backups, QWidget *parent)
    : QWidget(parent)
    , m_backups(backups)
{
    setObjectName(QStringLiteral("systemBackupTab"));
    const ErpSemanticColors &c = ErpTheme::semantic();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // The button of the empty state calls the same create() as the one in the header, so rebuild()
    // has to disable both during a backup.
    m_parts = new ListPageScaffold(this, &m_backups,
                                   {.area = QStringLiteral("systemBackup"),
                                    .empty = {QStringLiteral("backup"), QStringLiteral("还没有备份"),
                                              QStringLiteral("建议每周做一次完整备份，换个硬盘或云端存一份更稳妥"),
                                              QStringLiteral("立即备份"), [this] { create(); }},
                                    .noClearFilters = true,
                                    .ownLayout = true,
                                    .buttonFont = ErpText::micro().withWeight(500).withSize(12).font()});
    auto *head = new QHBoxLayout;
    head->setSpacing(0);
    m_summary = erpLabel(QString(), ErpText::micro().withWeight(500), c.textFaint, this);
    m_summary->setObjectName(QStringLiteral("systemBackupSummary"));
    head->addWidget(m_summary);
    head->addStretch(1);
    m_refresh = m_parts->refreshButton();
    head->addWidget(m_refresh);
    head->addSpacing(8);
    m_create = erpButton(QStringLiteral("立即备份"), QStringLiteral("backup"), ErpButtonKind::filled, this);
    m_create->setObjectName(QStringLiteral("systemBackupCreate"));
    connect(m_create, &QPushButton::clicked, this, [this] { create(); });
    // The ring is a child of the create button, so rebuild() positions it in the button's
    // coordinates.
    m_ring = new ErpBusyRing(14, 2, ErpTheme::current().onPrimary, m_create);
    m_ring->setObjectName(QStringLiteral("systemBackupRing"));
    m_ring->hide();
    head->addWidget(m_create);
    col->addLayout(head);

    auto *notice = new ErpTintBox(erpWithOpacity(c.infoColor, 0.07), 6, this);
    notice->setBorder(erpWithOpacity(c.infoColor, 0.25));
    notice->setObjectName(QStringLiteral("systemBackupNotice"));
    auto *noticeRow = new QHBoxLayout(notice);
    noticeRow->setContentsMargins(12, 8, 12, 8);
    noticeRow->setSpacing(8);
    auto *icon = new QLabel(notice);
    icon->setPixmap(ErpIcons::pixmap(QStringLiteral("info"), c.infoColor, 15, devicePixelRatioF()));
    noticeRow->addWidget(icon);
    QLabel *text = erpLabel(QStringLiteral("正在导出数据库，数据量越大越慢，请勿关闭窗口"),
                            ErpText::micro().withWeight(500), ErpTheme::current().text, notice);
    text->setWordWrap(true);
    noticeRow->addWidget(text, 1);
    // The tinted box sits in a plain wrapper that carries the top margin of 8. Showing and hiding
    // the wrapper instead of the box makes that gap come and go with it.
    m_notice = new QWidget(this);
    auto *noticeCol = new QVBoxLayout(m_notice);
    noticeCol->setContentsMargins(0, 8, 0, 0);
    noticeCol->addWidget(notice);
    m_notice->hide();
    col->addWidget(m_notice);
    col->addSpacing(12);

    m_table = new ErpDataTable<BackupRecord>(columns());
    m_table->setObjectName(QStringLiteral("systemBackupTable"));
    m_body = new ErpPagedListBody(m_table, m_table->verticalScrollBar(),
                                  list_parts::wholeListOptions(QStringLiteral("systemBackup"), 5, 44), this);
    m_parts->setBody(m_body);
    col->addWidget(m_body, 1);

    bindWholeBody(this, m_body, &m_backups, {}, [this] { rebuild(); });
}

// The cell callbacks of the last column capture the tab to reach m_removing and remove(), so the
// table must not use them after the tab is gone.
QList<ErpColumn<BackupRecord>> BackupsTab::columns()
{
    QList<ErpColumn<BackupRecord>> cols;
    cols.append({QStringLiteral("文件名"), 280,
                 [](const BackupRecord &b) { return ErpCell::mono(b.fileName, {}, 10.5).withToolTip(b.fileName); },
                 Qt::AlignLeft | Qt::AlignVCenter, true});
    cols.append({QStringLiteral("格式"), 80,
                 [](const BackupRecord &b) { return ErpCell::badge(b.format(), ErpTheme::semantic().infoColor); },
                 Qt::AlignCenter});
    cols.append({QStringLiteral("大小"), 100,
                 [](const BackupRecord &b) { return ErpCell::mono(b.sizeLabel(), ErpTheme::semantic().textMuted, 11); },
                 Qt::AlignRight | Qt::AlignVCenter});
    cols.append({QStringLiteral("创建时间"), 160,
                 [](const BackupRecord &b) {
                     // A backup without a creation time shows a dash instead of an empty cell.
                     return ErpCell::mono(b.createdAt.isEmpty() ? QStringLiteral("—") : b.createdAt,
                                          ErpTheme::semantic().textFaint, 10.5);
                 },
                 Qt::AlignLeft | Qt::AlignVCenter});
    // This must stay the fifth column appended, because kActionColumn names it by index 4.
    cols.append({QStringLiteral("操作"), 90,
                 [this](const BackupRecord &b) {
                     // Without an id the deletion would name the collection itself.
                     ErpCellAction del{QStringLiteral("delete"),
                                       b.id.isEmpty() ? QStringLiteral("这个备份没有编号，无法删除")
                                                      : QStringLiteral("删除"),
                                       QString(),
                                       ErpTheme::semantic().dangerColor,
                                       [this, b] { remove(b); },
                                       !b.id.isEmpty() && !m_removing.contains(b.id)};
                     // The visible label stays the same for each row, while the tool tip set above
                     // explains a button that is disabled for want of an id.
                     del.label = QStringLiteral("删除");
                     return ErpCell::buttons({del});
                 },
                 Qt::AlignCenter});
    // Applies to the column appended last, so a new column added after the actions would wrongly
    // receive this kind unless the line moves with it.
    cols.last().kind = ErpColumnKind::actions;
    return cols;
}

// Can run repeatedly: both the creating and the idle look are set in full, so neither depends on
// what the previous call left behind.
void BackupsTab::rebuild()
{
    const BackupController &b = m_backups;
    m_parts->rebuild();
    m_summary->setText(QString::number(b.heldCount()) + QStringLiteral(" 个备份 · 合计 ") +
                       BackupController::totalSizeText(b.totalSize()));
    const bool creating = b.creating();
    m_create->setEnabled(!creating);
    m_create->setText(creating ? QStringLiteral("备份中…") : QStringLiteral("立即备份"));
    // The icon is cleared during a backup to free its place for the ring.
    m_create->setIcon(creating ? QIcon() : ErpIcons::icon(QStringLiteral("backup"), ErpTheme::current().onPrimary));
    if (creating) {
        // The ring stands where the icon was.
        m_ring->move(12, (m_create->height() - 14) / 2);
        // The ring starts at 12 and is 14 wide, so it ends at 26 and the padding of 32 leaves 6
        // pixels before the text. In a button 36 high it is placed (36 - 14) / 2 = 11 from the
        // top.
        m_create->setStyleSheet(QStringLiteral("QPushButton { padding-left: 32px; }"));
    } else {
        m_create->setStyleSheet(QString());
    }
    m_ring->setVisible(creating);
    m_notice->setVisible(creating);
    // The empty state may have no action button, hence the test for null.
    if (QPushButton *action = m_body->emptyState()->actionButton())
        action->setEnabled(!creating);
    m_table->setRows(b.backups());
}

// Does nothing while the controller already reports a backup in progress, which covers a second
// start from either button.
QCoro::Task<void> BackupsTab::create()
{
    QPointer<BackupsTab> self(this);
    if (m_backups.creating())
        co_return;
    const std::optional<QString> message = co_await m_backups.create();
    // A message from the controller is shown as it is; without one the backup counts as done. If
    // the tab was closed meanwhile, the result is dropped silently.
    if (self)
        ErpToast::snack(this, message.value_or(QStringLiteral("备份已完成")));
}

// Takes the record by value, since the table's rows may be replaced while the dialog or the
// request is pending.
QCoro::Task<void> BackupsTab::remove(BackupRecord backup)
{
    QPointer<BackupsTab> self(this);
    // Repeats the condition that enables the button, because the method is public and can be
    // called without going through the table.
    if (backup.id.isEmpty() || m_removing.contains(backup.id))
        co_return;
    auto *dialog =
        new ErpConfirmDialog(QStringLiteral("删除备份文件"),
                             QStringLiteral("确定删除 ") + backup.fileName + QStringLiteral("？删除后不可恢复。"),
                             QStringLiteral("删除"), this);
    dialog->setObjectName(QStringLiteral("systemBackupRemoveDialog"));
    const bool yes = co_await erpAskAccepted(dialog);
    // Three reasons to stop: the tab is gone, the user declined, or another confirmation for the
    // same id got here first. self has to be tested first, before m_removing is read.
    if (!self || !yes || m_removing.contains(backup.id))
        co_return;
    // The id is in the set exactly while the request runs. The repaint after each change lets the
    // row's button follow it.
    m_removing.insert(backup.id);
    m_table->viewport()->update();
    const WriteAnswer answer = co_await m_backups.remove(backup);
    if (!self)
        co_return;
    m_removing.remove(backup.id);
    m_table->viewport()->update();
    ErpToast::snack(this, answer.message.value_or(QStringLiteral("备份已删除")));
}
