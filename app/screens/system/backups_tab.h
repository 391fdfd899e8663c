#pragma once

#include "app/models/system_extra.h"
#include "app/screens/list/erp_data_table.h"

#include <QCoroTask>
#include <QSet>
#include <QWidget>

class BackupController;
class ErpBusyRing;
class ErpPagedListBody;
class ListPageScaffold;
class QLabel;
class QPushButton;

// The backups the server keeps: their number and size, a new backup made on the server (without a question) and
// the deletion of one. No restore and no download: those are the server's.
class BackupsTab : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kActionColumn = 4;

    explicit BackupsTab(BackupController &backups, QWidget *parent = nullptr);

    ErpDataTable<BackupRecord> *table() const { return m_table; }
    ErpPagedListBody *listBody() const { return m_body; }
    QLabel *summaryLabel() const { return m_summary; }
    QPushButton *refreshButton() const { return m_refresh; }
    QPushButton *createButton() const { return m_create; }
    QWidget *creatingNotice() const { return m_notice; }

    QCoro::Task<void> create();
    QCoro::Task<void> remove(BackupRecord backup);

private:
    QList<ErpColumn<BackupRecord>> columns();
    void rebuild();

    BackupController &m_backups;
    QLabel *m_summary = nullptr;
    ListPageScaffold *m_parts = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_create = nullptr;
    ErpBusyRing *m_ring = nullptr;
    QWidget *m_notice = nullptr;
    ErpDataTable<BackupRecord> *m_table = nullptr;
    ErpPagedListBody *m_body = nullptr;
    QSet<QString> m_removing; // rows whose deletion runs
};
