/*
 * Lays out a 56-pixel bar with a menu button, two stacked title lines and a home button, and
 * paints its surface with a thin line along the bottom. The constructor leaves both title lines
 * empty; sync() fills them and decides whether the second line and the home button show. Clicks go
 * straight to the shell, so the bar keeps no navigation state of its own.
 */
#pragma once

#include "app/screens/quarn_shell.h"
#include "app/screens/shell_buttons.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace erp_detail {

// The narrow layout's bar: menu, title lines, and a home button away from the dashboard.
class MobileAppBar : public QWidget
{
public:
    explicit MobileAppBar(QuarnShell *shell)
    {
        setObjectName(QStringLiteral("mobile_app_bar"));
        setFixedHeight(56);
        auto *h = new QHBoxLayout(this);
        h->setContentsMargins(8, 0, 8, 0);
        h->setSpacing(8);
        m_menu = iconButton(QStringLiteral("appbar_menu"), QStringLiteral("menu"), QStringLiteral("菜单"), this);
        auto *titles = new QVBoxLayout;
        titles->setSpacing(0);
        m_title = erpLabel(QString(), ErpText::titleSmall(), ErpTheme::current().text);
        m_title->setObjectName(QStringLiteral("appbar_title"));
        m_second = erpLabel(QString(), ErpText::micro(), ErpTheme::semantic().textFaint);
        m_second->setObjectName(QStringLiteral("appbar_second"));
        titles->addStretch(1);
        titles->addWidget(m_title);
        titles->addWidget(m_second);
        titles->addStretch(1);
        m_home = iconButton(QStringLiteral("appbar_home"), QStringLiteral("home"), QStringLiteral("返回首页"), this);
        h->addWidget(m_menu);
        h->addLayout(titles, 1);
        h->addWidget(m_home);
        QObject::connect(m_menu, &QToolButton::clicked, shell, [shell] { shell->openDrawer(); });
        QObject::connect(m_home, &QToolButton::clicked, shell,
                         [shell] { shell->select(QStringLiteral("dashboard.home")); });
    }

    void sync(const QString &title, const std::optional<QString> &subtitle, bool compact, bool showHome)
    {
        // A subtitle takes the upper line and the title always goes to the lower one. Without a
        // subtitle the title fills the upper line too, and the compact form then shows it once.
        const QString first = subtitle.value_or(title);
        // The text is cut for the width the bar has during this call: 360 pixels leave 240 for the
        // line, and below 160 the floor of 40 applies. A new width takes effect with the next
        // sync(). The tooltip keeps the uncut text.
        m_title->setText(m_title->fontMetrics().elidedText(first, Qt::ElideRight, qMax(40, width() - 120)));
        m_title->setToolTip(first);
        m_second->setText(title);
        m_second->setVisible(!compact);
        m_home->setVisible(showHome);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), ErpTheme::current().surface);
        p.fillRect(QRect(0, height() - 1, width(), 1), ErpTheme::semantic().borderColor);
    }

private:
    QToolButton *m_menu = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_second = nullptr;
    QToolButton *m_home = nullptr;
};

} // namespace erp_detail
