/*
 * Shows the shell's navigation groups as a list of buttons and keeps the Tab order inside it. The
 * constructor makes the fixed frame of header, scroll area and footer once; each sync() then
 * empties the list and fills it with new DrawerRow buttons. A click on a row changes nothing here:
 * it calls the shell, and the new state comes back through a later sync(). focusFirst() and
 * focusNextPrevChild() look the rows up afresh on each call, because pointers to them would not
 * outlast a rebuild.
 */
#pragma once

#include "app/screens/quarn_shell.h"
#include "app/screens/shell_buttons.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/layout/erp_layout_util.h"
#include "erp_ui/layout/erp_side_nav.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

namespace erp_detail {

// A row of the drawer: a flat button drawn by its style sheet, with the kit's focus ring over it.
class DrawerRow : public QPushButton
{
public:
    using QPushButton::QPushButton;

protected:
    // The ring is painted after the base class has drawn the button, because the background from
    // the style sheet would otherwise cover it.
    void paintEvent(QPaintEvent *e) override
    {
        QPushButton::paintEvent(e);
        if (erpShowsFocusRing(this)) {
            QPainter p(this);
            erpPaintFocusRing(p, QRectF(rect()), 6);
        }
    }
};

// The narrow layout's drawer: brand header, groups that open and close, and the user footer.
class MobileNav : public QWidget
{
public:
    explicit MobileNav(QuarnShell *shell)
        : m_shell(shell)
    {
        setObjectName(QStringLiteral("mobile_nav"));
        setAutoFillBackground(true);
        auto *v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        m_header = new QWidget;
        auto *hv = new QVBoxLayout(m_header);
        hv->setContentsMargins(16, 16, 16, 12);
        hv->setSpacing(4);
        auto *hrow = new QHBoxLayout;
        auto *mark = new QLabel;
        // 56 device pixels at a ratio of 2 give a mark of 28 logical pixels, which is the size
        // painted below, so it stays sharp on dense screens.
        QPixmap pm(56, 56);
        pm.setDevicePixelRatio(2);
        pm.fill(Qt::transparent);
        {
            // The inner block destroys the painter, and so ends the painting, before the label is
            // given the pixmap.
            QPainter p(&pm);
            ErpBrandHeader::paintMark(p, QPointF(0, 0), 28);
        }
        mark->setPixmap(pm);
        m_title = erpLabel(QString(), ErpText::titleSmall(), ErpTheme::current().text);
        m_title->setObjectName(QStringLiteral("drawer_title"));
        hrow->addWidget(mark);
        hrow->addWidget(m_title, 1);
        m_store = erpLabel(QString(), ErpText::micro(), ErpTheme::semantic().textFaint);
        m_store->setObjectName(QStringLiteral("drawer_store"));
        hv->addLayout(hrow);
        hv->addWidget(m_store);
        v->addWidget(m_header);
        v->addWidget(erpDivider());
        auto *scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setFocusPolicy(Qt::NoFocus); // Tab goes from row to row
        m_list = new QWidget;
        m_listLayout = new QVBoxLayout(m_list);
        m_listLayout->setContentsMargins(0, 4, 0, 4);
        m_listLayout->setSpacing(0);
        scroll->setWidget(m_list);
        v->addWidget(scroll, 1);
        v->addWidget(erpDivider());
        auto *footer = new QWidget;
        auto *fh = new QHBoxLayout(footer);
        fh->setContentsMargins(16, 10, 8, 10);
        m_avatar = new QLabel;
        m_avatar->setObjectName(QStringLiteral("drawer_avatar"));
        m_avatar->setFixedSize(32, 32);
        m_user = erpLabel(QString(), ErpText::label(), ErpTheme::current().text);
        m_user->setObjectName(QStringLiteral("drawer_user"));
        auto *signOut = m_signOut =
            iconButton(QStringLiteral("drawer_signout"), QStringLiteral("logout"), QStringLiteral("退出登录"), footer);
        fh->addWidget(m_avatar);
        fh->addWidget(m_user, 1);
        fh->addWidget(signOut);
        v->addWidget(footer);
        QObject::connect(signOut, &QToolButton::clicked, shell, [shell] { shell->signOut(); });
        // The automatic background fill uses the palette's Window colour, so the surface colour
        // has to be set there for the drawer to cover the page behind it.
        QPalette pal = palette();
        pal.setColor(QPalette::Window, ErpTheme::current().surface);
        setPalette(pal);
    }

