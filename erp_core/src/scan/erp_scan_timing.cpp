/*
 * Keeps one process-wide copy of the scan timings, handed out and replaced by value.
 */
#include "erp_scan_timing.h"

namespace {
ErpScanTiming &inForce()
{
    static ErpScanTiming timing;
    return timing;
}
} // namespace

ErpScanTiming ErpScanTiming::current()
{
    return inForce();
}

void ErpScanTiming::set(ErpScanTiming timing)
{
    inForce() = timing;
}
