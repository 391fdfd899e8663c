#pragma once

#include "erp_core/api/api_result.h"

// A write that failed on the way (no answer, or none in time) may still have been carried out: its outcome
// is unknown, so the page refreshes and says so instead of inviting the same action again.
inline bool catalogOutcomeUnknown(const ApiResult &result)
{
    return result.error && (result.error->kind == ApiErrorKind::network || result.error->kind == ApiErrorKind::timeout);
}
