#pragma once

#include "app/state/list/action_outcome.h"
#include "app/state/list/capped_list_controller.h"
#include "app/state/list/row_action_guard.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// What a write of a finance book answers: the answer of every write (action_outcome.h).
using FinanceWriteAnswer = WriteAnswer;

// A row's step of a finance book through its guard (RowActionGuard::runAnswer), answered as a write.
QCoro::Task<FinanceWriteAnswer> financeRowWrite(RowActionGuard *guard, qint64 id,
                                                std::function<QCoro::Task<ApiResult>()> send, QString busyMessage,
                                                QString readAgain);

// A finance book read whole (one request of at most 200 rows, its cap said) and narrowed on the client by one
// code of its rows (a type, a status): the empty code shows every row. Row steps run through its guard, once
// each, and every write is followed by a read that starts after it.
template <typename T> class FinanceWholeList : public CappedListController
{
public:
    const QList<T> &items() const { return m_items; }
    int heldCount() const override { return int(m_items.size()); }

    QString filter() const { return m_filter; }
    // Stores a different code and notifies; the same code does nothing. No request.
    void setFilter(const QString &code)
    {
        if (code == m_filter)
            return;
        m_filter = code;
        notify();
    }
    // The rows of the chosen code that the book's own narrowing (a keyword) passes, in the server's order.
    QList<T> filtered() const
    {
        QList<T> out;
        for (const T &row : m_items)
            if ((m_filter.isEmpty() || m_codeOf(row) == m_filter) && passes(row))
                out.append(row);
        return out;
    }

    // A row whose step is on its way, or answered and waiting for the read after it.
    bool isBusy(qint64 id) const { return m_guard->isBusy(id); }
    // Whether the row's steps are offered: a named row none of whose steps runs.
    bool offers(qint64 id) const { return m_guard->offers(id); }

protected:
    FinanceWholeList(ErpApiClient &api, QString path, std::function<QString(const T &)> codeOf, QObject *parent)
        : CappedListController(api, std::move(path), parent)
        , m_codeOf(std::move(codeOf))
        , m_guard(new RowActionGuard(*this))
    {
    }

    void take(const QList<QJsonObject> &rows) override
    {
        QList<T> out;
        out.reserve(rows.size());
        for (const QJsonObject &o : rows)
            out.append(T::fromJson(o));
        m_items = std::move(out);
    }

    RowActionGuard &guard() const { return *m_guard; }
    // A narrowing of the book's own beside the code (a keyword); every row passes by default.
    virtual bool passes(const T &) const { return true; }
    // A row's step sent once through the guard; the answer keeps whether its outcome is unknown, so that the
    // dialog that sent it offers it no second time.
    QCoro::Task<FinanceWriteAnswer> rowWrite(qint64 id, std::function<QCoro::Task<ApiResult>()> send,
                                             QString busyMessage, QString readAgain)
    {
        return financeRowWrite(m_guard, id, std::move(send), std::move(busyMessage), std::move(readAgain));
    }

private:
    QList<T> m_items;
    QString m_filter;
    std::function<QString(const T &)> m_codeOf;
    RowActionGuard *m_guard;
};

// A create of a finance book: on success or an open outcome the book is read again (after a running read), and
// the answer says which.
QCoro::Task<FinanceWriteAnswer> financeWriteThenRead(CappedListController *list, ApiResult result, QString readAgain);
