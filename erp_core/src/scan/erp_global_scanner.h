#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QInputMethodEvent;
class QKeyEvent;
class QTimer;
class QWidget;
class QWindow;

// Listens to the whole keyboard of a page's window while the page is shown, and reports a keyboard-wedge
// scanner's code when no editable field has the focus. The first five characters of a burst go on to their
// normal handling; the sixth on and the closing Enter are consumed. Text committed by an input method counts
// like typed keys. Keys of other windows (a dialog over the page) are never taken.
class ErpGlobalScanner : public QObject
{
    Q_OBJECT
public:
    using OnScan = std::function<void(const QString &code)>;

    // Lives as a child of page; onScan runs after the key handling that completed the code.
    ErpGlobalScanner(QWidget *page, OnScan onScan, int minLength = 6);
    ~ErpGlobalScanner() override;

    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    // Installed on the application: the page is shown and the listener is enabled.
    bool isListening() const { return m_listening; }
    QString buffer() const { return m_buffer; }

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using Clock = std::chrono::steady_clock;

    void updateListening();
    bool pageWindowIs(const QObject *window) const;
    bool onKey(QObject *window, QKeyEvent *event);
    bool onCommit(QObject *receiver, QInputMethodEvent *event);
    // One typed character; answers whether it is consumed.
    bool onCharacter(const QString &text, Clock::time_point now);
    void forget();

    QPointer<QWidget> m_page;
    OnScan m_onScan;
    int m_minLength;
    std::chrono::milliseconds m_maxGap;
    bool m_enabled = true;
    bool m_listening = false;
    QString m_buffer;
    std::optional<Clock::time_point> m_lastKey;
    QTimer *m_idle;
};
