#pragma once

#include <chrono>

// How fast a keyboard-wedge scanner types, against a person. Every scanner part reads these when it is made.
struct ErpScanTiming {
    std::chrono::milliseconds maxGap{80};             // longest pause between two keys of one burst
    std::chrono::milliseconds bufferIdleReset{600};   // a field's buffer forgets its burst after this
    std::chrono::milliseconds listenerIdleReset{400}; // the page-wide listener forgets its burst after this

    // The timings in force. Tests change them through set(); the product never does.
    static ErpScanTiming current();
    static void set(ErpScanTiming timing);
};

// The shortest burst that counts as a scan.
inline constexpr int erpScanMinLength = 6;
