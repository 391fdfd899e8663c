/*
 * Shows the operation log as a read-only table with a keyword search, a module filter and a total.
 * User input goes to the OperationLogController, and its changed signal leads back to rebuild(),
 * which refreshes the module box, the scaffold and the total. The rows take a separate path: they
 * are set once in the constructor and bound to the controller by bindTableRows, so rebuild()
 * leaves them alone. m_shownModules remembers the choices last put in the box, so it is refilled
 * only when they differ.
 */
#include "operation_logs_tab.h"

#include "app/screens/list/list_page_parts.h"
#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/state/system/system_extra_controllers.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QList<ErpColumn<OperationLog>> columns()
{
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    // Looks the colour up at each call, so it is not frozen at the moment the columns are built.
    // The cell functions capture it by value because they outlive this function.
    const auto faint = [] { return ErpTheme::semantic().textFaint; };
    QList<ErpColumn<OperationLog>> cols;
    cols.append({QStringLiteral("时间"), 150,
                 [faint](const OperationLog &l) { return ErpCell::mono(l.createdAt, faint(), 10.5); }, left});
    cols.append({QStringLiteral("操作人"), 120,
                 [](const OperationLog &l) {
                     // An entry without a user name is shown as made by "系统".
                     return ErpCell::plain(l.userName.isEmpty() ? QStringLiteral("系统") : l.userName);
                 },
                 left});
    cols.append({QStringLiteral("类型"), 160,
                 [faint](const OperationLog &l) {
                     const QString tag = l.tag();
                     if (tag.isEmpty())
                         return ErpCell::plain(QStringLiteral("—"), faint(), 11, 500);
                     return ErpCell::badge(tag, ErpTheme::semantic().infoColor);
                 },
                 left});
    cols.append({QStringLiteral("描述"), 420,
                 [](const OperationLog &l) { return ErpCell::plain(l.description).withToolTip(l.description); }, left,
                 true});
    cols.append({QStringLiteral("IP"), 130,
                 [faint](const OperationLog &l) {
                     return ErpCell::mono(l.ip.isEmpty() ? QStringLiteral("—") : l.ip, faint(), 10);
                 },
                 left});
    return cols;
}
} // namespace

