#pragma once

#include "app/models/system_extra.h"
#include "app/screens/list/erp_data_table.h"

#include <QCoroTask>
#include <QSet>
#include <QWidget>

#include <optional>

class ErpPagedListBody;
class ListPageScaffold;
class PrintTemplateController;
class QLabel;
class QPushButton;

// The print templates: the platform's built-in ones (read-only) and the business's own, their editor and their
// deletion.
class PrintTemplatesTab : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kActionColumn = 5;

    explicit PrintTemplatesTab(PrintTemplateController &templates, QWidget *parent = nullptr);

    ErpDataTable<PrintTemplate> *table() const { return m_table; }
    ErpPagedListBody *listBody() const { return m_body; }
    QLabel *countLabel() const { return m_count; }
    QPushButton *refreshButton() const { return m_refresh; }
    QPushButton *createButton() const { return m_create; }

    // Opens the editor; the choice lists are read first when none is held (a running read is waited for).
    QCoro::Task<void> edit(std::optional<PrintTemplate> existing);
    QCoro::Task<void> remove(PrintTemplate existing);

private:
    QList<ErpColumn<PrintTemplate>> columns();
    void rebuild();

    PrintTemplateController &m_templates;
    QLabel *m_count = nullptr;
    ListPageScaffold *m_parts = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_create = nullptr;
    ErpDataTable<PrintTemplate> *m_table = nullptr;
    ErpPagedListBody *m_body = nullptr;
    QSet<qint64> m_removing; // rows whose deletion runs
};
