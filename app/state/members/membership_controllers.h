#pragma once

#include "app/models/membership.h"
#include "app/state/list/action_outcome.h"
#include "app/state/orders/member_lookup.h"
#include "app/state/list/keyword_status_list.h"
#include "app/state/list/paginated_list_controller.h"
#include "app/state/list/whole_list_controller.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>

#include <optional>

// The member levels, read whole and kept sorted by level number. A load asked while one runs does nothing; a
// save reads them again before it answers, after the running read when one runs.
class MemberLevelController : public WholeListController
{
    Q_OBJECT
public:
    explicit MemberLevelController(ErpApiClient &api, QObject *parent = nullptr);

    QList<MemberLevel> levels() const { return m_levels; }
    int heldCount() const override { return int(m_levels.size()); }

    QSet<qint64> usedLevels() const;
    std::optional<MemberLevel> entryLevel() const;
    int discountedCount() const;

    // GET "/member-levels" is load().
    struct LevelInput {
        std::optional<qint64> id; // none: a new level
        QString name;
        qint64 level = 0;
        qint64 minPoints = 0;
        double discountRate = 100;
        bool isDefault = false;
        bool status = true;
    };
    static QJsonObject levelBody(const LevelInput &input);
    // POST "/member-levels" or PUT "/member-levels/{id}": the failure's message, or none once read again.
    QCoro::Task<WriteAnswer> save(LevelInput input);

protected:
    QCoro::Task<ApiResult> fetch() override;
    void take(const QJsonObject &body) override;

private:
    QList<MemberLevel> m_levels;
};

// The points shop's products, 20 a page, by keyword and shelf status.
class PointProductListController : public KeywordStatusList<PointProduct>
{
    Q_OBJECT
public:
    static constexpr int kPerPage = 20;

    using KeywordStatusList::KeywordStatusList;

    // Of every page loaded so far.
    int soldOutCount() const;

    ApiQuery queryOf(int page) const;

    struct ProductInput {
        std::optional<qint64> id; // none: a new point product
        qint64 productId = 0;
        qint64 pointsRequired = 0;
        qint64 stock = 0;
        std::optional<double> price; // none: sent as null
        bool status = true;
    };
    static QJsonObject productBody(const ProductInput &input);
    // POST "/point-products" or PUT "/point-products/{id}": the failure's message, or none once page 1 is read
    // again.
    QCoro::Task<WriteAnswer> save(ProductInput input);
    // DELETE "/point-products/{id}", then as a save.
    QCoro::Task<WriteAnswer> remove(qint64 id);

protected:
    QCoro::Task<ApiResult> fetchPage(int page) override;
    RecordReader recordReader() const override { return erpRecordsOf<PointProduct>; }
    qint64 idOf(const PointProduct &item) const override { return item.id; }
};

// The lists of the member centre (point movements, exchanges): pages of 20 under "items", paged to "last_page",
// filtered by one code. One list request runs at a time for the next page; a reload from page 1 (a filter,
// "重试", "刷新", after an adjustment) empties the rows at once and supersedes whatever runs, so the rows always
// belong to the newest request.
class MemberCenterListBase : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPerPage = 20;

    MemberCenterListBase(ErpApiClient &api, QString path, QString filterKey, QObject *parent = nullptr);

    virtual int count() const = 0;
    bool loading() const { return m_loading; }
    std::optional<QString> error() const { return m_error; }
    // The number of the next page to ask for.
    int page() const { return m_page; }
    int lastPage() const { return m_lastPage; }
    // Loading with no row held.
    bool isFirstLoad() const { return m_loading && count() == 0; }
    // A load has ended since the rows were last emptied.
    bool settled() const { return m_settled; }
    // A page has been read once: the figures it carries are the server's (a failed first load has none).
    bool readOnce() const { return m_readOnce; }
    bool hasMore() const { return !m_loading && m_page <= m_lastPage; }
    QString filter() const { return m_filter; }

    // The next page; with reset, page 1 anew (the rows emptied first), superseding any load that runs.
    QCoro::Task<void> load(bool reset = false);
    // Page 1 anew, superseding any load that runs, the rows held replaced only by the answer: the read of a page
    // shown again after a write elsewhere.
    QCoro::Task<void> reloadKeepingRows();
    ApiQuery queryOf(int page) const;
    void dispose();
    bool isDisposed() const { return m_disposed; }

Q_SIGNALS:
    void changed();
    void rowsReset();
    void rowsAppended(int first, int count);
    // A list request that was not superseded failed.
    void loadFailed(const QString &message);

protected:
    ErpApiClient &api() const { return m_api; }
    // Another filter code reads page 1 anew; the code chosen already changes nothing.
    void setFilter(const QString &code);
    void notify();
    virtual void clearRows() = 0;
    // Appends the rows of one answer's payload and takes its figures; answers how many rows were appended.
    virtual int takePage(const QJsonObject &payload) = 0;

private:
    QCoro::Task<void> read(bool reset, bool keepRows);

    ErpApiClient &m_api;
    QString m_path;
    QString m_filterKey;
    QString m_filter;
    bool m_loading = false;
    bool m_settled = false;
    bool m_readOnce = false;
    bool m_disposed = false;
    std::optional<QString> m_error;
    int m_page = 1;
    int m_lastPage = 1;
    quint64 m_seq = 0;
};

// The movements of the members' points, newest first, by type, with the two figures of the points system.
class PointLogController : public MemberCenterListBase
{
    Q_OBJECT
public:
    explicit PointLogController(ErpApiClient &api, QObject *parent = nullptr);

    int count() const override { return int(m_rows.size()); }
    QList<PointLogRow> rows() const { return m_rows; }
    const PointLogRow &at(int i) const { return m_rows.at(i); }
    qint64 pointsInCirculation() const { return m_circulation; }
    qint64 membersWithPoints() const { return m_members; }
    QString type() const { return filter(); }
    void setType(const QString &code) { setFilter(code); }

    static QJsonObject adjustBody(qint64 memberId, qint64 points, const QString &remark);
    // POST "/member-center/point-logs/adjust", sent once; on success or an unknown outcome page 1 is read anew before
    // it answers.
    QCoro::Task<WriteAnswer> adjust(qint64 memberId, qint64 points, QString remark);
    // Who a member number names, for the adjustment to show before it is sent (an adjustment dialog clears it
    // when it opens).
    MemberLookup &memberLookup() const { return *m_lookup; }

protected:
    void clearRows() override { m_rows.clear(); }
    int takePage(const QJsonObject &payload) override;

private:
    QList<PointLogRow> m_rows;
    qint64 m_circulation = 0;
    qint64 m_members = 0;
    MemberLookup *m_lookup;
};

// The exchanges of points for goods, by status, with the number found.
class PointExchangeController : public MemberCenterListBase
{
    Q_OBJECT
public:
    explicit PointExchangeController(ErpApiClient &api, QObject *parent = nullptr);

    int count() const override { return int(m_rows.size()); }
    QList<PointExchangeRow> rows() const { return m_rows; }
    const PointExchangeRow &at(int i) const { return m_rows.at(i); }
    qint64 total() const { return m_total; }
    QString status() const { return filter(); }
    void setStatus(const QString &code) { setFilter(code); }

protected:
    void clearRows() override { m_rows.clear(); }
    int takePage(const QJsonObject &payload) override;

private:
    QList<PointExchangeRow> m_rows;
    qint64 m_total = 0;
};