OperationLogsTab::OperationLogsTab(OperationLogController &logs, QWidget *parent)
    : QWidget(parent)
    , m_logs(logs)
{
    setObjectName(QStringLiteral("systemLogsTab"));
    const ErpSemanticColors &c = ErpTheme::semantic();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // Used both for a log with no entries and for a filter that finds none, so both cases show the
    // same text.
    const ListEmptyText empty{QStringLiteral("history"), QStringLiteral("还没有操作日志"),
                              QStringLiteral("员工在系统里的增删改都会记录在这里")};
    m_parts = new ListPageScaffold(this, &m_logs,
                                   {.area = QStringLiteral("systemLog"),
                                    .searchHint = QStringLiteral("搜描述 / 模块"),
                                    .searchWidth = 220,
                                    .searchOptions = {.clearable = false, .font = ErpText::bodySmall().font()},
                                    .clearFiltersText = QStringLiteral("清空"),
                                    .clearFiltersOwnHeight = true,
                                    .empty = empty,
                                    .emptyFiltered = empty,
                                    .ownLayout = true,
                                    .buttonFont = ErpText::micro().withWeight(500).withSize(12).font()});
    m_search = m_parts->searchEdit();
    // textEdited fires for the user's typing but not for setText() or clear(), so a change of the
    // field made by code starts no search from here.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString &text) { m_logs.search(text); });
    m_module = list_parts::filterBox(QStringLiteral("systemLogModule"), 170, {}, this);
    // activated comes from a choice by the user, not from setCurrentIndex(), so fillModules() can
    // select an entry without setting the module again.
    connect(m_module, &QComboBox::activated, this,
            [this](int index) { m_logs.setModule(m_module->itemData(index).toString()); });
    m_refresh = m_parts->refreshButton();
    // "清空" empties the field with the keyword: a search it still showed would no longer be the one applied.
    m_clear = m_parts->clearFiltersButton();
    m_clear->setObjectName(QStringLiteral("systemLogClear"));
    m_total = erpLabel(QString(), ErpText::micro().withWeight(500), c.textFaint, this);
    m_total->setObjectName(QStringLiteral("systemLogTotal"));
    // The wrapper gives the total 12 pixels of space on its left, since the toolbar takes plain
    // widgets in a row.
    auto *totalBox = new QWidget(this);
    auto *totalRow = new QHBoxLayout(totalBox);
    totalRow->setContentsMargins(12, 0, 0, 0);
    totalRow->addWidget(m_total);
    // Filled in by toolbar() through the pointer passed as its last argument; it can be used only
    // after that call.
    ErpFlowLayout *flow = nullptr;
    col->addWidget(list_parts::toolbar({m_search, m_module, m_refresh, m_clear, totalBox},
                                       QStringLiteral("systemLogToolbar"), this, ListLook::plain, &flow));
    // The count is shorter than the controls: it sits on their middle line, not on their top edge.
    flow->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    col->addSpacing(12);

    m_table = new ErpDataTable<OperationLog>(columns());
    m_table->setObjectName(QStringLiteral("systemLogTable"));
    ErpPagedListOptions options;
    options.area = QStringLiteral("systemLog");
    options.hasFooter = false;
    options.skeletonRows = 10;
    options.skeletonRowHeight = 40;
    options.errorMaxWidth = 380;
    m_body = new ErpPagedListBody(m_table, m_table->verticalScrollBar(), options, this);
    m_parts->setBody(m_body);
    col->addWidget(m_body, 1);

    // The table, the tab and the body are each connected to the controller here, after all the
    // widgets that rebuild() uses have been made.
    bindTableRows(m_table, &m_logs);
    connect(&m_logs, &PaginatedListBase::changed, this, &OperationLogsTab::rebuild);
    bindPagedList(m_body, &m_logs);
    // The controller may already hold entries from before this tab existed, and no signal will
    // announce those. The rows and the rest are therefore brought up to date once by hand.
    m_table->setRows(m_logs.items());
    rebuild();
}

// Brings the module box in line with the controller. Refilling is skipped when nothing differs,
// because rebuild() runs at each change of the list and the choices need not be torn down each
// time.
void OperationLogsTab::fillModules()
{
    const QList<LogModuleOption> modules = m_logs.modules();
    // Comparing the sizes first keeps the loop within both lists: with 3 shown and 4 received,
    // same is already false and the loop does not start.
    bool same = modules.size() == m_shownModules.size();
    for (qsizetype i = 0; same && i < modules.size(); ++i)
        same = modules[i].value == m_shownModules[i].value && modules[i].label == m_shownModules[i].label;
    // The count covers the first call: if the controller has no modules yet, both lists are empty
    // and equal, but the box still needs its "全部模块" entry.
    if (!same || m_module->count() == 0) {
        // Clearing and filling move the current index by themselves; the blocker keeps those steps
        // from being signalled.
        const QSignalBlocker block(m_module);
        m_module->clear();
        m_module->addItem(QStringLiteral("全部模块"), QString());
        for (const LogModuleOption &m : modules)
            m_module->addItem(m.label, m.value);
        m_shownModules = modules;
    }
    // The selection is set at each call, even without a refill, since the controller's module may
    // have changed while the choices stayed the same.
    const QSignalBlocker block(m_module);
    // findData() gives -1 for a module that is not among the entries, and max turns that into 0,
    // the first entry.
    m_module->setCurrentIndex(std::max(0, m_module->findData(m_logs.module())));
}

// The modules, the scaffold and the total are refreshed here, not the rows. The total is the
// controller's total(), not the number of rows held so far: 250 gives "共 250 条".
void OperationLogsTab::rebuild()
{
    fillModules();
    m_parts->rebuild();
    m_total->setText(list_parts::figure(m_logs.loaded(), QStringLiteral("共 ") + QString::number(m_logs.total()) +
                                                             QStringLiteral(" 条")));
}
