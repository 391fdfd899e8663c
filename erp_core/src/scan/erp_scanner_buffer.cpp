/*
 * Judges a burst by its rhythm and by how the field grows. Each change goes through feed(), which
 * compares the field's length with the buffer's and restarts the idle timer. takeScanned() reads
 * the verdict before its reset wipes it.
 */
#include "erp_scanner_buffer.h"

#include "erp_scan_timing.h"

#include <QTimer>

ErpScannerBuffer::ErpScannerBuffer(QObject *parent)
    : QObject(parent)
    , m_maxGap(ErpScanTiming::current().maxGap)
    , m_idle(new QTimer(this))
{
    m_idle->setSingleShot(true);
    m_idle->setTimerType(Qt::PreciseTimer);
    m_idle->setInterval(ErpScanTiming::current().bufferIdleReset);
    connect(m_idle, &QTimer::timeout, this, &ErpScannerBuffer::reset);
}

bool ErpScannerBuffer::feed(const QString &text, qsizetype length)
{
    const Clock::time_point now = Clock::now();
    const bool slow = m_lastKey && now - *m_lastKey > m_maxGap;
    // With 3 characters buffered, a length of 4 continues the burst; 9 restarts it with the last
    // character alone.
    if (length != m_buffer.size() + 1) {
        m_buffer.clear();
        m_broken = false;
    }
    if (slow) {
        m_buffer.clear();
        // Set after the length check, which would otherwise clear the mark again.
        m_broken = true;
    }
    if (!text.isEmpty())
        m_buffer += text.back();
    m_lastKey = now;
    m_idle->start();
    return isScan();
}

bool ErpScannerBuffer::isScan() const
{
    return m_buffer.size() >= erpScanMinLength && !m_broken;
}

std::optional<QString> ErpScannerBuffer::takeScanned()
{
    const bool scan = isScan();
    const QString code = m_buffer.trimmed();
    reset();
    if (!scan)
        return std::nullopt;
    return code;
}

void ErpScannerBuffer::reset()
{
    m_buffer.clear();
    m_lastKey.reset();
    m_broken = false;
    m_idle->stop();
}

void ErpScannerBuffer::dispose()
{
    m_idle->stop();
}
