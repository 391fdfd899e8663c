#pragma once

#include "app/models/system_extra.h"
#include "app/state/list/paginated_list_controller.h"
#include "app/state/list/whole_list_controller.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>

#include <chrono>
#include <optional>

// The departments, searched here by name and description.
class DepartmentController : public WholeListController
{
    Q_OBJECT
public:
    explicit DepartmentController(ErpApiClient &api, QObject *parent = nullptr);

    QList<Department> departments() const { return m_departments; }
    int heldCount() const override { return int(m_departments.size()); }
    QString keyword() const { return m_keyword; }
    QList<Department> filtered() const;
    int activeCount() const;

    void search(const QString &text);
    // POST "/departments" (no id) or PUT "/departments/{id}".
    QCoro::Task<WriteAnswer> save(Department department, std::optional<qint64> id);
    // DELETE "/departments/{id}".
    QCoro::Task<WriteAnswer> remove(Department department);

protected:
    QCoro::Task<ApiResult> fetch() override;
    void take(const QJsonObject &body) override;

private:
    QList<Department> m_departments;
    QString m_keyword;
};

// The print templates with the choice lists the server sends beside them.
class PrintTemplateController : public WholeListController
{
    Q_OBJECT
public:
    explicit PrintTemplateController(ErpApiClient &api, QObject *parent = nullptr);

    QList<PrintTemplate> templates() const { return m_templates; }
    PrintTemplateOptions options() const { return m_options; }
    int heldCount() const override { return int(m_templates.size()); }
    int builtinCount() const;

    // POST "/system/print-templates" with the body, and "id" for an existing template.
    QCoro::Task<WriteAnswer> save(QJsonObject body, std::optional<qint64> id);
    // DELETE "/system/print-templates/{id}".
    QCoro::Task<WriteAnswer> remove(qint64 id);

protected:
    QCoro::Task<ApiResult> fetch() override;
    void take(const QJsonObject &body) override;

private:
    QList<PrintTemplate> m_templates;
    PrintTemplateOptions m_options;
};

// The backup files the server keeps; a new backup is made on the server.
class BackupController : public WholeListController
{
    Q_OBJECT
public:
    // A backup is an export of the whole database: it may take minutes, far beyond the client's usual limit.
    // Tests shorten it through setTiming; the product never does.
    struct Timing {
        std::chrono::milliseconds createLimit{10 * 60 * 1000};
    };
    static Timing timing();
    static void setTiming(Timing timing);

    explicit BackupController(ErpApiClient &api, QObject *parent = nullptr);

    QList<BackupRecord> backups() const { return m_backups; }
    int heldCount() const override { return int(m_backups.size()); }
    bool creating() const { return m_creating; }
    qint64 totalSize() const;
    // "1.5 MB" from 1 MiB, else whole KB ("0 KB" without backups).
    static QString totalSizeText(qint64 bytes);

    // POST "/backups", sent once. None once the list has been read again; else the message. After a time-out or a
    // lost connection the outcome is unknown: the list is read again and the message says so; the creation
    // stays on until that read has ended, so that it is not offered again over a list that may lack the new one.
    QCoro::Task<std::optional<QString>> create();
    // DELETE "/backups/{id}", the id percent-encoded as one path segment.
    QCoro::Task<WriteAnswer> remove(BackupRecord backup);

protected:
    QCoro::Task<ApiResult> fetch() override;
    void take(const QJsonObject &body) override;

private:
    QList<BackupRecord> m_backups;
    bool m_creating = false;
};

// The operation log, 20 a page, by keyword and module; the module choices come with every page.
class OperationLogController : public PaginatedListController<OperationLog>
{
    Q_OBJECT
public:
    static constexpr int kPerPage = 20;

    using PaginatedListController::PaginatedListController;

    QString keyword() const { return m_keyword; }
    QString module() const { return m_module; }
    QList<LogModuleOption> modules() const { return m_modules; }
    bool hasFilter() const { return !m_keyword.isEmpty() || !m_module.isEmpty(); }

    ApiQuery queryOf(int page) const;
    // The trimmed text; another one refreshes after the pause.
    void search(const QString &text);
    // Another value refreshes at once.
    void setModule(const QString &value);
    QCoro::Task<void> clearFilters();

protected:
    QCoro::Task<ApiResult> fetchPage(int page) override;
    RecordReader recordReader() const override { return erpRecordsOf<OperationLog>; }
    qint64 idOf(const OperationLog &item) const override { return item.id; }
    void takeFirstPage(const QJsonObject &body) override;
    int takeNextPage(const QJsonObject &body) override;

private:
    void takeModules(const QJsonObject &body);

    QString m_keyword;
    QString m_module;
    QList<LogModuleOption> m_modules;
};

// The announcements, one request of at most kPerPage; searched and filtered by type here.
class AnnouncementController : public WholeListController
{
    Q_OBJECT
public:
    static constexpr int kPerPage = 100;

    explicit AnnouncementController(ErpApiClient &api, QObject *parent = nullptr);

    QList<Announcement> items() const { return m_items; }
    int heldCount() const override { return int(m_items.size()); }
    // The server holds more than the one request brought.
    bool capped() const { return m_total > m_items.size(); }
    int serverTotal() const { return m_total; }
    QString keyword() const { return m_keyword; }
    QString typeFilter() const { return m_type; }
    QList<Announcement> filtered() const;
    int activeCount() const;
    int urgentCount() const;

    void search(const QString &text);
    void setTypeFilter(const QString &type);
    // POST "/announcements" (no id) or PUT "/announcements/{id}".
    QCoro::Task<WriteAnswer> save(Announcement announcement, std::optional<qint64> id);
    // DELETE "/announcements/{id}".
    QCoro::Task<WriteAnswer> remove(qint64 id);

protected:
    QCoro::Task<ApiResult> fetch() override;
    void take(const QJsonObject &body) override;

private:
    QList<Announcement> m_items;
    int m_total = 0;
    QString m_keyword;
    QString m_type;
};
