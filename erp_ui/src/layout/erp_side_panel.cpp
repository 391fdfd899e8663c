/*
 * Moves one panel between two box layouts as its watched host crosses a width limit, with place()
 * run on each host resize.
 */
#include "erp_side_panel.h"

#include <QBoxLayout>
#include <QEvent>
#include <QWidget>

ErpSidePanel::ErpSidePanel(QWidget *host, int from, QWidget *panel, int width, QBoxLayout *beside, QBoxLayout *below,
                           int belowIndex)
    : QObject(host)
    , m_host(host)
    , m_panel(panel)
    , m_besideLayout(beside)
    , m_belowLayout(below)
    , m_from(from)
    , m_width(width)
    , m_belowIndex(belowIndex)
{
    host->installEventFilter(this);
    m_besideLayout->addWidget(panel, 0, Qt::AlignTop);
    panel->setFixedWidth(width);
}

void ErpSidePanel::place()
{
    if (!m_host || !m_panel)
        return;
    const bool beside = m_host->width() >= m_from;
    // m_placed lets the first call through even if the side equals the initial m_beside; later
    // calls act only when the side changes.
    if (m_placed && beside == m_beside)
        return;
    m_placed = true;
    m_beside = beside;
    if (beside) {
        m_belowLayout->removeWidget(m_panel);
        m_besideLayout->addWidget(m_panel, 0, Qt::AlignTop);
        m_panel->setFixedWidth(m_width);
    } else {
        m_besideLayout->removeWidget(m_panel);
        // Lifts the limits set by setFixedWidth(), so the panel can stretch with the column below.
        m_panel->setMinimumWidth(0);
        m_panel->setMaximumWidth(QWIDGETSIZE_MAX);
        m_belowLayout->insertWidget(m_belowIndex, m_panel);
    }
    m_panel->show();
}

bool ErpSidePanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && event->type() == QEvent::Resize)
        place();
    // Returning false lets the host handle its resize as usual.
    return false;
}
