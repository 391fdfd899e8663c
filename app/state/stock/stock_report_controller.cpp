/*
 * Loads three independent reports into optional members and derives the filtered rows from them on
 * demand. A load marks its slot as running, emits changed, awaits the answer, then stores either a
 * report or an error and emits changed again. The filter setters touch only local state and emit
 * changed, so the loaded reports stay whole and clearing a filter needs no request.
 */
#include "stock_report_controller.h"

#include <QPointer>

namespace {
QString pathOf(StockReportController::Report report)
{
    switch (report) {
    case StockReportController::Report::abc: return QStringLiteral("/stock/analysis/abc");
    case StockReportController::Report::turnover: return QStringLiteral("/stock/analysis/turnover");
    case StockReportController::Report::dead: return QStringLiteral("/stock/analysis/dead");
    }
    return QString();
}

// The needle must already be in lower case, since only the field is converted here; callers lower
// it once before their loop.
bool contains(const QString &field, const QString &needle)
{
    return field.toLower().contains(needle);
}
} // namespace

StockReportController::StockReportController(ErpApiClient &api, QObject *parent)
    : QObject(parent)
    , m_api(api)
{
}

const StockReportController::Slot &StockReportController::slot(Report report) const
{
    // The enum value is the array index: abc 0, turnover 1, dead 2. Another report needs a larger
    // m_slots and a case in each switch over Report.
    return m_slots[int(report)];
}

StockReportController::Slot &StockReportController::slot(Report report)
{
    return m_slots[int(report)];
}

bool StockReportController::anyLoading() const
{
    return loading(Report::abc) || loading(Report::turnover) || loading(Report::dead);
}

bool StockReportController::holds(Report report) const
{
    switch (report) {
    case Report::abc: return m_abc.has_value();
    case Report::turnover: return m_turnover.has_value();
    case Report::dead: return m_dead.has_value();
    }
    return false;
}

QCoro::Task<void> StockReportController::load(Report report)
{
    // The controller can be destroyed while the request is awaited; the guard is checked before
    // any member is touched again.
    QPointer<StockReportController> self(this);
    if (slot(report).loading)
        co_return;
    slot(report).loading = true;
    // The old error goes before the signal, so listeners see a running load without the message of
    // the previous attempt.
    slot(report).error.reset();
    Q_EMIT changed();
    const ApiResult result = co_await m_api.get(pathOf(report));
    if (!self)
        co_return;
    Slot &s = slot(report);
    s.loading = false;
    if (result.ok()) {
        const QJsonObject body = result.value();
        const QJsonValue data = body.value(QLatin1String("data"));
        // The report may sit under "data" or be the body itself. A missing or null "data" selects
        // the body; a "data" that is an array is taken as it is and fails the object check below.
        const QJsonValue value = data.isUndefined() || data.isNull() ? QJsonValue(body) : data;
        if (!value.isObject()) {
            // Only the error is set here. The optional report is not assigned, so an earlier one
            // survives.
            s.error = QStringLiteral("数据格式异常");
        } else {
            const QJsonObject o = value.toObject();
            switch (report) {
            case Report::abc: m_abc = AbcReport::fromJson(o); break;
            case Report::turnover: m_turnover = TurnoverReport::fromJson(o); break;
            case Report::dead: m_dead = DeadStockReport::fromJson(o); break;
            }
        }
    } else {
        s.error = result.userMessage();
    }
    // Copied before the signal, because a listener may delete this controller or start another
    // load, which resets the slot's error.
    const std::optional<QString> failure = s.error;
    Q_EMIT changed();
    // The extra signal is for a failure with an older report still held. When the first load
    // fails, the message is found only through error().
    if (self && failure && holds(report))
        Q_EMIT reloadFailed(*failure);
}

QCoro::Task<void> StockReportController::refreshAll()
{
    QPointer<StockReportController> self(this);
    // Started together; each runs on its own.
    QCoro::Task<void> abcLoad = loadAbc();
    QCoro::Task<void> turnoverLoad = loadTurnover();
    QCoro::Task<void> deadLoad = loadDead();
    // The loads are already running at this point, so the order of the awaits decides only when
    // this task finishes, not when the requests start.
    co_await std::move(abcLoad);
    co_await std::move(turnoverLoad);
    co_await std::move(deadLoad);
}

QList<AbcItem> StockReportController::filteredAbcItems() const
{
    if (!m_abc)
        return {};
    // Lowered to match contains(). A keyword of blanks becomes empty and filters nothing.
    const QString needle = m_abcKeyword.trimmed().toLower();
    QList<AbcItem> out;
    for (const AbcItem &i : m_abc->items) {
        // Class and keyword must both match, while for the keyword one of the three fields is
        // enough.
        if (m_classFilter && i.cls != *m_classFilter)
            continue;
        if (!needle.isEmpty() && !contains(i.name, needle) && !contains(i.spec, needle) && !contains(i.barcode, needle))
            continue;
        out.append(i);
    }
    return out;
}

void StockReportController::setClassFilter(std::optional<AbcClass> cls)
{
    if (cls == m_classFilter)
        return;
    m_classFilter = cls;
    Q_EMIT changed();
}

void StockReportController::searchAbc(const QString &text)
{
    if (text == m_abcKeyword)
        return;
    m_abcKeyword = text;
    Q_EMIT changed();
}

void StockReportController::clearAbcFilters()
{
    m_classFilter.reset();
    m_abcKeyword.clear();
    Q_EMIT changed();
}

QList<TurnoverRow> StockReportController::turnoverRows() const
{
    if (!m_turnover)
        return {};
    // With the switch off, rows of every level are returned, including levels the loop below would
    // drop.
    if (!m_onlySlow)
        return m_turnover->rows;
    QList<TurnoverRow> out;
    for (const TurnoverRow &r : m_turnover->rows)
        if (r.level() == TurnoverLevel::slow || r.level() == TurnoverLevel::stagnant)
            out.append(r);
    return out;
}

void StockReportController::setOnlySlow(bool on)
{
    if (on == m_onlySlow)
        return;
    m_onlySlow = on;
    Q_EMIT changed();
}

QList<DeadStockRow> StockReportController::filteredDeadItems() const
{
    if (!m_dead)
        return {};
    const QString needle = m_deadKeyword.trimmed().toLower();
    if (needle.isEmpty())
        return m_dead->rows;
    QList<DeadStockRow> out;
    for (const DeadStockRow &r : m_dead->rows)
        if (contains(r.name, needle) || contains(r.spec, needle) || contains(r.categoryName, needle))
            out.append(r);
    return out;
}

void StockReportController::searchDead(const QString &text)
{
    if (text == m_deadKeyword)
        return;
    m_deadKeyword = text;
    Q_EMIT changed();
}
