#pragma once

#include "app/models/stock_report.h"
#include "app/screens/list/erp_data_table.h"
#include "app/state/stock/stock_report_controller.h"

#include <QWidget>

class ErpEmptyState;
class ErpErrorCard;
class ListPageScaffold;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class ErpChip;

// The fixed colours of the ABC classes (the same in both themes); unknown is the faint text colour.
QColor abcClassColor(AbcClass cls);
// The share bar's segments: one per class A, B, C whose group exists with a share above 0, in class order, each
// as long as its share times 10, rounded and held to 1 .. 1000 (a sliver still shows).
QList<std::pair<AbcClass, int>> abcShareSegments(const AbcReport &report);

// What a report tab shows, first case that holds: a skeleton while its report was never read (loading, or about
// to), the failure with "重试" while none was read, the tab's content when the report has rows, else the tab's
// empty state. A report being reloaded, or whose reload failed, stays shown.
class StockReportTab : public QWidget
{
    Q_OBJECT
public:
    enum class Face { skeleton, error, content, empty };
    Face face() const { return m_face; }

protected:
    StockReportTab(StockReportController &c, StockReportController::Report report, const QString &area,
                   int skeletonRows, QWidget *parent);
    void setContent(QWidget *content);
    ErpEmptyState *emptyState() const { return m_empty; }
    void showFace(bool hasReport, bool hasRows);

    StockReportController &m_c;
    StockReportController::Report m_report;

private:
    Face m_face = Face::skeleton;
    QStackedWidget *m_stack;
    QWidget *m_skeleton;
    ErpErrorCard *m_error;
    QWidget *m_emptyCard;
    ErpEmptyState *m_empty;
    QWidget *m_content = nullptr;
};

// One class's card on the ABC tab: count, value and share of its group (zeros without one), selected while it
// is the class filter; a click emits tapped().
class AbcGroupCard : public QWidget
{
    Q_OBJECT
public:
    AbcGroupCard(AbcClass cls, QWidget *parent = nullptr);
    void setGroup(std::optional<AbcGroup> group, bool selected);
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;
    // The caption under the figure as painted at the current width: at most two lines, the second cut with "…"
    // only when two do not hold it.
    QStringList captionLines() const;

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    QString caption() const;

    AbcClass m_cls;
    std::optional<AbcGroup> m_group;
    bool m_selected = false;
};

class AbcShareBar : public QWidget
{
public:
    explicit AbcShareBar(QWidget *parent = nullptr);
    void setSegments(QList<std::pair<AbcClass, int>> segments);
    QSize sizeHint() const override { return QSize(200, 14); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QList<std::pair<AbcClass, int>> m_segments;
};

class AbcReportTab : public StockReportTab
{
    Q_OBJECT
public:
    explicit AbcReportTab(StockReportController &c, QWidget *parent = nullptr);
    ErpDataTable<AbcItem> *table() const { return m_table; }

private:
    void rebuild();

    ListPageScaffold *m_parts;
    QList<AbcGroupCard *> m_groups;
    AbcShareBar *m_bar;
    QList<QLabel *> m_legend;
    QLineEdit *m_search;
    QStackedWidget *m_list;
    ErpDataTable<AbcItem> *m_table;
};

class TurnoverReportTab : public StockReportTab
{
    Q_OBJECT
public:
    explicit TurnoverReportTab(StockReportController &c, QWidget *parent = nullptr);
    ErpDataTable<TurnoverRow> *table() const { return m_table; }

private:
    void rebuild();

    ListPageScaffold *m_parts;
    ErpChip *m_onlySlow = nullptr;
    QStackedWidget *m_list;
    ErpDataTable<TurnoverRow> *m_table;
};

class DeadStockReportTab : public StockReportTab
{
    Q_OBJECT
public:
    explicit DeadStockReportTab(StockReportController &c, QWidget *parent = nullptr);
    ErpDataTable<DeadStockRow> *table() const { return m_table; }

private:
    void rebuild();

    ListPageScaffold *m_parts;
    QLineEdit *m_search;
    QStackedWidget *m_list;
    ErpDataTable<DeadStockRow> *m_table;
};
