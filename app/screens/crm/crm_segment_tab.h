#pragma once

#include <QWidget>

class CardListView;
class ErpPagedListBody;
class ListPageScaffold;

namespace crm_center {
class SegmentController;
}

// The CRM centre's segments: the figures, "新建分群" and a grid of cards (at most 260 wide, 120 high), or the
// skeleton, the failure with "重试" and the empty state while there is no segment to show.
class CrmSegmentTab : public QWidget
{
    Q_OBJECT
public:
    enum class Face { skeleton, error, grid, empty };
    static constexpr int kCardMaxWidth = 260;
    static constexpr int kCardHeight = 120;
    static constexpr int kGap = 12;

    explicit CrmSegmentTab(crm_center::SegmentController &segments, QWidget *parent = nullptr);

    Face face() const;
    CardListView *grid() const { return m_grid; }
    // The grid's columns at a width: as many as cards of at most kCardMaxWidth fill.
    static int columnsFor(int width);
    // Asks for a name and creates the segment; "分群「…」已创建" once it is in the list.
    void create();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void buildGrid();
    void rebuild();

    crm_center::SegmentController &m_segments;
    ListPageScaffold *m_parts = nullptr;
    CardListView *m_grid = nullptr;
    ErpPagedListBody *m_body = nullptr;
    int m_columns = 1;
};
