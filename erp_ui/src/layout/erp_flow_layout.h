#pragma once

#include <QLayout>
#include <QList>

// A layout that places its items in a row and wraps them onto further rows when the width runs out
// (filter bars, chips, action buttons). Items keep their size hint; alignment() places each row
// horizontally (left by default, or right / centre) and the items within their row vertically (at its top
// by default, or centred / at its bottom with Qt::AlignVCenter / Qt::AlignBottom).
class ErpFlowLayout : public QLayout
{
public:
    explicit ErpFlowLayout(QWidget *parent = nullptr, int hSpacing = 8, int vSpacing = 8);
    ~ErpFlowLayout() override;

    void setHorizontalSpacing(int s);
    void setVerticalSpacing(int s);
    int horizontalSpacing() const { return m_hSpace; }
    int verticalSpacing() const { return m_vSpace; }

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;
    // One row holding everything.
    QSize sizeHint() const override;
    // The widest item: the layout can get that narrow by wrapping.
    QSize minimumSize() const override;

    // Number of rows at the given width (for tests and for callers that size around it).
    int rowCount(int width) const;

private:
    int doLayout(const QRect &rect, bool apply, int *rows = nullptr) const;

    QList<QLayoutItem *> m_items;
    int m_hSpace;
    int m_vSpace;
};
