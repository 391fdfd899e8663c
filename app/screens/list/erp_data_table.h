#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QList>
#include <QString>
#include <QTableView>

#include <functional>
#include <optional>

class QPainter;

// A button drawn inside a cell (row actions). name becomes part of the action's identity for tests.
// With a label it is a small text button ("明细", "下架") as wide as its label, its icon (when it has one) before the
// label; else a 28 px icon button. Both are 28 px high, and every list draws them alike
// (ErpDataTableView::paintAction).
struct ErpCellAction {
    QString name;    // "edit", "toggle", "delete" …
    QString toolTip; // "编辑"
    QString icon;    // an ErpIcons name, "edit_outlined"
    QColor color;
    std::function<void()> onClick;
    bool enabled = true;
    QString label;
};

// What one cell shows. Built by the column for a record when the row is painted, never stored: a table
// of any length holds its records, not its cells or widgets.
struct ErpCell {
    enum class Kind { Empty, Text, TwoLine, Money, Badge, Actions, Custom };
    Kind kind = Kind::Empty;

    QString text;   // the text, the first line, the badge label or the formatted amount
    QString second; // the second line (Uyghur names, addresses); drawn as its own isolated run
    QColor color;   // none: the theme's text colour
    QColor secondColor;
    qreal size = 13;
    int weight = 400;
    qreal secondSize = 11;
    bool monospace = false;
    bool strikeOut = false; // the text struck through (a price before its discount)

    // Decorations around the text: an indent, a leading icon and a small trailing mark ("空").
    int indent = 0;
    QString icon;
    QColor iconColor;
    int iconSize = 16;
    QString mark;
    QColor markColor;
    QString trailingIcon; // a small icon right after the first line's text (a lock)
    QColor trailingIconColor;
    int trailingIconSize = 13;

    double amount = 0; // Money
    bool colorize = false;
    bool dense = true; // Badge

    QList<ErpCellAction> actions;
    int filledAction = -1; // a labelled action drawn filled in its colour, white label (the row's main step)
    std::function<void(QPainter &, const QRect &)> paint; // Custom
    QString toolTip;
    bool wraps = false;     // a Custom cell of text that wraps and elides in any width (ErpCell::wrapped)
    int secondWeight = 400; // the second line's weight (a Uyghur name under a product's as heavy as the first)

    static ErpCell plain(QString text, QColor color = {}, qreal size = 13, int weight = 400);
    static ErpCell mono(QString text, QColor color = {}, qreal size = 12);
    static ErpCell twoLine(QString first, QString second, QColor firstColor = {}, QColor secondColor = {});
    // An amount as ErpMoney draws it: a small "¥" and ErpMoney::formatNumber (2 decimals). The colour:
    // color when given; else with colorize green above 0, red below, muted at 0; else the text colour.
    static ErpCell money(double amount, qreal size = 13, int weight = 600, bool colorize = false, QColor color = {});
    // A status badge (ErpStatusBadge's look): the label in color on a light tint of it; dense by default.
    static ErpCell badge(QString label, QColor color, bool dense = true);
    static ErpCell buttons(QList<ErpCellAction> actions);
    static ErpCell custom(std::function<void(QPainter &, const QRect &)> paint, QString text = {});
    // At most two lines of text wrapped to the cell's width, the second cut with an ellipsis, centred on the row;
    // the whole text is the tool tip.
    static ErpCell wrapped(QString text, QFont font, QColor color);

    ErpCell &withIcon(QString name, QColor color, int size = 16);
    ErpCell &withIndent(int px);
    ErpCell &withMark(QString mark, QColor color);
    ErpCell &withTrailingIcon(QString name, QColor color, int size = 13);
    ErpCell &withToolTip(QString tip);
};

// What a column holds, as its declaration says: records' data, or the row's actions (buttons, the row's chevron).
// An action column is pinned at the right edge of a table wider than its place and is headed "操作", whatever its
// rows hold.
enum class ErpColumnKind { data, actions };

