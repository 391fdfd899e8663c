#pragma once

#include "app/models/product.h"

#include <QAbstractTableModel>
#include <QList>
#include <QWidget>

class QScrollBar;
class QTableView;

// The rows of the product table. Display texts are what each cell shows; the name's second line and the
// stock colour have roles of their own.
class ProductTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Index, Name, Barcode, Category, Spec, Stock, Cost, Retail, Status, Chevron, ColumnCount };
    enum Role { SecondLineRole = Qt::UserRole + 1, AmountRole, StockColorRole };

    using QAbstractTableModel::QAbstractTableModel;

    void setItems(const QList<Product> &items);
    void appendItems(const QList<Product> &items);
    const Product &at(int row) const { return m_items.at(row); }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_items.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : ColumnCount; }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    static Qt::Alignment alignment(int column);
    static int fixedWidth(int column); // the name column's minimum for Name

private:
    QList<Product> m_items;
};

// The products of the products page: fixed column widths with a flexible name column, a 38-pixel header,
// 36-pixel rows painted lazily, hover highlight, and a click anywhere on a row to open it.
class ProductTable : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMinWidth = 1122;
    static constexpr int kNameMinWidth = 260;
    static constexpr int kRowHeight = 36;
    static constexpr int kHeaderHeight = 38;

    explicit ProductTable(QWidget *parent = nullptr);

    void setItems(const QList<Product> &items);
    void appendItems(const QList<Product> &items);
    ProductTableModel *model() const { return m_model; }
    QTableView *view() const { return m_view; }
    // The vertical scroll position the page watches to load further pages.
    QScrollBar *verticalScrollBar() const;
    int nameColumnWidth() const;
    int hoveredRow() const { return m_hoverRow; }

    // The name column's width for an offered width: 260 plus whatever exceeds 1122.
    static int nameWidthFor(int offered);

Q_SIGNALS:
    void opened(const Product &product);

protected:
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void fitColumns();
    void setHover(int row);

    ProductTableModel *m_model;
    QTableView *m_view;
    int m_hoverRow = -1;
};
