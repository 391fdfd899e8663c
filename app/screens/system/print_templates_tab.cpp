/*
 * Lists the print templates of a PrintTemplateController and opens the dialogs to create, edit and
 * delete them. The controller holds the data; bindWholeBody is given rebuild(), which writes
 * counts and rows into the widgets. edit() first makes sure the choices for the dialog are there,
 * loading them if need be, while remove() asks for confirmation and marks the id in m_removing
 * during the request. Both are coroutines that may resume after the tab is gone, so they watch it
 * through a QPointer.
 */
#include "print_templates_tab.h"

#include "app/screens/list/list_page_parts.h"
#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/screens/system/print_template_dialog.h"
#include "app/state/system/system_extra_controllers.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_status_badge.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>

namespace {
// The name, cut to fit, and a "默认" badge after the default template of its document type.
void paintName(QPainter &p, const QRect &box, const PrintTemplate &t)
{
    const QFont font = ErpText::bodySmall().withWeight(500).font();
    const QString badge = QStringLiteral("默认");
    const QSize size = ErpStatusBadge::badgeSize(badge, true);
    // Room is kept for the badge before the name is cut. In a box 220 wide with a badge of 30, the
    // name may take 220 - 36 = 184 pixels; without a badge it gets all 220.
    const int badgeWidth = t.isDefault ? size.width() + 6 : 0;
    const QFontMetrics fm(font);
    // In a very narrow column the difference would be negative, so it is held at 0.
    const QString name = fm.elidedText(t.name, Qt::ElideRight, std::max(0, box.width() - badgeWidth));
    p.setFont(font);
    p.setPen(ErpTheme::current().text);
    // The rectangle is as wide as the cut name plus one pixel. QRect::right() is left + width - 1,
    // so for a name 100 wide from 0 it returns 100 and the badge starts at 106.
    const QRect nameRect(box.left(), box.top(), fm.horizontalAdvance(name) + 1, box.height());
    p.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter, name);
    // The badge follows the text and is centred on the row. The + 1 makes up for QRect::center()
    // rounding down: in a box from 0 with height 44 the centre is 21, so a badge of height 18
    // starts at 22 - 9 = 13, leaving 13 pixels above and below.
    if (t.isDefault)
        ErpStatusBadge::paintBadge(&p,
                                   QRect(QPoint(nameRect.right() + 6, box.center().y() + 1 - size.height() / 2), size),
                                   badge, ErpTheme::semantic().successColor, true);
}
} // namespace

PrintTemplatesTab::PrintTemplatesTab(PrintTemplateController &templates, QWidget *parent)
    : QWidget(parent)
    , m_templates(templates)
{
    setObjectName(QStringLiteral("systemPrintTab"));
    const ErpSemanticColors &c = ErpTheme::semantic();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // Created first, as the refresh button in the header comes from it. The empty text has no
    // button of its own here; a new template starts from m_create.
    m_parts =
        new ListPageScaffold(this, &m_templates,
                             {.area = QStringLiteral("systemPrint"),
                              .empty = {QStringLiteral("print"), QStringLiteral("还没有打印模板"),
                                        QStringLiteral("平台内置模板会自动带出；若为空，请检查当前是否已选择门店")},
                              .noClearFilters = true,
                              .ownLayout = true});
    auto *head = new QHBoxLayout;
    head->setSpacing(0);
    m_count = erpLabel(QString(), ErpText::micro().withWeight(500), c.textFaint, this);
    m_count->setObjectName(QStringLiteral("systemPrintCount"));
    head->addWidget(m_count);
    head->addStretch(1);
    m_refresh = m_parts->refreshButton();
    head->addWidget(m_refresh);
    head->addSpacing(8);
    m_create = erpButton(QStringLiteral("新建模板"), QStringLiteral("add"), ErpButtonKind::filled, this);
    m_create->setObjectName(QStringLiteral("systemPrintCreate"));
    connect(m_create, &QPushButton::clicked, this, [this] { edit(std::nullopt); });
    head->addWidget(m_create);
    col->addLayout(head);
    col->addSpacing(12);

    m_table = new ErpDataTable<PrintTemplate>(columns());
    m_table->setObjectName(QStringLiteral("systemPrintTable"));
    m_body = new ErpPagedListBody(m_table, m_table->verticalScrollBar(),
                                  list_parts::wholeListOptions(QStringLiteral("systemPrint"), 6, 44), this);
    m_parts->setBody(m_body);
    col->addWidget(m_body, 1);

    // Left to the end, since rebuild() uses the label, the scaffold and the table, which must all
    // have been created.
    bindWholeBody(this, m_body, &m_templates, {}, [this] { rebuild(); });
}

