#pragma once

#include "erp_ui/tokens/erp_theme.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;
class ErpElidedLabel;
class ErpFlowLayout;
class ErpBreadcrumbs;

// The frame of every business page: a header band (breadcrumbs, title, subtitle, actions, optional
// toolbar) above the body. The layout follows the width W of the window (not of the page):
//   W < 600  compact: side inset 16, breadcrumbs show only their last entry, actions in a horizontally
//            scrolling row under the title;
//   W ≥ 600  side inset 24, all breadcrumbs joined by chevrons, actions at the right of the title in a
//            wrap at most clamp(W − 380, 200, 640) wide;
//   W < 900  the toolbar scrolls horizontally and is laid out no narrower than 600;
//   W ≥ 900  the toolbar takes the available width and the body is capped at 1600, centred.
//
//   auto *page = new ErpPage(QStringLiteral("销售单"), QStringLiteral("销售管理"));
//   page->setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("销售管理"), QStringLiteral("销售单")});
//   page->setActions({newButton, exportButton});
//   page->setToolbar(filterBar);
//   page->setBody(content);
class ErpPage : public QWidget
{
    Q_OBJECT
public:
    explicit ErpPage(const QString &title = {}, const QString &subtitle = {}, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    void setSubtitle(const QString &subtitle);
    QString subtitle() const;
    void setBreadcrumbs(const QStringList &crumbs);
    QStringList breadcrumbs() const { return m_crumbs; }
    // A small widget on the title's line right after the title (a count that belongs to the title, not an
    // action); the page takes ownership and deletes the previous one. The title elides before it is pushed out.
    void setTitleTrailing(QWidget *widget);
    QWidget *titleTrailing() const { return m_titleTrailing; }
    // The page takes ownership of the widgets; the previous actions are deleted.
    void setActions(const QList<QWidget *> &actions);
    void addAction(QWidget *action);
    QList<QWidget *> actions() const { return m_actions; }
    void setToolbar(QWidget *toolbar);
    QWidget *toolbar() const { return m_toolbar; }
    // Replaces the body (the previous one is deleted). It fills the rest of the height.
    void setBody(QWidget *body);
    QWidget *body() const { return m_body; }
    // A window too short for the body's least height scrolls the body instead of squeezing it (list pages:
    // summary cards keep their size, the list keeps a few rows). Off by default.
    void setBodyScrollsWhenShort(bool on);
    bool bodyScrollsWhenShort() const { return m_bodyScroll != nullptr; }

    // The layout in effect, from the window's width (for tests and for pages that adapt themselves).
    int windowWidth() const;
    bool isCompact() const { return m_compact; }
    int sideInset() const { return m_compact ? 16 : 24; }
    int actionsMaxWidth() const; // the wrap's cap when not compact
    bool toolbarScrolls() const; // W < 900
    int bodyMaxWidth() const;    // 1600 when W ≥ 900, else no cap (QWIDGETSIZE_MAX)
    QStringList shownBreadcrumbs() const;

    static constexpr int compactBelow = ErpMetrics::compactBelow;
    static constexpr int wideFrom = ErpMetrics::wideFrom;
    static constexpr int bodyCap = 1600;

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void watchWindow();
    void relayout();
    void placeActions();
    void sizeActionsRow();
    void placeToolbar();

    QStringList m_crumbs;
    QList<QWidget *> m_actions;
    QPointer<QWidget> m_toolbar;
    QPointer<QWidget> m_body;
    QPointer<QWidget> m_window;
    bool m_compact = false;
    bool m_scrollToolbar = false;
    bool m_laidOut = false;

    QWidget *m_header;
    QVBoxLayout *m_headerCol;
    ErpBreadcrumbs *m_crumbsView;
    ErpElidedLabel *m_title;
    QHBoxLayout *m_titleLine;
    QPointer<QWidget> m_titleTrailing;
    ErpElidedLabel *m_subtitle;
    QWidget *m_actionsWrap;
    ErpFlowLayout *m_actionsFlow;
    QScrollArea *m_actionsScroll;
    QWidget *m_actionsRowHost;
    QHBoxLayout *m_actionsRow;
    QWidget *m_toolbarSlot;
    QVBoxLayout *m_toolbarSlotLayout;
    QScrollArea *m_toolbarScroll;
    QWidget *m_toolbarScrollHost;
    QWidget *m_bodyHost;
    QHBoxLayout *m_bodyRow;
    QScrollArea *m_bodyScroll = nullptr;
};
