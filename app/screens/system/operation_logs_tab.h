/*
 * Keeps the widgets of the log page and a copy of the module choices on show; entries, keyword and
 * chosen module live in the controller. The controller is held by reference and must outlive the
 * tab.
 */
#pragma once

#include "app/models/system_extra.h"
#include "app/screens/list/erp_data_table.h"

#include <QWidget>

class ErpPagedListBody;
class ListPageScaffold;
class OperationLogController;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The operation log: search and module, the server's count, and the entries paged by scrolling. It changes
// nothing.
class OperationLogsTab : public QWidget
{
    Q_OBJECT
public:
    explicit OperationLogsTab(OperationLogController &logs, QWidget *parent = nullptr);

    ErpDataTable<OperationLog> *table() const { return m_table; }
    ErpPagedListBody *listBody() const { return m_body; }
    QLineEdit *searchField() const { return m_search; }
    QComboBox *moduleBox() const { return m_module; }
    QPushButton *refreshButton() const { return m_refresh; }
    QPushButton *clearButton() const { return m_clear; }
    QLabel *totalLabel() const { return m_total; }

private:
    // Connected to the controller's changed signal and also called once by the constructor.
    void rebuild();
    void fillModules();

    OperationLogController &m_logs;
    ListPageScaffold *m_parts = nullptr;
    QLineEdit *m_search = nullptr;
    QComboBox *m_module = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_clear = nullptr;
    QLabel *m_total = nullptr;
    ErpDataTable<OperationLog> *m_table = nullptr;
    ErpPagedListBody *m_body = nullptr;
    // The choices as last written to m_module, without the "全部模块" entry. Must change together with
    // the box, or fillModules() would skip a refill that is needed.
    QList<LogModuleOption> m_shownModules;
};
