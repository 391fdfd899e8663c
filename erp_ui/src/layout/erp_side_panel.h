#pragma once

#include <QObject>
#include <QPointer>

class QBoxLayout;
class QWidget;

// A summary panel beside an entry page's main column while the host is at least `from` wide; narrower, the panel
// moves under the main content (into `below` at `belowIndex`, -1 for the end) as wide as that column, so that
// neither the panel's figures nor the main inputs are pushed out of the window. The panel keeps `width` beside.
class ErpSidePanel : public QObject
{
    Q_OBJECT
public:
    ErpSidePanel(QWidget *host, int from, QWidget *panel, int width, QBoxLayout *beside, QBoxLayout *below,
                 int belowIndex = -1);

    bool isBeside() const { return m_beside; }
    // Places the panel for the host's width now.
    void place();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_host;
    QPointer<QWidget> m_panel;
    QBoxLayout *m_besideLayout;
    QBoxLayout *m_belowLayout;
    int m_from;
    int m_width;
    int m_belowIndex;
    bool m_beside = true;
    bool m_placed = false;
};
