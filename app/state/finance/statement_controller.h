#pragma once

#include "app/models/partner_statement.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class ErpApiClient;

// The partner statements of one kind ("customer" or "supplier"): the partners the server lists, narrowed on the
// client by a keyword, and the statement of the partner opened. Both requests are numbered: an answer that a newer
// request of its kind has superseded is dropped, and a change of kind empties the partners and the selection at
// once, so that what is shown always belongs to the kind and the partner shown (a customer's id never goes out as
// a supplier's). A failed partner read keeps the partners it had and is also told by partnersFailed.
class StatementController : public QObject
{
    Q_OBJECT
public:
    explicit StatementController(ErpApiClient &api, QObject *parent = nullptr);

    const QString &kind() const { return m_kind; }
    const QList<StatementPartnerRow> &partners() const { return m_partners; }
    // The partners whose name (in any case) or phone holds the keyword, in order; all of them without one.
    QList<StatementPartnerRow> filteredPartners() const;
    const std::optional<StatementPartnerRow> &selected() const { return m_selected; }
    const std::optional<CustomerStatement> &statement() const { return m_statement; }
    bool partnersLoading() const { return m_partnersLoading; }
    // The partners of this kind have been read once (a failed first read is no "0 家").
    bool partnersRead() const { return m_partnersRead; }
    bool statementLoading() const { return m_statementLoading; }
    // One text for both requests: the newest failure's message, cleared when either starts.
    const std::optional<QString> &error() const { return m_error; }
    const QString &keyword() const { return m_keyword; }

    QCoro::Task<void> loadPartners();
    // Another kind: the partners, the selection and the statement go at once, then its partners are read. The
    // same kind again does nothing.
    QCoro::Task<void> setKind(QString kind);
    // Stores the trimmed text and notifies, every time; nothing is sent.
    void search(const QString &text);
    QCoro::Task<void> openDetail(StatementPartnerRow partner);
    // The page has gone: later answers are dropped and nobody is told.
    void dispose();

Q_SIGNALS:
    void changed();
    void partnersFailed(const QString &message);

private:
    void notify();

    ErpApiClient &m_api;
    QString m_kind = statement_kind::customer;
    QList<StatementPartnerRow> m_partners;
    std::optional<StatementPartnerRow> m_selected;
    std::optional<CustomerStatement> m_statement;
    bool m_partnersLoading = false;
    bool m_partnersRead = false;
    bool m_statementLoading = false;
    std::optional<QString> m_error;
    QString m_keyword;
    int m_partnerSeq = 0;
    int m_statementSeq = 0;
    bool m_disposed = false;
};
