#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class ErpApiClient;
class QWidget;

// The one rule that keeps the shell's live pages true after a write. A page made once and kept would otherwise
// show what was true at its last read until F5. A page that comes on screen after a write was accepted anywhere
// in the console (ErpApiClient::acceptedWrites) since its last read reads again quietly: through its ErpQuietRead
// when it has one, else through its refresh action (the button F5 presses), which keeps its rows and its scroll
// until the answer and says a failure as F5 does. A page on screen when a write lands is left as it is until it
// comes on screen again. When its refresh action is busy (a read that may be older than the write runs), the page
// reads again as soon as the action is free, while it stays on screen.
class PageFreshness : public QObject
{
    Q_OBJECT
public:
    explicit PageFreshness(ErpApiClient &api, QObject *parent = nullptr);

    // A page just made: its first read starts after this.
    void made(QWidget *page);
    // The page that has just come on screen.
    void shown(QWidget *page);
    // A write was accepted since the page's last read.
    bool stale(const QWidget *page) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void readAgain(QWidget *page);
    void waitForRefresh(QWidget *page);
    void stopWaiting();

    ErpApiClient &m_api;
    QPointer<QWidget> m_waiting; // on screen, stale, its refresh action busy
    QList<QPointer<QObject>> m_watched;
    bool m_retryScheduled = false;
};