QList<ErpColumn<PrintTemplate>> PrintTemplatesTab::columns()
{
    QList<ErpColumn<PrintTemplate>> cols;
    cols.append({QStringLiteral("模板名称"), 220,
                 [](const PrintTemplate &t) {
                     // The painter keeps a copy of the template because it runs later than this
                     // function. The text beside it spells out what is painted, so for a default
                     // template it ends in " 默认".
                     ErpCell cell = ErpCell::custom([t](QPainter &p, const QRect &box) { paintName(p, box, t); },
                                                    t.isDefault ? t.name + QStringLiteral(" 默认") : t.name);
                     // The painted name may be cut short, so the tooltip gives it in full.
                     cell.toolTip = t.name;
                     return cell;
                 },
                 Qt::AlignLeft | Qt::AlignVCenter, true});
    cols.append({QStringLiteral("单据类型"), 110,
                 [](const PrintTemplate &t) {
                     // A template without a label shows its raw code instead of a blank; the paper
                     // column does the same.
                     return ErpCell::plain(t.documentLabel.isEmpty() ? t.documentType : t.documentLabel,
                                           ErpTheme::semantic().textMuted);
                 },
                 Qt::AlignLeft | Qt::AlignVCenter});
    cols.append({QStringLiteral("纸张"), 90,
                 [](const PrintTemplate &t) {
                     return ErpCell::mono(t.paperLabel.isEmpty() ? t.paperSize : t.paperLabel,
                                          ErpTheme::semantic().textFaint, 11);
                 },
                 Qt::AlignLeft | Qt::AlignVCenter});
    cols.append({QStringLiteral("份数"), 60,
                 [](const PrintTemplate &t) { return ErpCell::mono(QString::number(t.copies)); },
                 Qt::AlignRight | Qt::AlignVCenter});
    cols.append({QStringLiteral("来源"), 100,
                 [](const PrintTemplate &t) {
                     const ErpSemanticColors &c = ErpTheme::semantic();
                     return t.isBuiltin ? ErpCell::badge(QStringLiteral("平台内置"), c.textFaint)
                                        : ErpCell::badge(QStringLiteral("本店"), c.infoColor);
                 },
                 Qt::AlignCenter});
    cols.append({QStringLiteral("操作"), 120,
                 [this](const PrintTemplate &t) {
                     const ErpSemanticColors &c = ErpTheme::semantic();
                     // The test is canEdit and not isBuiltin, so the buttons follow the permission
                     // while the "来源" column tells the origin. A row that can't be edited can't be
                     // deleted here either.
                     if (!t.canEdit)
                         return ErpCell::plain(QStringLiteral("只读"), c.textFaint, 11)
                             .withToolTip(QStringLiteral("平台内置模板对所有企业生效，只能在平台后台修改"));
                     ErpCellAction editAction{QStringLiteral("edit"), QStringLiteral("编辑"), QString(), c.infoColor,
                                              [this, t] { edit(t); }};
                     editAction.label = QStringLiteral("编辑");
                     // The button is off while this id is in m_removing, and the action holds a
                     // copy of the template, since the rows may be replaced before the click.
                     ErpCellAction del{QStringLiteral("delete"), QStringLiteral("删除"),    QString(), c.dangerColor,
                                       [this, t] { remove(t); }, !m_removing.contains(t.id)};
                     del.label = QStringLiteral("删除");
                     return ErpCell::buttons({editAction, del});
                 },
                 Qt::AlignCenter});
    // Marks the column just appended, so the action column has to remain the last.
    cols.last().kind = ErpColumnKind::actions;
    return cols;
}

