#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

class QTimer;

// Tells a scanner burst from typing inside one text field. Fed with the field's whole text on every change;
// a burst is at least erpScanMinLength characters, each added alone within the largest gap of the previous one.
// Any other change (a paste, a deletion, an edit in the middle) starts afresh.
class ErpScannerBuffer : public QObject
{
    Q_OBJECT
public:
    explicit ErpScannerBuffer(QObject *parent = nullptr);

    // The field's text after the change and its length; answers isScan() after the change.
    bool feed(const QString &text, qsizetype length);
    bool isScan() const;
    // The burst, trimmed, when it counts as a scan; the buffer is reset either way.
    std::optional<QString> takeScanned();
    void reset();
    void dispose();

    QString buffer() const { return m_buffer; }

private:
    using Clock = std::chrono::steady_clock;

    QString m_buffer;
    std::optional<Clock::time_point> m_lastKey;
    bool m_broken = false;
    std::chrono::milliseconds m_maxGap;
    QTimer *m_idle;
};
