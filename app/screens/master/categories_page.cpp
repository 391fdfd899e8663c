/*
 * Describes the category page to the shared master-page scaffold, which the class only
 * parameterises. config() supplies texts, columns and callbacks; itemsOf turns the controller's
 * tree into the flat rows that the columns then draw, and formBuilder and rowActions come back to
 * the page for its controller and standard actions. No state is kept here beyond what the closures
 * capture.
 */
#include "categories_page.h"

#include "app/screens/list/master_cells.h"
#include "app/screens/master/category_form_dialog.h"
#include "erp_ui/tokens/erp_theme.h"

CategoriesPage::CategoriesPage(ErpApiClient &api, ErpSession &, QWidget *parent)
    : MasterPageScaffold(api, config(), parent)
{
    setObjectName(QStringLiteral("categoriesPage"));
}

namespace {
// The parent id alone decides the look: 0 gives a folder in medium weight, anything else an
// indented arrow in regular weight. The mark for no products is put on sub-categories only, as a
// top-level row returns before it.
ErpCell nameCell(const Category &c)
{
    const ErpSemanticColors &sem = ErpTheme::semantic();
    const bool sub = c.parentId != 0;
    ErpCell cell = ErpCell::plain(c.name, ErpTheme::current().text, 13, sub ? 400 : 500);
    if (!sub)
        return cell.withIcon(QStringLiteral("folder"), sem.infoColor, 15);
    // One level of indent whatever the depth.
    cell.withIndent(16).withIcon(QStringLiteral("subdirectory_arrow_right"), sem.textFaint, 14);
    if (c.productCount == 0)
        cell.withMark(QStringLiteral("空"), sem.textFaint);
    return cell;
}
} // namespace

// Static because its result is an argument of the base constructor, when no member of the page
// exists yet. The column closures capture a copy of the semantic colours, so they stay valid after
// this returns.
CategoriesPage::Config CategoriesPage::config()
{
    const ErpSemanticColors &sem = ErpTheme::semantic();
    Config c;
    c.area = QStringLiteral("category");
    c.title = QStringLiteral("商品分类");
    c.subtitle = QStringLiteral("基础资料");
    c.searchHint = QStringLiteral("搜索分类名称");
    c.createLabel = QStringLiteral("新增分类");
    c.emptyTitle = QStringLiteral("还没有商品分类");
    c.emptyMessage = QStringLiteral("分类能让商品更易检索，也便于按品类统计销量");
    c.emptyIcon = QStringLiteral("category");
    c.showSummary = false;
    c.showStatusFilter = true;
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    c.columns = {
        {QStringLiteral("分类名称"), 280, nameCell, left, true},
        {QStringLiteral("维吾尔语名"), 160,
         [sem](const Category &r) { return master_cells::textOrDash(r.nameUg, sem.textMuted); }, left},
        {QStringLiteral("商品数"), 80,
         [sem](const Category &r) { return ErpCell::mono(QString::number(r.productCount), sem.textMuted, 11.5); },
         right},
        {QStringLiteral("排序"), 64,
         [sem](const Category &r) { return ErpCell::mono(QString::number(r.sort), sem.textFaint, 11); }, right},
        {QStringLiteral("状态"), 76, [](const Category &r) { return master_cells::enabledBadge(r.status); },
         Qt::AlignCenter},
    };
    // Keeps the order of tree(), on which the indent relies: a sub-category reads as belonging to
    // the row above it.
    c.itemsOf = [](const CategoryListController &list) {
        QList<Category> rows;
        for (const CategoryNode &n : list.tree())
            rows.append(n.category);
        return rows;
    };
    c.formBuilder = [](MasterPageScaffold &page, std::optional<Category> category) -> MasterFormDialog * {
        return new CategoryFormDialog(std::move(category), page.controller(), &page);
    };
    c.rowActions = [](MasterPageScaffold &page, const Category &r) {
        // The last callback gives the reason a category cannot be deleted: 3 products yield a
        // sentence naming 3, none yields an empty string.
        return page.standardRowActions(r, QStringLiteral("分类已更新"), [](const Category &cat) {
            if (cat.productCount >= 1)
                return QStringLiteral("该分类下还有 ") + QString::number(cat.productCount) +
                       QStringLiteral(" 个商品，请先移出后再删除");
            return QString();
        });
    };
    return c;
}
