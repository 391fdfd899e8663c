/*
 * Holds the state behind the member levels, the points shop and the member centre lists: it reads
 * rows, writes changes and reads again after a write. Each write builds its body, awaits the
 * client, then checks that the controller still exists before using it for the reload. The member
 * centre lists share one read routine, in which a sequence number decides whose answer may touch
 * the rows; the subclasses only clear rows and take a page. Disposal silences these lists without
 * deleting them.
 */
#include "membership_controllers.h"

#include "app/state/list/action_outcome.h"

#include <QJsonArray>
#include <QPointer>

#include <algorithm>

// ---- member levels -----------------------------------------------------------------------------------------------

MemberLevelController::MemberLevelController(ErpApiClient &api, QObject *parent)
    : WholeListController(api, parent)
{
}

// Level numbers, not record ids; two levels with the same number leave one entry.
QSet<qint64> MemberLevelController::usedLevels() const
{
    QSet<qint64> used;
    for (const MemberLevel &l : m_levels)
        used.insert(l.level);
    return used;
}

// The level with the lowest number, or none while no levels are held. The sort works on a copy, so
// the held list keeps its order, and being stable it picks the earlier of two levels with equal
// numbers.
std::optional<MemberLevel> MemberLevelController::entryLevel() const
{
    if (m_levels.isEmpty())
        return std::nullopt;
    QList<MemberLevel> sorted = m_levels;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const MemberLevel &a, const MemberLevel &b) { return a.level < b.level; });
    return sorted.first();
}

int MemberLevelController::discountedCount() const
{
    return int(std::count_if(m_levels.cbegin(), m_levels.cend(), [](const MemberLevel &l) { return l.hasDiscount(); }));
}

QCoro::Task<ApiResult> MemberLevelController::fetch()
{
    return api().get(QStringLiteral("/member-levels"));
}

void MemberLevelController::take(const QJsonObject &body)
{
    // Sorted in a local list and moved in whole, so the held levels are replaced in one step.
    // Levels with equal numbers stay in the server's order.
    QList<MemberLevel> levels = erpRecordsOf<MemberLevel>(body);
    std::stable_sort(levels.begin(), levels.end(),
                     [](const MemberLevel &a, const MemberLevel &b) { return a.level < b.level; });
    m_levels = std::move(levels);
}

QJsonObject MemberLevelController::levelBody(const LevelInput &in)
{
    return QJsonObject{{QStringLiteral("name"), in.name},
                       {QStringLiteral("level"), in.level},
                       {QStringLiteral("min_points"), in.minPoints},
                       {QStringLiteral("discount_rate"), in.discountRate},
                       {QStringLiteral("is_default"), in.isDefault},
                       {QStringLiteral("status"), in.status}};
}

QCoro::Task<WriteAnswer> MemberLevelController::save(LevelInput input)
{
    // The controller can be destroyed while the request is in flight. The guard is taken before
    // the first await and tested before any member is used again.
    QPointer<MemberLevelController> self(this);
    const QJsonObject body = levelBody(input);
    ApiResult result;
    // The presence of an id alone chooses between changing a level and creating one.
    if (input.id)
        result = co_await api().put(idPath(QStringLiteral("/member-levels/"), *input.id), body);
    else
        result = co_await api().post(QStringLiteral("/member-levels"), body);
    // The write has been answered even though the controller is gone, so the caller still gets its
    // outcome, only without the reload that afterWrite would do.
    if (!self)
        co_return writeAnswerOf(result, QStringLiteral("已刷新会员等级"));
    WriteAnswer answer = co_await afterWrite(std::move(result), QStringLiteral("已刷新会员等级"));
    co_return answer;
}

// ---- point products ----------------------------------------------------------------------------------------------

int PointProductListController::soldOutCount() const
{
    // Counts over the rows held now, so the figure can grow as further pages are loaded.
    int n = 0;
    for (int i = 0; i < count(); ++i)
        n += at(i).soldOut() ? 1 : 0;
    return n;
}

ApiQuery PointProductListController::queryOf(int page) const
{
    return filterQuery(page, kPerPage, EveryStatus::omitted);
}

QCoro::Task<ApiResult> PointProductListController::fetchPage(int page)
{
    return api().get(QStringLiteral("/point-products"), queryOf(page));
}

