#pragma once

#include <QLoggingCategory>

// The console's log categories besides the server client's "erp.api". Each is silent unless turned on
// (QT_LOGGING_RULES="erp.session.debug=true", or "erp.*.debug=true" for all). A line says what happened and
// its outcome: never a token, a password, a body or a query value.
Q_DECLARE_LOGGING_CATEGORY(lcErpSession)     // "erp.session": restore, sign-in, renewal, store switch, sign-out
Q_DECLARE_LOGGING_CATEGORY(lcErpCredentials) // "erp.credentials": the credential store's reads and writes
Q_DECLARE_LOGGING_CATEGORY(lcErpPayment)     // "erp.payment": payment polling
Q_DECLARE_LOGGING_CATEGORY(lcErpLoads)       // "erp.loads": answers dropped because a newer request superseded them