// One column of ErpDataTable<T>: header label, base width, the cell of a record, alignment of label and
// cell (texts left, numbers and amounts right, badges and short codes centred), whether the column
// takes a share of the spare width, and how large a share (flexWeight against the other flexible columns).
// A flexible column (names, remarks, addresses) is also the first to give up width when the table is narrower
// than the sum of its columns.
template <typename T> struct ErpColumn {
    QString label;
    double width = 100;
    std::function<ErpCell(const T &)> cell;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool flex = false;
    double flexWeight = 1;
    // In place of cell, for a column that also shows where the row stands (a running number from 1).
    std::function<ErpCell(const T &, int row)> cellAtRow;
    ErpColumnKind kind = ErpColumnKind::data;
    // The least width a column of text is narrowed to when the table is narrower than its columns (0: the table's
    // own, about five characters), never more than its content needs: a list's main name keeps a dozen characters
    // while the other texts and the figures give up what they can spare.
    double minimum = 0;

    // The row-action column: headed "操作", never narrowed, pinned at the right edge when the table scrolls sideways.
    static ErpColumn actions(double width, std::function<ErpCell(const T &)> cell,
                             Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter)
    {
        ErpColumn c;
        c.label = QStringLiteral("操作");
        c.width = width;
        c.cell = std::move(cell);
        c.alignment = alignment;
        c.kind = ErpColumnKind::actions;
        return c;
    }
};

// The flat header of every list table (labels in the faint 11 px type over a 1 px divider), for a table view of a
// page's own.
void erpUseTableHeader(QTableView *view);

// The width of a column of times to the second ("2026-12-27 11:12:13") in the table's monospaced face of the
// given size, from the installed font's metrics, so that no time is cut.
double erpTimeColumnWidth(qreal size = 12);

// The widths of the columns for an available width: the spare width beyond the sum of the base widths
// goes to the flexible columns in proportion to their weights (equal shares without weights); without
// spare width every column keeps its base width and the table (sum wide) scrolls sideways.
struct ErpColumnLayout {
    QList<double> widths;
    double tableWidth = 0;
};
ErpColumnLayout erpColumnLayout(const QList<double> &baseWidths, const QList<bool> &flex, double available,
                                const QList<double> &weights = {});

// One column as the fitting layout sees it: its base width, the least it may be given, and the round in which it
// gives up width when the table is narrower than the sum of its base widths.
struct ErpColumnRoom {
    enum class Yield {
        first,  // flexible columns (names, remarks, addresses): elided, the whole text in the tool tip
        second, // the other columns of plain text: elided the same way
        last,   // money, quantities, dates, codes, badges: only down to the width their widest content needs
        never,  // row actions
    };
    double width = 100;
    double minimum = 0;
    Yield yield = Yield::never;
    bool flex = false;
    double weight = 1;
};
// Spare width goes to the flexible columns as above. Without it, the columns of each round in turn give up width,
// the widest first (each is cut down to a common level, never below its minimum), until the table fits; what still
// does not fit scrolls sideways.
ErpColumnLayout erpColumnLayout(const QList<ErpColumnRoom> &columns, double available);

// The typed-free side of a table's model: what the view and its delegate need.
class ErpTableModelBase : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct ColumnSpec {
        QString label;
        double width = 100;
        Qt::Alignment alignment;
        bool flex = false;
        double flexWeight = 1;
        bool actions = false; // the row-action column (ErpColumnKind::actions)
        double minimum = 0;   // ErpColumn::minimum
    };

    using QAbstractTableModel::QAbstractTableModel;

    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // DisplayRole: the cell's text (two lines joined by "\n"); ToolTipRole: its tool tip.
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    const QList<ColumnSpec> &columnSpecs() const { return m_specs; }
    virtual ErpCell cellAt(int row, int column) const = 0;
    virtual std::optional<QColor> rowColorAt(int row) const = 0;
    // The opacity a row's cells are painted at (1: fully); its surface and border stay as they are.
    // Opaque unless a table says otherwise (closed records drawn faded).
    virtual qreal rowOpacityAt(int /*row*/) const { return 1.0; }
    virtual bool rowsTappable() const = 0;
    virtual void tapRow(int row) = 0;

Q_SIGNALS:
    void columnsChanged();

protected:
    void setColumnSpecs(QList<ColumnSpec> specs);

private:
    QList<ColumnSpec> m_specs;
};

