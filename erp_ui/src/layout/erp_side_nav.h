#pragma once

#include "erp_nav.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QVariantAnimation;
class QScrollArea;
class QVBoxLayout;

// The brand band at the top of the rail: the brand mark, the enterprise name and a second line.
class ErpBrandHeader : public QWidget
{
    Q_OBJECT
public:
    explicit ErpBrandHeader(QWidget *parent = nullptr);
    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    void setCollapsed(bool collapsed);
    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }
    bool isCollapsed() const { return m_collapsed; }
    QSize sizeHint() const override;

    // The letter drawn in the brand mark.
    static QString brandLetter() { return QStringLiteral("Q"); }
    // Paints the 28 × 28 brand mark with its top-left corner at origin (also used by the narrow drawer).
    static void paintMark(QPainter &p, const QPointF &origin, qreal size = 28);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_title;
    QString m_subtitle;
    bool m_collapsed = false;
};

namespace erp_detail {
class NavGroupTile;
class NavItemTile;
} // namespace erp_detail

// The two-level menu of the desktop layout: a rail of group tiles and a second column with the items of the
// open group. It marks the active item and reports choices through selected(); it never switches pages.
class ErpSideNav : public QWidget
{
    Q_OBJECT
public:
    explicit ErpSideNav(QWidget *parent = nullptr);

    // A rebuild: new groups and active key. The open group follows the active key only when that changed.
    void setState(const QList<ErpNavGroup> &groups, const QString &activeKey, bool expanded);
    void setHeader(QWidget *header);
    void setFooter(QWidget *footer);

    QList<ErpNavGroup> groups() const { return m_groups; }
    QString activeKey() const { return m_activeKey; }
    bool isExpanded() const { return m_expanded; }
    std::optional<QString> openGroupKey() const { return m_openGroupKey; }
    bool secondColumnShown() const;

    static std::optional<QString> inferGroup(const QList<ErpNavGroup> &groups, const QString &activeKey);

Q_SIGNALS:
    void selected(const QString &key);

private:
    void rebuildRail();
    void rebuildColumn();
    void tapGroup(const QString &groupKey);
    const ErpNavGroup *activeGroup() const;

    QList<ErpNavGroup> m_groups;
    QString m_activeKey;
    bool m_built = false;
    bool m_expanded = true;
    std::optional<QString> m_openGroupKey;

    QWidget *m_rail = nullptr;
    QVBoxLayout *m_railLayout = nullptr;
    QPointer<QWidget> m_header;
    QPointer<QWidget> m_footer;
    QLabel *m_sectionTitle = nullptr;
    QWidget *m_groupList = nullptr;
    QVBoxLayout *m_groupListLayout = nullptr;
    QWidget *m_column = nullptr;
    QLabel *m_columnTitle = nullptr;
    QWidget *m_itemList = nullptr;
    QVBoxLayout *m_itemListLayout = nullptr;
    QVariantAnimation *m_columnAnimation = nullptr;
    // The tiles shown, in order, so that a new state with the same groups and items updates them in place.
    QList<QPointer<erp_detail::NavGroupTile>> m_groupTiles;
    QList<QPointer<erp_detail::NavItemTile>> m_itemTiles;
};