QJsonObject PointProductListController::productBody(const ProductInput &in)
{
    // The price key is present even without a price: an empty QJsonValue is JSON null, not a
    // left-out field.
    return QJsonObject{{QStringLiteral("product_id"), in.productId},
                       {QStringLiteral("points_required"), in.pointsRequired},
                       {QStringLiteral("stock"), in.stock},
                       {QStringLiteral("price"), in.price ? QJsonValue(*in.price) : QJsonValue()},
                       {QStringLiteral("status"), in.status}};
}

QCoro::Task<WriteAnswer> PointProductListController::save(ProductInput input)
{
    QPointer<PointProductListController> self(this);
    const QJsonObject body = productBody(input);
    ApiResult result;
    if (input.id)
        result = co_await api().put(idPath(QStringLiteral("/point-products/"), *input.id), body);
    else
        result = co_await api().post(QStringLiteral("/point-products"), body);
    if (!self)
        co_return writeAnswerOf(result, QStringLiteral("已刷新积分商品"));
    WriteAnswer answer = co_await afterWrite(std::move(result), QStringLiteral("已刷新积分商品"));
    co_return answer;
}

QCoro::Task<WriteAnswer> PointProductListController::remove(qint64 id)
{
    QPointer<PointProductListController> self(this);
    ApiResult result = co_await api().del(idPath(QStringLiteral("/point-products/"), id));
    // As in save: without the controller there is no list to read again, so only the outcome of
    // the delete is answered.
    if (!self)
        co_return writeAnswerOf(result, QStringLiteral("已刷新积分商品"));
    WriteAnswer answer = co_await afterWrite(std::move(result), QStringLiteral("已刷新积分商品"));
    co_return answer;
}

// ---- member centre lists -----------------------------------------------------------------------------------------

