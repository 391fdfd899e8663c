#pragma once

#include "app/models/crm_center.h"
#include "app/state/list/paginated_list_controller.h"
#include "app/state/list/whole_list_controller.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <optional>

class RowActionGuard;
class WholeListLoad;

// The CRM centre's controllers. Every write answers the failure's message, or none once the list it changed has
// been read again. A write whose outcome the failure leaves open reads the list again and says so.
namespace crm_center {

// The local date the due and overdue marks are judged by; tests fix it.
using Today = std::function<QDate()>;

// The follow-ups, 20 a page, newest first as the server sends them.
class FollowUpListController : public PaginatedListController<CrmFollowUp>
{
    Q_OBJECT
public:
    static constexpr int kPerPage = 20;

    explicit FollowUpListController(ErpApiClient &api, QObject *parent = nullptr);

    void setToday(Today today) { m_today = std::move(today); }
    QDate today() const { return m_today(); }
    // Over every page loaded so far.
    int dueTodayCount() const;
    int overdueCount() const;

    // POST "/crm/follow-ups"; "next_follow_up_at" only when given and not empty.
    QCoro::Task<std::optional<QString>> create(QString content, qint64 customerId,
                                               std::optional<QString> nextFollowUpAt, QString type);
    static QJsonObject createBody(const QString &content, qint64 customerId,
                                  const std::optional<QString> &nextFollowUpAt, const QString &type);

    ErpApiClient &client() const { return api(); }

protected:
    QCoro::Task<ApiResult> fetchPage(int page) override;
    RecordReader recordReader() const override { return erpRecordsOf<CrmFollowUp>; }
    qint64 idOf(const CrmFollowUp &item) const override { return item.id; }

private:
    Today m_today;
};

// The opportunities, 20 a page, of one stage or all.
class OpportunityListController : public PaginatedListController<CrmOpportunity>
{
    Q_OBJECT
public:
    static constexpr int kPerPage = 20;

    explicit OpportunityListController(ErpApiClient &api, QObject *parent = nullptr);

    std::optional<QString> status() const { return m_status; }
    // Another stage refreshes from page 1; the same one changes nothing.
    void setStatus(std::optional<QString> status);
    // Every stage, refreshed even when no stage was set.
    void clearFilters();
    ApiQuery queryOf(int page) const;

    // Over the rows loaded so far: open amounts, open amounts weighted by the raw probability, won amounts.
    double pipelineAmount() const;
    double weightedPipeline() const;
    double wonAmount() const;
    int wonCount() const;

    struct NewOpportunity {
        qint64 customerId = 0;
        QString title;
        double expectedAmount = 0;
        qint64 probability = 0;
        std::optional<QString> expectedClosedAt;
        QString status;
        QString description;
    };
    static QJsonObject createBody(const NewOpportunity &input);
    // POST "/crm/opportunities".
    QCoro::Task<std::optional<QString>> create(NewOpportunity input);
    // PUT "/crm/opportunities/{id}" {"status"}, sent once. The row is busy from the call until the list read after
    // a success has landed, or until a refusal arrives.
    QCoro::Task<std::optional<QString>> updateStatus(qint64 id, QString code);
    bool isRowBusy(qint64 id) const;

    ErpApiClient &client() const { return api(); }

protected:
    QCoro::Task<ApiResult> fetchPage(int page) override;
    RecordReader recordReader() const override { return erpRecordsOf<CrmOpportunity>; }
    qint64 idOf(const CrmOpportunity &item) const override { return item.id; }

private:
    std::optional<QString> m_status;
    RowActionGuard *m_rows;
};

// The segments, read whole. A load asked while one runs does nothing; the read after a create runs once more
// after the running one, so that the new segment is shown. A read that fails while segments are held keeps them,
// and reloadFailed says why.
class SegmentController : public WholeListController
{
    Q_OBJECT
public:
    explicit SegmentController(ErpApiClient &api, QObject *parent = nullptr);

    QList<CrmSegment> segments() const { return m_segments; }
    int heldCount() const override { return int(m_segments.size()); }
    // Customers in several segments count once for each.
    qint64 totalCustomers() const;

    // GET "/crm/segments" is load().
    // POST "/crm/segments" {"name"} with the name as given.
    QCoro::Task<std::optional<QString>> create(QString name);

protected:
    QCoro::Task<ApiResult> fetch() override;
    void take(const QJsonObject &body) override;

private:
    QList<CrmSegment> m_segments;
};

// The customers a dialog picks from: one page of kPerPage, read when the dialog opens.
class CrmCustomerLoader : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPerPage = 300;

    explicit CrmCustomerLoader(ErpApiClient &api, QObject *parent = nullptr);

    QList<CrmCustomerOption> options() const { return m_options; }
    // True from creation until the first answer.
    bool loading() const { return m_loading; }
    std::optional<QString> error() const { return m_error; }
    // The server's count when it is larger than the page read.
    std::optional<int> cappedTotal() const;

    // GET "/customers" {"per_page": "300"}; a newer call supersedes an older one.
    QCoro::Task<void> load();

Q_SIGNALS:
    void changed();

private:
    ErpApiClient &m_api;
    QList<CrmCustomerOption> m_options;
    bool m_loading = true;
    std::optional<QString> m_error;
    int m_total = 0;
    quint64 m_seq = 0;
};

} // namespace crm_center
