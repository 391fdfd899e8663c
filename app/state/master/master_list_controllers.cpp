/*
 * Builds the queries and writes of the paged master lists and derives figures and a category tree
 * from the loaded rows. The filter setters store their value before they refresh, because
 * queryOf() reads the members when a page is fetched. Sums and tree are computed afresh on each
 * call, so their cost grows with the rows held.
 */
#include "master_list_controllers.h"

#include "app/utils/money_sum.h"

#include <QHash>
#include <QPointer>
#include <QSet>

#include <algorithm>

MasterListBase::MasterListBase(ErpApiClient &api, QString basePath, bool pagesBeyondFirst, QObject *parent)
    : PaginatedListBase(api, parent)
    , m_basePath(std::move(basePath))
    , m_pagesBeyondFirst(pagesBeyondFirst)
{
}

ApiQuery MasterListBase::queryOf(int page) const
{
    ApiQuery q;
    q.insert(QStringLiteral("page"), QString::number(page));
    q.insert(QStringLiteral("per_page"), QString::number(kPerPage));
    const QString search = m_keyword.trimmed();
    if (!search.isEmpty())
        q.insert(QStringLiteral("search"), search);
    // Tests whether a status is set, not its value: false still sends "0", and only an unset
    // status leaves the key out.
    if (m_status)
        q.insert(QStringLiteral("status"), *m_status ? QStringLiteral("1") : QStringLiteral("0"));
    return q;
}

QCoro::Task<ApiResult> MasterListBase::fetchPage(int page)
{
    return api().get(m_basePath, queryOf(page));
}

QCoro::Task<ApiResult> MasterListBase::create(QJsonObject body)
{
    // Not idempotent: a create is never sent twice.
    return api().post(m_basePath, std::move(body), false);
}

QCoro::Task<ApiResult> MasterListBase::update(qint64 id, QJsonObject body)
{
    return api().put(m_basePath + QLatin1Char('/') + QString::number(id), std::move(body));
}

QCoro::Task<ApiResult> MasterListBase::remove(qint64 id)
{
    return api().del(m_basePath + QLatin1Char('/') + QString::number(id));
}

QCoro::Task<ApiResult> MasterListBase::setActive(qint64 id, bool active)
{
    QJsonObject body;
    body.insert(QStringLiteral("status"), active);
    return update(id, std::move(body));
}

void MasterListBase::search(const QString &text)
{
    // Compares the text as typed: going from "a" to "a " schedules a reload although both send the
    // search "a".
    if (text == m_keyword)
        return;
    m_keyword = text;
    scheduleRefresh();
}

QCoro::Task<void> MasterListBase::searchNow(QString text)
{
    m_keyword = std::move(text);
    co_await refresh();
}

void MasterListBase::setStatus(std::optional<bool> value)
{
    if (value == m_status)
        return;
    m_status = value;
    refresh();
}

QCoro::Task<void> MasterListBase::clearFilters()
{
    m_keyword.clear();
    m_status.reset();
    // All filters are reset before the one refresh, so no request leaves with only some of them
    // cleared.
    clearOwnFilters();
    co_await refresh();
}

MasterSummary WarehouseListController::summary() const
{
    MasterSummary s;
    s.total = total();
    MoneySum value;
    for (const Warehouse &w : items()) {
        if (w.status)
            ++s.active;
        value += w.stockValue;
    }
    s.amountSum = value.value();
    return s;
}

qint64 WarehouseListController::skuSum() const
{
    qint64 sum = 0;
    for (const Warehouse &w : items())
        sum += w.skuCount;
    return sum;
}

double WarehouseListController::stockQtySum() const
{
    double sum = 0;
    for (const Warehouse &w : items())
        sum += w.stockQty;
    return sum;
}

MasterSummary SupplierListController::summary() const
{
    MasterSummary s;
    s.total = total();
    MoneySum debt, amount;
    for (const Supplier &sup : items()) {
        if (sup.status)
            ++s.active;
        // A negative debt is not counted here but still enters the sum: debts of 200 and -50 give
        // withDebt 1 and debtSum 150.
        if (sup.debt > 0)
            ++s.withDebt;
        debt += sup.debt;
        amount += sup.purchaseAmount;
    }
    s.debtSum = debt.value();
    s.amountSum = amount.value();
    return s;
}

QList<CategoryNode> CategoryListController::tree() const
{
    const QList<Category> all = items();
    // The frames below point into these lists, so the hash must gain no key once the walk has
    // begun; that is why the lookups there avoid operator[] on a key that may be absent.
    QHash<qint64, QList<Category>> children;
    for (const Category &c : all)
        children[c.parentId].append(c);
    for (QList<Category> &list : children)
        std::stable_sort(list.begin(), list.end(), [](const Category &a, const Category &b) {
            // Sort 1 with id 9 comes before sort 2 with id 3; at equal sort, id 3 comes before id
            // 9.
            return a.sort != b.sort ? a.sort < b.sort : a.id < b.id;
        });

    QList<CategoryNode> out;
    out.reserve(all.size());
    QSet<qint64> placed;
    // An explicit stack: the data may nest deeper than a call stack should.
    struct Frame {
        const QList<Category> *list;
        qsizetype next;
    };
    static const QList<Category> none;
    // Parent 0 is the top level. When no loaded row has it, the empty list gives the first frame
    // something to point at and the walk ends at once.
    QList<Frame> stack{{children.contains(0) ? &children[0] : &none, 0}};
    while (!stack.isEmpty()) {
        Frame &top = stack.last();
        if (top.next >= top.list->size()) {
            stack.removeLast();
            continue;
        }
        // The position moves on before a child frame is appended, as the append may reallocate the
        // stack and leave top dangling.
        const Category &c = top.list->at(top.next++);
        // An id met again is skipped together with its children, so the walk ends whatever the
        // parent links say.
        if (placed.contains(c.id))
            continue;
        placed.insert(c.id);
        out.append({c});
        const auto kids = children.constFind(c.id);
        if (kids != children.cend())
            stack.append({&kids.value(), 0});
    }
    // With rows 1 (parent 0), 2 (parent 1) and 5 (parent 9, not loaded), the walk gives 1, 2 and
    // this pass adds 5. A child of 5 is also added here, in loaded order, so it may stand before
    // its parent.
    for (const Category &c : all) {
        if (placed.contains(c.id))
            continue;
        placed.insert(c.id);
        out.append({c});
    }
    return out;
}

// An id that matches no loaded row leaves every category in the choices.
QList<Category> CategoryListController::parentsFor(qint64 id) const
{
    QList<Category> out;
    for (const Category &c : items())
        if (c.id != id)
            out.append(c);
    return out;
}
