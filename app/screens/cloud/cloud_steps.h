#pragma once

#include "erp_ui/components/erp_save_outcome.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

class ErpApiClient;
class QWidget;
class RowActionGuard;

// One step of a market card (accept, ship, decide, cancel…) sent once through the card's guard: the POST of body to
// path, the list read again after it, then done said over page. A refusal comes back for the dialog that sent it (or
// the caller's toast); an answer that never came is said over page and closes the dialog, since the list read again
// shows what the server made of it.
namespace cloud_steps {
QCoro::Task<FormOutcome> send(RowActionGuard &guard, ErpApiClient &api, QWidget *page, qint64 id, QString path,
                              QJsonObject body, QString done, QString busy, QString readAgain);
// The same without a dialog: refusals are said over page.
QCoro::Task<void> sendAndSay(RowActionGuard &guard, ErpApiClient &api, QWidget *page, qint64 id, QString path,
                             QJsonObject body, QString done, QString busy, QString readAgain);
} // namespace cloud_steps