MemberCenterListBase::MemberCenterListBase(ErpApiClient &api, QString path, QString filterKey, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_path(std::move(path))
    , m_filterKey(std::move(filterKey))
{
}

void MemberCenterListBase::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

// Only sets a flag. A request in flight is not cancelled; its answer is dropped in read(), and
// later loads return at once.
void MemberCenterListBase::dispose()
{
    m_disposed = true;
}

ApiQuery MemberCenterListBase::queryOf(int page) const
{
    ApiQuery q{{QStringLiteral("page"), QString::number(page)},
               {QStringLiteral("per_page"), QString::number(kPerPage)}};
    // The filter's key differs by list ("type" or "status"); an empty code leaves it out, which
    // asks for the rows without a filter.
    if (!m_filter.isEmpty())
        q.insert(m_filterKey, m_filter);
    return q;
}

void MemberCenterListBase::setFilter(const QString &code)
{
    if (code == m_filter)
        return;
    m_filter = code;
    // Not awaited: the outcome reaches listeners through the signals.
    load(true);
}

QCoro::Task<void> MemberCenterListBase::load(bool reset)
{
    return read(reset, false);
}

QCoro::Task<void> MemberCenterListBase::reloadKeepingRows()
{
    return read(true, true);
}

// The one path for loading the next page, starting over, and refreshing in place. A plain load
// gives way to a running one, while a reset always goes ahead and makes the older answer stale.
// With keepRows the old rows stay until the new page has arrived.
QCoro::Task<void> MemberCenterListBase::read(bool reset, bool keepRows)
{
    QPointer<MemberCenterListBase> self(this);
    if (m_disposed || (m_loading && !reset))
        co_return;
    // A read that keeps the rows and fails leaves the paging where the rows are.
    const int pageOfRows = m_page;
    // Both kinds of reset ask for page 1. Without keepRows the rows go before the request is sent,
    // so rows of the old filter are never held under the new one.
    if (reset) {
        m_page = 1;
        if (!keepRows) {
            m_settled = false;
            clearRows();
            if (!m_disposed)
                Q_EMIT rowsReset();
        }
    }
    // Marks this request as the newest. If request 4 is running when a filter change starts
    // request 5, answer 4 finds m_seq at 5 and leaves everything alone, including m_loading, which
    // now belongs to request 5.
    const quint64 seq = ++m_seq;
    m_loading = true;
    m_error.reset();
    notify();
    const ApiResult result = co_await m_api.get(m_path, queryOf(m_page));
    // A reload started meanwhile owns the list now.
    if (!self || m_disposed || seq != m_seq)
        co_return;
    m_loading = false;
    m_settled = true;
    if (result.ok()) {
        const QJsonObject payload = memberCenterPayload(result.value());
        // Must come before count() is read below: with the old rows gone, first is 0 and the new
        // rows are announced from the top.
        if (keepRows) {
            clearRows();
            Q_EMIT rowsReset();
        }
        const int first = count();
        const int added = takePage(payload);
        m_readOnce = true;
        // An answer that names no last page falls back to 1, so paging stops after the first page.
        m_lastPage = int(memberCenterInt(payload.value(QStringLiteral("last_page")), 1));
        // Advanced only on success, so a failed page is asked for again by the next load. With a
        // last page of 3, reading page 3 leaves m_page at 4 and hasMore() false.
        ++m_page;
        if (added > 0)
            Q_EMIT rowsAppended(first, added);
        notify();
    } else {
        // Page 1 was asked for, but the old rows are still held. If three pages were loaded,
        // m_page returns from 1 to 4 and the next load continues after them.
        if (keepRows)
            m_page = pageOfRows;
        m_error = result.userMessage();
        notify();
        if (!m_disposed)
            Q_EMIT loadFailed(*m_error);
    }
}

namespace {
// Elements that are not objects are skipped, and a missing "items" gives an empty list. The size
// of this list is what takePage reports as appended, so it must match the rows added.
QList<QJsonObject> itemsOf(const QJsonObject &payload)
{
    QList<QJsonObject> out;
    for (const QJsonValue &v : payload.value(QStringLiteral("items")).toArray())
        if (v.isObject())
            out.append(v.toObject());
    return out;
}
} // namespace

PointLogController::PointLogController(ErpApiClient &api, QObject *parent)
    : MemberCenterListBase(api, QStringLiteral("/member-center/point-logs"), QStringLiteral("type"), parent)
    , m_lookup(new MemberLookup(api, this))
{
}

int PointLogController::takePage(const QJsonObject &payload)
{
    const QList<QJsonObject> items = itemsOf(payload);
    for (const QJsonObject &o : items)
        m_rows.append(PointLogRow::fromJson(o));
    // The two figures come with every page and simply replace the earlier ones; they are not
    // summed over pages.
    m_circulation = memberCenterInt(payload.value(QStringLiteral("points_in_circulation")));
    m_members = memberCenterInt(payload.value(QStringLiteral("members_with_points")));
    return int(items.size());
}

QJsonObject PointLogController::adjustBody(qint64 memberId, qint64 points, const QString &remark)
{
    // The points go out exactly as given. An empty remark is left out of the body.
    QJsonObject body{{QStringLiteral("member_id"), memberId}, {QStringLiteral("points"), points}};
    if (!remark.isEmpty())
        body.insert(QStringLiteral("remark"), remark);
    return body;
}

QCoro::Task<WriteAnswer> PointLogController::adjust(qint64 memberId, qint64 points, QString remark)
{
    QPointer<PointLogController> self(this);
    ApiResult result =
        co_await api().post(QStringLiteral("/member-center/point-logs/adjust"), adjustBody(memberId, points, remark));
    // A second adjustment after one whose answer never came would move the points twice.
    std::function<QCoro::Task<void>()> read;
    // The lambda captures this, so it is made only while the controller exists and is not
    // disposed. Otherwise read stays an empty function and there is no list to reload.
    if (self && !isDisposed())
        read = [this] { return load(true); };
    WriteAnswer answer = co_await readAfterWrite(std::move(result), std::move(read), QStringLiteral("已刷新积分流水"));
    co_return answer;
}

PointExchangeController::PointExchangeController(ErpApiClient &api, QObject *parent)
    : MemberCenterListBase(api, QStringLiteral("/member-center/point-exchanges"), QStringLiteral("status"), parent)
{
}

int PointExchangeController::takePage(const QJsonObject &payload)
{
    const QList<QJsonObject> items = itemsOf(payload);
    for (const QJsonObject &o : items)
        m_rows.append(PointExchangeRow::fromJson(o));
    // The server's count for the query, which can exceed the number of rows loaded so far.
    m_total = memberCenterInt(payload.value(QStringLiteral("total")));
    return int(items.size());
}