template <typename T> class ErpTableModel : public ErpTableModelBase
{
public:
    using ErpTableModelBase::ErpTableModelBase;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }

    void setColumns(QList<ErpColumn<T>> columns)
    {
        beginResetModel();
        m_columns = std::move(columns);
        QList<ColumnSpec> specs;
        for (const ErpColumn<T> &c : m_columns)
            specs.append(
                {c.label, c.width, c.alignment, c.flex, c.flexWeight, c.kind == ErpColumnKind::actions, c.minimum});
        setColumnSpecs(std::move(specs));
        endResetModel();
    }
    void setRows(QList<T> rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    void appendRows(const QList<T> &rows)
    {
        if (rows.isEmpty())
            return;
        beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + rows.size() - 1));
        m_rows.append(rows);
        endInsertRows();
    }
    const QList<T> &rows() const { return m_rows; }

    std::function<std::optional<QColor>(const T &)> rowColor;
    std::function<qreal(const T &)> rowOpacity;
    std::function<void(const T &)> onRowTap;

    ErpCell cellAt(int row, int column) const override
    {
        if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_columns.size())
            return {};
        const ErpColumn<T> &c = m_columns[column];
        if (c.cellAtRow)
            return c.cellAtRow(m_rows[row], row);
        return c.cell ? c.cell(m_rows[row]) : ErpCell{};
    }
    std::optional<QColor> rowColorAt(int row) const override
    {
        if (!rowColor || row < 0 || row >= m_rows.size())
            return std::nullopt;
        return rowColor(m_rows[row]);
    }
    qreal rowOpacityAt(int row) const override
    {
        if (!rowOpacity || row < 0 || row >= m_rows.size())
            return 1.0;
        return rowOpacity(m_rows[row]);
    }
    bool rowsTappable() const override { return bool(onRowTap); }
    void tapRow(int row) override
    {
        if (!onRowTap || row < 0 || row >= m_rows.size())
            return;
        // A copy of both: the action may replace the rows or this model.
        const auto tap = onRowTap;
        const T record = m_rows[row];
        tap(record);
    }

private:
    QList<ErpColumn<T>> m_columns;
    QList<T> m_rows;
};

// The colours a table paints with; from the applied theme unless set.
struct ErpTableColors {
    QColor headerBackground; // the low surface container colour
    QColor headerText;       // textFaint
    QColor border;           // borderColor
    QColor hover;            // panelColor
    QColor text;             // on-surface
    QColor muted;            // textMuted
    QColor faint;            // textFaint
    static ErpTableColors fromTheme();
};

// The view of every list table: a 38 px header over a 1 px divider, rows of exactly 36 px painted from the model,
// columns fitted by erpColumnLayout to the viewport's width (flexible columns, then other plain texts, give up width
// first and elide with the whole text in the tool tip; figures, dates and badges keep what their content needs).
// Header and rows scroll sideways together; the view scrolls its rows itself (the header stays), so that only the
// rows on screen are painted. When the table is still wider than its place, its last column, when declared an
// action column, stays pinned at the right edge and the other columns scroll under it, so that a row's main step is
// never off screen; scrolled to its end, every column is whole.
class ErpDataTableView : public QTableView
{
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 38;
    static constexpr int kRowHeight = 36;
    static constexpr int kCellInset = 8;
    static constexpr int kActionSize = 28;

    explicit ErpDataTableView(QWidget *parent = nullptr);
    ~ErpDataTableView() override;

    ErpTableModelBase *tableModel() const { return m_model; }
    ErpCell cellAt(int row, int column) const;
    // The width the table takes (the sum of its column widths).
    int tableWidth() const;
    // Where the action of a cell is drawn, in viewport coordinates (for clicks and tests).
    QRect actionRect(int row, int column, int action) const;
    // The column pinned at the right edge now, or -1 (the table fits, or its last column is no action column).
    int pinnedColumn() const;
    // The width a column's content needs to be shown whole (its header and the widest cell of the first rows,
    // insets included); -1 for a column with cells the page paints itself. A column of figures, dates, badges or
    // actions is never given less, even when declared narrower.
    int contentWidth(int column) const;
    // The columns shown cut now: partly beyond the viewport's edges or under the pinned column at the present
    // sideways scroll, or narrower than their content without being plain text (which elides, the whole text in
    // its tool tip).
    QList<int> cutColumns() const;
    // The tool tip of a cell: its own, else the whole text when the cell shows it elided.
    QString toolTipAt(int row, int column) const;
    // The rows measured for the columns' content (the first ones: a long list is not read through on every change).
    static constexpr int kMeasuredRows = 200;
    // Of those, the rows measured at once when the rows change; the rest are measured on the next turn of the event
    // loop (before anyone scrolls to them), so that a large answer does not shape 200 rows' texts in one event.
    static constexpr int kMeasuredFirst = 40;
    // The least width a column of plain text is narrowed to (about five characters).
    static constexpr int kElideMinimum = 84;
    // Where a cell is shown, in viewport coordinates: the pinned column at the right edge, the others in place.
    QRect shownCellRect(int row, int column) const;
    // The row under the pointer, or -1.
    int hoveredRow() const { return m_hover.row; }

