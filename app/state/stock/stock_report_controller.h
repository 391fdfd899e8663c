#pragma once

#include "app/models/stock_report.h"
#include "erp_core/api/erp_api_client.h"

#include <QCoroTask>
#include <QObject>

#include <optional>

// The three stock reports the server computes (ABC, turnover, dead stock), each read whole by one request, and
// the local filters the report tabs narrow them with. Each report has at most one request in flight: a load
// asked for while its own runs returns at once. A failed or unreadable answer keeps the report held.
class StockReportController : public QObject
{
    Q_OBJECT
public:
    enum class Report { abc, turnover, dead };

    explicit StockReportController(ErpApiClient &api, QObject *parent = nullptr);

    const std::optional<AbcReport> &abc() const { return m_abc; }
    const std::optional<TurnoverReport> &turnover() const { return m_turnover; }
    const std::optional<DeadStockReport> &dead() const { return m_dead; }
    bool loading(Report report) const { return slot(report).loading; }
    bool anyLoading() const;
    std::optional<QString> error(Report report) const { return slot(report).error; }

    QCoro::Task<void> loadAbc() { return load(Report::abc); }
    QCoro::Task<void> loadTurnover() { return load(Report::turnover); }
    QCoro::Task<void> loadDead() { return load(Report::dead); }
    // The three loads at once; done when all three are.
    QCoro::Task<void> refreshAll();

    // ABC: the class filter (none: every class) and the keyword, matched trimmed and in lower case against the
    // name, 规格 and barcode.
    std::optional<AbcClass> classFilter() const { return m_classFilter; }
    QString abcKeyword() const { return m_abcKeyword; }
    bool hasAbcFilter() const { return m_classFilter.has_value() || !m_abcKeyword.trimmed().isEmpty(); }
    QList<AbcItem> filteredAbcItems() const;
    void setClassFilter(std::optional<AbcClass> cls);
    // Stored as typed; no request.
    void searchAbc(const QString &text);
    void clearAbcFilters();

    // Turnover: every category, or only the slow and stagnant ones.
    bool onlySlow() const { return m_onlySlow; }
    QList<TurnoverRow> turnoverRows() const;
    void setOnlySlow(bool on);

    // Dead stock: the keyword matched against the name, 规格 and category name.
    QString deadKeyword() const { return m_deadKeyword; }
    QList<DeadStockRow> filteredDeadItems() const;
    void searchDead(const QString &text);

Q_SIGNALS:
    void changed();
    // A reload failed while its report was held (the report stays shown).
    void reloadFailed(const QString &message);

private:
    struct Slot {
        bool loading = false;
        std::optional<QString> error;
    };
    const Slot &slot(Report report) const;
    Slot &slot(Report report);
    bool holds(Report report) const;
    QCoro::Task<void> load(Report report);

    ErpApiClient &m_api;
    Slot m_slots[3];
    std::optional<AbcReport> m_abc;
    std::optional<TurnoverReport> m_turnover;
    std::optional<DeadStockReport> m_dead;
    std::optional<AbcClass> m_classFilter;
    QString m_abcKeyword;
    bool m_onlySlow = false;
    QString m_deadKeyword;
};
