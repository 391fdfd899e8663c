#pragma once

#include "app/screens/quarn_shell.h"

#include <QPainter>
#include <QWidget>

namespace erp_detail {

// Darkens the content behind the open drawer; a click on it closes the drawer.
class Scrim : public QWidget
{
public:
    explicit Scrim(QuarnShell *shell, QWidget *parent)
        : QWidget(parent)
        , m_shell(shell)
    {
        setObjectName(QStringLiteral("drawer_scrim"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, 82));
    }
    void mousePressEvent(QMouseEvent *) override { m_shell->closeDrawer(); }

private:
    QuarnShell *m_shell;
};

// The live pages, one shown at the full size of the area. No layout manager on purpose: a QStackedLayout

} // namespace erp_detail