    // The applied theme's colours, unless set.
    ErpTableColors colors() const;
    void setColors(const ErpTableColors &colors);

    // The content rect of a cell (inset on both sides) and the action rects within it.
    static QList<QRect> actionRects(const QRect &content, int count, Qt::Alignment alignment);
    static QList<QRect> actionRects(const QRect &content, const QList<ErpCellAction> &actions, Qt::Alignment alignment);
    // The width of a labelled action's button.
    static int actionWidth(const ErpCellAction &action);
    // Paints one row action in rect (as actionRects gives it): the compact icon button, the labelled button (its icon
    // before the label), or with filled the labelled button filled in its colour. A card of a page's own draws its
    // row actions through it too, so that a row action looks the same on every list. muted: the colour of an action
    // without one.
    static void paintAction(QPainter &p, const QRect &rect, const ErpCellAction &action, bool hovered,
                            bool filled = false, const QColor &muted = {});
    // The size of a labelled action's icon, and the gap after it.
    static constexpr int kActionIconSize = 16;
    static constexpr int kActionIconGap = 4;

protected:
    void setTableModel(ErpTableModelBase *model);
    void paintEvent(QPaintEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    struct Hit {
        int row = -1;
        int column = -1;
        int action = -1;
    };
    Hit hitAt(const QPoint &pos) const;
    void paintPinned(const QRect &dirty);
    void relayoutColumns();
    // Starts the columns' measure again: the first rows now, the rest of the measured rows on the next turn.
    void measureColumns();
    // Measures rows [m_measuredRows, to) into the columns' needs.
    void measureRows(int to);
    // All the measured rows read (the queries below need the whole measure); true when the needs or yields changed.
    bool completeMeasure();
    void relayoutAfterMeasure();
    void setHover(const Hit &hit);

    ErpTableModelBase *m_model = nullptr;
    ErpTableColors m_colors;
    ErpTableColors m_paintColors; // colors() as of the paint in progress
    bool m_customColors = false;
    Hit m_hover;
    Hit m_pressed;
    int m_lastLayoutWidth = -1;
    // Per column, as measured from the first rows: the width its content needs, and the round it yields in.
    QList<int> m_needs;
    QList<ErpColumnRoom::Yield> m_yields;
    bool m_measured = false;
    // The measure in progress: rows read so far, and per column whether every cell so far is elidable text and
    // whether every one has a known width.
    int m_measuredRows = 0;
    QList<int> m_raw; // the widest content so far, without the cell's insets
    QList<bool> m_allText;
    QList<bool> m_allKnown;
    bool m_restQueued = false;

    friend class ErpCellDelegate;
};

// The table over records T:
//   auto *table = new ErpDataTable<Category>(columns);
//   table->setRows(controller.items());
template <typename T> class ErpDataTable : public ErpDataTableView
{
public:
    explicit ErpDataTable(QList<ErpColumn<T>> columns = {}, QWidget *parent = nullptr)
        : ErpDataTableView(parent)
        , m_typed(new ErpTableModel<T>(this))
    {
        m_typed->setColumns(std::move(columns));
        setTableModel(m_typed);
    }

    void setColumns(QList<ErpColumn<T>> columns) { m_typed->setColumns(std::move(columns)); }
    void setRows(QList<T> rows) { m_typed->setRows(std::move(rows)); }
    void appendRows(const QList<T> &rows) { m_typed->appendRows(rows); }
    const QList<T> &rows() const { return m_typed->rows(); }
    int rowCount() const { return int(m_typed->rows().size()); }
    void setRowColor(std::function<std::optional<QColor>(const T &)> f)
    {
        m_typed->rowColor = std::move(f);
        viewport()->update();
    }
    // Closed records (cancelled, returned) drawn faded, e.g. [](const Order &o) { return o.closed ? 0.55 : 1.0; }.
    void setRowOpacity(std::function<qreal(const T &)> f)
    {
        m_typed->rowOpacity = std::move(f);
        viewport()->update();
    }
    void setOnRowTap(std::function<void(const T &)> f)
    {
        m_typed->onRowTap = std::move(f);
        viewport()->update();
    }

private:
    ErpTableModel<T> *m_typed;
};