// Refreshes count, scaffold and rows together. With 5 templates held, 3 of them built in, the
// label reads "5 个模板 · 3 个平台内置（只读）".
void PrintTemplatesTab::rebuild()
{
    const PrintTemplateController &t = m_templates;
    m_count->setText(list_parts::figure(t.loaded(), QString::number(t.heldCount()) + QStringLiteral(" 个模板 · ") +
                                                        QString::number(t.builtinCount()) +
                                                        QStringLiteral(" 个平台内置（只读）")));
    m_parts->rebuild();
    m_table->setRows(t.templates());
}

// An empty optional creates a template, a filled one is edited. It is taken by value because the
// method may wait before the dialog is made, and by then the caller's template may be gone.
QCoro::Task<void> PrintTemplatesTab::edit(std::optional<PrintTemplate> existing)
{
    QPointer<PrintTemplatesTab> self(this);
    // An empty list of document types is taken to mean that the choices have not arrived. Without
    // them a new template would start with an empty code, which the dialog refuses to save.
    if (m_templates.options().documentTypes.isEmpty()) {
        // The first read may still be on its way: its answer is the one to wait for, not a failure.
        co_await m_templates.loadOrJoin();
        // Must come before m_templates is used again, because that member belongs to a tab that
        // may have been destroyed during the wait.
        if (!self)
            co_return;
        // Still empty after the wait means the load brought no choices, so the user is told and no
        // dialog opens.
        if (m_templates.options().documentTypes.isEmpty()) {
            ErpToast::snack(this, QStringLiteral("打印选项加载失败，请稍后重试"),
                            {.duration = std::chrono::milliseconds(4000)});
            co_return;
        }
    }
    // The dialog takes the options by value, so a later reload does not change the choices of one
    // already open.
    auto *dialog = new PrintTemplateDialog(m_templates, std::move(existing), m_templates.options(), this);
    const bool saved = co_await erpAskAccepted(dialog);
    if (self && saved)
        ErpToast::snack(this, QStringLiteral("模板已保存"));
}

// Asks first, then deletes. The toast is the only report, as the button action does not wait for
// the task.
QCoro::Task<void> PrintTemplatesTab::remove(PrintTemplate existing)
{
    QPointer<PrintTemplatesTab> self(this);
    if (m_removing.contains(existing.id))
        co_return;
    auto *dialog = new ErpConfirmDialog(QStringLiteral("删除打印模板"),
                                        QStringLiteral("确定删除「") + existing.name +
                                            QStringLiteral("」？删除后该单据会回落到默认模板。"),
                                        QStringLiteral("删除"), this);
    dialog->setObjectName(QStringLiteral("systemPrintRemoveDialog"));
    erpSetButtonFill(dialog->confirmButton(), ErpTheme::current().error);
    const bool yes = co_await erpAskAccepted(dialog);
    // Checked again after the dialog: the tab may have gone, the user may have declined, or
    // another call may have begun deleting the same template in the meantime.
    if (!self || !yes || m_removing.contains(existing.id))
        co_return;
    // The id stays in the set just for the length of the request, and the two repaints let the
    // delete button show the change.
    m_removing.insert(existing.id);
    m_table->viewport()->update();
    const WriteAnswer answer = co_await m_templates.remove(existing.id);
    // If the tab is gone, its set and table are gone with it, so there is nothing to put back and
    // no toast to show.
    if (!self)
        co_return;
    m_removing.remove(existing.id);
    m_table->viewport()->update();
    ErpToast::snack(this, answer.message.value_or(QStringLiteral("模板已删除")));
}