    void sync(const QList<ErpNavGroup> &groups, const QString &activeKey, const QSet<QString> &openGroups,
              const QString &title, const std::optional<QString> &storeName, const std::optional<QString> &userName)
    {
        m_title->setText(title);
        m_store->setText(storeName.value_or(QString()));
        m_store->setVisible(storeName.has_value());
        m_user->setText(userName && !userName->isEmpty() ? *userName : QStringLiteral("未登录"));
        setAvatar(m_avatar, userName);

        // The rebuild replaces the rows, so the focus is remembered by object name and not by
        // pointer. The names are made from the group and item keys and thus stay the same from one
        // sync() to the next.
        const QString focused = erpFocusedChildName(m_list);
        erpClearLayout(m_listLayout);
        for (const ErpNavGroup &g : groups) {
            bool holdsActive = false;
            for (const ErpNavItem &i : g.items)
                holdsActive = holdsActive || i.key == activeKey;
            // The group of the active item is open whatever openGroups says, so the current page
            // can be seen in the list. Taking its label out of the set closes it only once another
            // group holds the active item. The set is looked up by label and not by key, so two
            // groups with the same label would open together.
            const bool open = holdsActive || openGroups.contains(g.label);
            auto *head = new DrawerRow;
            head->setObjectName(QStringLiteral("drawer_group_") + g.key);
            head->setFlat(true);
            head->setCursor(Qt::PointingHandCursor);
            head->setProperty("open", open);
            head->setText(g.label);
            head->setIcon(ErpIcons::icon(open ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                         ErpTheme::semantic().textFaint, 18));
            // The reversed direction puts the arrow icon to the right of the text; a button
            // otherwise draws its icon on the left.
            head->setLayoutDirection(Qt::RightToLeft);
            QFont hf = ErpText::caption().font();
            hf.setWeight(holdsActive ? QFont::DemiBold : QFont::Normal);
            head->setFont(hf);
            head->setStyleSheet(QStringLiteral("QPushButton{text-align:right;padding:8px 16px;border:none;color:%1;}")
                                    .arg((holdsActive ? ErpTheme::brand() : ErpTheme::semantic().textMuted).name()));
            // The click comes long after this loop, when the reference g is no longer valid, so
            // the handler keeps its own copy of the label. It must be the label, since that is
            // what openGroups is searched for.
            const QString label = g.label;
            QObject::connect(head, &QPushButton::clicked, m_shell,
                             [shell = m_shell, label] { shell->toggleDrawerGroup(label); });
            m_listLayout->addWidget(head);
            if (open) {
                for (const ErpNavItem &i : g.items) {
                    const bool active = i.key == activeKey;
                    auto *row = new DrawerRow;
                    row->setObjectName(QStringLiteral("drawer_item_") + i.key);
                    row->setProperty("active", active);
                    row->setFlat(true);
                    row->setCursor(Qt::PointingHandCursor);
                    row->setMinimumHeight(48);
                    row->setText(i.label);
                    const QColor c = active ? ErpTheme::brand() : ErpTheme::current().text;
                    row->setIcon(ErpIcons::icon(i.icon, c, 18));
                    QFont rf = ErpText::bodySmall().font();
                    rf.setWeight(active ? QFont::DemiBold : QFont::Normal);
                    row->setFont(rf);
                    row->setStyleSheet(
                        QStringLiteral("QPushButton{text-align:left;padding:0 16px;border:none;color:%1;"
                                       "background:%2;}")
                            .arg(c.name(), active ? erpWithOpacity(ErpTheme::brand(), 0.10).name(QColor::HexArgb)
                                                  : QStringLiteral("transparent")));
                    // Copied for the same reason as the group's label: the handler outlives the
                    // loop's reference.
                    const QString key = i.key;
                    QObject::connect(row, &QPushButton::clicked, m_shell, [shell = m_shell, key] {
                        shell->select(key);
                        shell->closeDrawer();
                    });
                    m_listLayout->addWidget(row);
                }
            }
            m_listLayout->addWidget(erpDivider());
        }
        m_listLayout->addStretch(1);
        erpShowAdded(m_listLayout);
        // Comes last, since the row that had the focus exists again under its old name only after
        // the loop has added it. If its group has closed meanwhile, no row carries that name.
        erpRefocusChild(m_list, focused);
    }

    // The focus on the shown page's item, else on the first group.
    void focusFirst()
    {
        QWidget *target = nullptr;
        // The first row that is not hidden becomes the target, and an active one replaces it
        // later. With heads A and B and an active item under B, the target is first A and then
        // that item. isHidden() is asked and not isVisible(), because a row in a drawer that is
        // not yet on screen counts as invisible without being hidden.
        for (QAbstractButton *b : m_list->findChildren<QAbstractButton *>())
            if (!b->isHidden() && (b->property("active").toBool() || !target))
                target = b;
        if (target)
            target->setFocus(Qt::OtherFocusReason);
        else
            setFocus(Qt::OtherFocusReason);
    }

protected:
    // Tab and Backtab go round the drawer's rows and its sign-out, top to bottom, while it covers the page.
    bool focusNextPrevChild(bool next) override
    {
        QList<QWidget *> stops;
        // The layout's order is the order on screen. Dividers fail the cast and the closing
        // stretch has no widget, so only buttons become stops.
        for (int i = 0; i < m_listLayout->count(); ++i)
            if (auto *b = qobject_cast<QAbstractButton *>(m_listLayout->itemAt(i)->widget()))
                if (!b->isHidden() && b->isEnabled())
                    stops << b;
        // The sign-out is added unconditionally, so the list is never empty and the modulo below
        // never divides by zero.
        stops << m_signOut;
        const qsizetype at = stops.indexOf(QApplication::focusWidget());
        const qsizetype n = stops.size();
        // Adding n - 1 is a step back that never goes negative. With four stops, Backtab on 0
        // gives (0 + 3) % 4 = 3, and Tab on 3 gives (3 + 1) % 4 = 0. If the focus is on none of
        // the stops, Tab enters at the top and Backtab at the sign-out.
        const qsizetype to = at < 0 ? (next ? 0 : n - 1) : (at + (next ? 1 : n - 1)) % n;
        stops.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        // True tells Qt that the key has been dealt with; false would let the focus move on to
        // widgets outside the drawer.
        return true;
    }

private:
    QuarnShell *m_shell;
    QToolButton *m_signOut = nullptr;
    QWidget *m_header = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_store = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QLabel *m_avatar = nullptr;
    QLabel *m_user = nullptr;
};

} // namespace erp_detail
