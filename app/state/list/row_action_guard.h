#pragma once

#include "erp_core/api/api_result.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class WholeListController;
class PaginatedListBase;

// The irreversible row steps of a paged list (confirm, cancel…), each sent once. A row is busy from the press
// until a first page read after the answer has landed, so that its step is not offered again over a row that
// may no longer be true. A refusal leaves the list as it is and frees the row; an answer that never came reads
// the list again and says that the outcome is unknown.
//
// Over a list read whole, the read after the answer is one that starts after it (reloadAfterWrite): a read that was
// already running when the answer came does not free the row.
class RowActionGuard : public QObject
{
public:
    explicit RowActionGuard(PaginatedListBase &list);
    explicit RowActionGuard(WholeListController &list);

    bool isBusy(qint64 id) const { return m_busy.contains(id); }
    // Whether the row's steps are offered: it is named (namesRecord) and none of its steps runs.
    bool offers(qint64 id) const;

    // What a step answers: none on success, else the message to show. outcomeUnknown: the request was sent and
    // went without a clear answer.
    struct Answer {
        std::optional<QString> message;
        bool outcomeUnknown = false;
    };

    // send() makes the request. None on success, after the list has been read again; else the message to show:
    // busyMessage while the row is busy, the refusal's user message, or the unknown outcome naming readAgain.
    QCoro::Task<Answer> runAnswer(qint64 id, std::function<QCoro::Task<ApiResult>()> send, QString busyMessage,
                                  QString readAgain);
    // runAnswer's message alone.
    QCoro::Task<std::optional<QString>> run(qint64 id, std::function<QCoro::Task<ApiResult>()> send,
                                            QString busyMessage, QString readAgain);

private:
    void notify();

    PaginatedListBase *m_list = nullptr;
    WholeListController *m_whole = nullptr;
    QSet<qint64> m_busy;
    // Answered rows that stay busy until the next first page lands.
    QSet<qint64> m_settling;
};
