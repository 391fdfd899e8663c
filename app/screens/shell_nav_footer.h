/*
 * Builds the footer of the desktop navigation and refreshes it from the session. The constructor
 * creates the widgets with empty texts, and sync() must run before they mean anything. It has to
 * run again whenever the rail's width state, the user or the plan changes, as the footer listens
 * to none of them. The two buttons only call the shell; their look follows with the next sync().
 */
#pragma once

#include "app/screens/quarn_shell.h"
#include "app/screens/shell_buttons.h"
#include "erp_core/state/erp_session.h"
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

// The desktop rail's footer: the user block (expanded only), the collapse toggle and the sign-out.
class NavFooter : public QWidget
{
public:
    NavFooter(ErpSession &session, QuarnShell *shell)
        : m_session(session)
    {
        setObjectName(QStringLiteral("nav_footer"));
        auto *v = new QVBoxLayout(this);
        v->setContentsMargins(8, 8, 8, 8);
        v->setSpacing(6);
        m_user = new QWidget;
        auto *u = new QHBoxLayout(m_user);
        u->setContentsMargins(4, 0, 4, 0);
        u->setSpacing(8);
        m_avatar = new QLabel;
        m_avatar->setObjectName(QStringLiteral("nav_footer_avatar"));
        m_avatar->setFixedSize(32, 32);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        m_name = erpLabel(QString(), ErpText::label(), ErpTheme::current().text);
        m_name->setObjectName(QStringLiteral("nav_footer_name"));
        m_plan = erpLabel(QString(), ErpText::micro(), ErpTheme::semantic().textFaint);
        m_plan->setObjectName(QStringLiteral("nav_footer_plan"));
        texts->addWidget(m_name);
        texts->addWidget(m_plan);
        u->addWidget(m_avatar);
        u->addLayout(texts, 1);
        v->addWidget(m_user);
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(4);
        m_toggle = iconButton(QStringLiteral("nav_toggle"), QStringLiteral("keyboard_double_arrow_left"),
                              QStringLiteral("收起菜单"), this);
        m_signOut =
            iconButton(QStringLiteral("nav_signout"), QStringLiteral("logout"), QStringLiteral("退出登录"), this);
        buttons->addWidget(m_toggle);
        buttons->addStretch(1);
        buttons->addWidget(m_signOut);
        v->addLayout(buttons);
        // The state is read from the shell at the moment of the click, so the toggle works even if
        // the icon has not been refreshed yet.
        QObject::connect(m_toggle, &QToolButton::clicked, shell, [shell] { shell->setExpanded(!shell->isExpanded()); });
        QObject::connect(m_signOut, &QToolButton::clicked, shell, [shell] { shell->signOut(); });
    }

    void sync(bool expanded)
    {
        // The avatar, name and plan are children of this block and disappear with it. Collapsed,
        // the footer keeps only the toggle, which is the way back to the full width.
        m_user->setVisible(expanded);
        m_signOut->setVisible(expanded);
        m_toggle->setIcon(ErpIcons::icon(expanded ? QStringLiteral("keyboard_double_arrow_left")
                                                  : QStringLiteral("keyboard_double_arrow_right"),
                                         ErpTheme::semantic().textMuted, 20));
        m_toggle->setToolTip(expanded ? QStringLiteral("收起菜单") : QStringLiteral("展开菜单"));
        const auto &user = m_session.user();
        // A missing user and a user with an empty name give the same label text, but the avatar
        // receives the name as it is: none in the first case, an empty string in the second.
        const std::optional<QString> name = user ? std::optional<QString>(user->name) : std::nullopt;
        m_name->setText(name && !name->isEmpty() ? *name : QStringLiteral("未登录"));
        const auto plan = m_session.plan();
        m_plan->setText(plan.value_or(QString()));
        // An empty plan is treated like a missing one, so the name is not followed by a blank
        // line.
        m_plan->setVisible(plan.has_value() && !plan->isEmpty());
        setAvatar(m_avatar, name);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // Only the top line is painted here; the rest of the footer shows whatever lies behind it.
        p.fillRect(QRect(0, 0, width(), 1), ErpTheme::semantic().borderColor);
    }

private:
    // Held by reference and read in each sync(), so the session must outlive the footer.
    ErpSession &m_session;
    QWidget *m_user = nullptr;
    QLabel *m_avatar = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_plan = nullptr;
    QToolButton *m_toggle = nullptr;
    QToolButton *m_signOut = nullptr;
};

} // namespace erp_detail
