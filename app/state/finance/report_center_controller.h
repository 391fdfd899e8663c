#pragma once

#include "app/models/report_section.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class ErpApiClient;

// The report centre's seven server-computed reports, one shown at a time. load(key) makes the key current and
// reads its report; a report chosen while another loads supersedes it (the older answer is dropped), and the same
// report asked for again while it loads is read once more after the running read, so that what is shown is always
// the chosen report as read last. Every load first clears the report shown.
class ReportCenterController : public QObject
{
    Q_OBJECT
public:
    explicit ReportCenterController(ErpApiClient &api, QObject *parent = nullptr);

    // The keys in the order of their tabs.
    static QStringList tabs();
    // The key's title; a key that is no report's gives itself.
    static QString titleOf(const QString &key);
    // The key's path under "/reports"; none for a key that is no report's.
    static QString pathOf(const QString &key);

    const QString &currentKey() const { return m_key; }
    // The current key's title; the empty text when it is no report's.
    QString currentTitle() const;
    const std::optional<ReportSection> &section() const { return m_section; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }

    // Reads the report of key (the current one when none is given); a key that is no report's is ignored.
    QCoro::Task<void> load(std::optional<QString> key = std::nullopt);
    // The page has gone: later answers are dropped and nobody is told.
    void dispose();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> read();
    void notify();

    ErpApiClient &m_api;
    QString m_key = QStringLiteral("overview");
    std::optional<ReportSection> m_section;
    bool m_loading = false;
    bool m_again = false;
    std::optional<QString> m_error;
    int m_seq = 0;
    bool m_disposed = false;
};
