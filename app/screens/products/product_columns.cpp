/*
 * Describes how a product becomes a row of ten cells. Each column pairs a title, a width and an
 * alignment with a function that builds the cell from the product. These functions capture nothing
 * and ask the theme for colours at the time a cell is made. The stock column takes its colour from
 * stockColor(), which other code can call for the same result.
 */
#include "product_columns.h"

#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_status_badge.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

namespace product_columns {

// The level is judged on the total stock against the product's own alert quantity. A normal level
// returns an invalid QColor, which means no colour of its own, so a caller that paints with it
// directly must test isValid() first.
QColor stockColor(const Product &product)
{
    switch (productStockLevel(product.totalStock(), product.alertQuantity)) {
    case ProductStockLevel::out: return ErpTheme::bad();
    case ProductStockLevel::low: return ErpTheme::pending();
    case ProductStockLevel::normal: break;
    }
    return {};
}

// The order of the appends has to match the Column enum, whose count is the number of columns; a
// column added or moved here must be added or moved there too.
QList<ErpColumn<Product>> all()
{
    constexpr Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    constexpr Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    constexpr Qt::Alignment centre = Qt::AlignCenter;
    QList<ErpColumn<Product>> cols;
    ErpColumn<Product> position{QStringLiteral("#"), 44, {}, centre};
    // The number depends on the row's place and not on the product, so it uses the function that
    // is given the row index and leaves the ordinary one empty. Rows count from 0: row 0 shows
    // "1".
    position.cellAtRow = [](const Product &, int row) {
        return ErpCell::plain(QString::number(row + 1), ErpTheme::semantic().textFaint, 11, 500);
    };
    cols.append(position);
    cols.append({QStringLiteral("商品名称"), 260,
                 [](const Product &p) {
                     // A missing second name and one made only of spaces both end up as an empty
                     // second line.
                     ErpCell cell = ErpCell::twoLine(p.name, p.nameUg.value_or(QString()).trimmed(), {},
                                                     ErpTheme::semantic().textFaint);
                     cell.secondWeight = 500;
                     return cell;
                 },
                 left, true});
    // The name is what a row is looked for by: it keeps a dozen characters while the others give up theirs.
    cols.last().minimum = 160;
    cols.append({QStringLiteral("条码 / 编码"), 130, [](const Product &p) {
                     ErpCell cell = ErpCell::mono(p.displayBarcode(), ErpTheme::semantic().textMuted, 11.5);
                     // The code is optional, so it is tested before it is read. With barcode
                     // "6901" and code "A12" the tooltip reads "6901 / A12"; without a code there
                     // is none.
                     if (p.productCode && !p.productCode->isEmpty())
                         cell.toolTip = p.displayBarcode() + QStringLiteral(" / ") + *p.productCode;
                     return cell;
                 }});
    cols.append({QStringLiteral("分类"), 110, [](const Product &p) {
                     return ErpCell::plain(erpOrDash(p.categoryName), ErpTheme::semantic().textMuted);
                 }});
    cols.append({QStringLiteral("规格"), 100,
                 [](const Product &p) { return ErpCell::plain(erpOrDash(p.spec), ErpTheme::semantic().textMuted); }});
    cols.append({QStringLiteral("库存"), 92,
                 [](const Product &p) {
                     // Number and colour both rest on totalStock(), but the number is shown
                     // without decimals while the colour is judged on the full value.
                     return ErpCell::plain(ErpMoney::formatNumber(p.totalStock(), 0), stockColor(p), 12.5, 600);
                 },
                 right});
    cols.append(
        {QStringLiteral("成本价"), 108,
         [](const Product &p) { return ErpCell::money(p.costPrice, 12.5, 500, false, ErpTheme::semantic().textMuted); },
         right});
    cols.append({QStringLiteral("零售价"), 118, [](const Product &p) { return ErpCell::money(p.retailPrice, 13, 600); },
                 right});
    cols.append({QStringLiteral("状态"), 84,
                 [](const Product &p) {
                     // Any status other than active gets the voided colour; the label still names
                     // the exact status.
                     const bool active = p.status == ProductStatus::active;
                     return ErpCell::badge(productStatusLabel(p.status),
                                           erpStatusColor(active ? ErpStatusKind::active : ErpStatusKind::voided));
                 },
                 centre});
    // The chevron says that the row opens; the click is the row's, so the cell is no button of its own.
    cols.append(ErpColumn<Product>::actions(
        76,
        [](const Product &) {
            return ErpCell::plain(QString()).withIcon(QStringLiteral("chevron_right"), ErpTheme::semantic().textFaint,
                                                      18);
        },
        centre));
    return cols;
}

} // namespace product_columns
