#pragma once

#include "app/models/stock_check.h"
#include "app/screens/list/erp_data_table.h"

#include <QList>
#include <QString>

// The sheet of a new stock count as a table model: every line of the sheet, of which the rows show those the
// search lets through (a plain, case-sensitive substring of the name or the barcode), in sheet order. The
// counted quantity and the reason are edited in place; editing a shown row changes its line in the sheet.
class StockCheckSheetModel : public ErpTableModelBase
{
    Q_OBJECT
public:
    enum Column { product, barcode, book, counted, difference, remark };

    explicit StockCheckSheetModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    ErpCell cellAt(int row, int column) const override;
    std::optional<QColor> rowColorAt(int) const override { return std::nullopt; }
    bool rowsTappable() const override { return false; }
    void tapRow(int) override {}

    // The whole sheet, whatever the search shows.
    const QList<StockCheckLine> &lines() const { return m_lines; }
    void setLines(QList<StockCheckLine> lines);
    void prependLine(const StockCheckLine &line);
    bool contains(qint64 productId) const;
    const StockCheckLine &shownLine(int row) const { return m_lines.at(m_shown.at(row)); }

    void setSearch(const QString &text);
    QString search() const { return m_search; }

    // Lines with a counted quantity that reads, over the whole sheet.
    int filledCount() const;

Q_SIGNALS:
    // A counted quantity or a reason changed.
    void edited();

private:
    void refilter();

    QList<StockCheckLine> m_lines;
    QList<int> m_shown;
    QString m_search;
};

// The view of the sheet: the console's table with the two typed columns edited in place (a click or a key on
// the cell opens it; Tab goes on to the next typed cell). The counted quantity takes digits and one "." only,
// typed and pasted alike.
class StockCheckSheetView : public ErpDataTableView
{
    Q_OBJECT
public:
    explicit StockCheckSheetView(QWidget *parent = nullptr);

    StockCheckSheetModel *sheet() const { return m_sheet; }

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    StockCheckSheetModel *m_sheet;
};
