#pragma once

#include "app/models/inquiry.h"
#include "app/state/list/action_outcome.h"
#include "app/state/list/paginated_list_controller.h"

#include <QCoroTask>
#include <QObject>

#include <optional>

// The inquiries list: server-paged rows with a keyword and a status filter, and the creation of a draft.
class InquiryListController : public PaginatedListController<InquiryRow>
{
    Q_OBJECT
public:
    static constexpr int kPerPage = 20;

    explicit InquiryListController(ErpApiClient &api, QObject *parent = nullptr);

    QString keyword() const { return m_keyword; } // trimmed
    std::optional<InquiryStatus> status() const { return m_status; }
    bool hasFilter() const { return !m_keyword.isEmpty() || m_status.has_value(); }
    // Counted over the rows loaded so far, not the server's total.
    int draftCount() const;
    int pendingCount() const; // sent or received

    // page, per_page, keyword when set, and status (its code, or "all").
    ApiQuery queryOf(int page) const;

    // A changed keyword reloads after the debounce; the same keyword does nothing.
    void search(const QString &text);
    // Another status reloads at once; the same one does nothing.
    void setStatus(std::optional<InquiryStatus> status);
    // No keyword, no status, and a reload even when nothing was set.
    QCoro::Task<void> clearFilters();

    // Answers the client's result unchanged; the list is not reloaded here.
    QCoro::Task<ApiResult> create(InquiryPayload payload);

protected:
    QCoro::Task<ApiResult> fetchPage(int page) override;
    RecordReader recordReader() const override;
    qint64 idOf(const InquiryRow &item) const override { return item.id; }

private:
    QString m_keyword;
    std::optional<InquiryStatus> m_status;
};

// One inquiry and what can be done to it. Every action answers none on success (after the inquiry has
// been read again) or the message to show. Actions are sent once; when one ends in a time-out or a broken
// connection nobody knows whether the server took it, so the inquiry is read again and the answer says so.
class InquiryDetailController : public QObject
{
    Q_OBJECT
public:
    InquiryDetailController(ErpApiClient &api, qint64 inquiryId, QObject *parent = nullptr);

    qint64 inquiryId() const { return m_inquiryId; }
    std::optional<InquiryDetail> detail() const { return m_detail; }
    bool loading() const { return m_loading; }
    std::optional<QString> error() const { return m_error; }
    std::optional<QString> orderNo() const { return m_orderNo; }

    // Does nothing while a load runs. A failed or unreadable answer keeps the inquiry held.
    QCoro::Task<void> load();

    QCoro::Task<std::optional<QString>> send();
    QCoro::Task<std::optional<QString>> close();
    QCoro::Task<std::optional<QString>> receiveQuotation(qint64 deliveryDays, QList<QuotationLineInput> items,
                                                         QString notes, std::optional<qint64> quotationId,
                                                         qint64 supplierId, std::optional<QString> validUntil);
    // On success orderNo holds the new purchase's number when the server gave one.
    QCoro::Task<std::optional<QString>> accept(qint64 quotationId, qint64 warehouseId);

Q_SIGNALS:
    void changed();

private:
    QString path(const QString &tail = {}) const;
    // A read that supersedes any read still running, so an action's closing read always shows its effect.
    QCoro::Task<void> fetch();
    // One action: its request, then what settle answers.
    QCoro::Task<std::optional<QString>> act(QString tail, std::optional<QJsonObject> body);
    // What an action answers once its request has ended: reading the inquiry again where that is due.
    QCoro::Task<std::optional<QString>> settle(ApiResult result);

    ErpApiClient &m_api;
    qint64 m_inquiryId;
    std::optional<InquiryDetail> m_detail;
    bool m_loading = false;
    std::optional<QString> m_error;
    std::optional<QString> m_orderNo;
    quint64 m_seq = 0;
};

// The choices of the inquiry pickers: suppliers, products and warehouses. A failed load keeps the lists
// as they were and says so in error(), so that an empty list is never mistaken for an empty record.
class InquiryOptionsController : public QObject
{
    Q_OBJECT
public:
    static constexpr int kProductFallbackLimit = 500;

    explicit InquiryOptionsController(ErpApiClient &api, QObject *parent = nullptr);

    QList<InquiryOptionItem> suppliers() const { return m_suppliers; }
    QList<InquiryOptionItem> products() const { return m_products; }
    QList<InquiryOptionItem> warehouses() const { return m_warehouses; }
    bool loading() const { return m_loading; }
    bool loaded() const { return m_loaded; } // a load has succeeded
    std::optional<QString> error() const { return m_error; }

    // Does nothing while a load runs; may be called again after a failure.
    QCoro::Task<void> load();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> fallbackProducts();
    static QList<InquiryOptionItem> parseList(const QJsonValue &value);

    ErpApiClient &m_api;
    QList<InquiryOptionItem> m_suppliers;
    QList<InquiryOptionItem> m_products;
    QList<InquiryOptionItem> m_warehouses;
    bool m_loading = false;
    bool m_loaded = false;
    std::optional<QString> m_error;
};
