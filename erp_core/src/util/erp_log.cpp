/*
 * Defines the log categories; by default each lets through warnings and above.
 */
#include "erp_log.h"

Q_LOGGING_CATEGORY(lcErpSession, "erp.session", QtWarningMsg)
Q_LOGGING_CATEGORY(lcErpCredentials, "erp.credentials", QtWarningMsg)
Q_LOGGING_CATEGORY(lcErpPayment, "erp.payment", QtWarningMsg)
Q_LOGGING_CATEGORY(lcErpLoads, "erp.loads", QtWarningMsg)
