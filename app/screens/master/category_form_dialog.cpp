/*
 * Fills a form from a category, or from a blank one when creating, and turns it back into a JSON
 * body. The constructor loads the widgets and onSubmit() passes the name and body() to
 * saveRecord(). Between the two the widgets hold the edits; m_category stays as it was given and
 * serves for the id.
 */
#include "category_form_dialog.h"

#include "app/screens/list/master_cells.h"
#include "app/state/master/master_list_controllers.h"
#include "erp_ui/components/erp_field.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

CategoryFormDialog::CategoryFormDialog(std::optional<Category> category, CategoryListController &controller,
                                       QWidget *parent)
    : MasterFormDialog(category ? QStringLiteral("编辑分类") : QStringLiteral("新增分类"), QStringLiteral("category"),
                       {}, category ? QStringLiteral("保存修改") : QStringLiteral("创建分类"), 560, parent)
    , m_category(std::move(category))
    , m_controller(controller)
{
    setObjectName(QStringLiteral("categoryFormDialog"));
    // Read from m_category because the parameter has been moved out by now; the titles above could
    // still test it, since the base is initialised before the members.
    const Category start = m_category.value_or(Category{});
    using master_cells::input;
    m_name = input(start.name, QStringLiteral("例如：饮料 / 日用品"), 120, QStringLiteral("categoryName"));
    m_nameUg = input(start.nameUg, QStringLiteral("选填"), 120, QStringLiteral("categoryNameUg"));

    m_parent = new QComboBox;
    m_parent->setObjectName(QStringLiteral("categoryParent"));
    deco(m_parent);
    // Added without data, which body() recognises as no parent and sends as 0.
    m_parent->addItem(QStringLiteral("顶级分类"));
    for (const Category &c : controller.parentsFor(start.id)) {
        const QString label = c.parentId != 0 ? QStringLiteral("  └ ") + c.name : c.name;
        m_parent->addItem(label, c.id);
    }
    if (start.parentId >= 1) {
        // findData() gives -1 for a parent that is not offered; qMax turns that into index 0, the
        // top level.
        const int at = m_parent->findData(start.parentId);
        m_parent->setCurrentIndex(qMax(0, at));
    }

    // Digits only, typed or pasted: an order that is not a whole number cannot be entered.
    m_sort = input(start.sort != 0 ? QString::number(start.sort) : QString(), QStringLiteral("0"), 0,
                   QStringLiteral("categorySort"));
    m_sort->setInputMethodHints(Qt::ImhDigitsOnly);
    erpFilterInput(m_sort, [](QChar c) { return c.isDigit() && c.unicode() < 128; });

    m_enabled = new MasterSwitchRow(QStringLiteral("启用该分类"),
                                    QStringLiteral("停用后不影响已有商品，但新建商品时不再可选"), start.status);

    addField(new MasterField(QStringLiteral("分类名称"), m_name, {}, true));
    addField(new MasterField(QStringLiteral("维吾尔语名"), m_nameUg));
    addField(new MasterField(QStringLiteral("上级分类"), m_parent, QStringLiteral("不选则为顶级分类")));
    addField(new MasterField(QStringLiteral("排序"), m_sort, QStringLiteral("数字越小越靠前，留空按默认顺序")));
    addField(m_enabled);
}

QJsonObject CategoryFormDialog::body() const
{
    bool ok = false;
    // Empty text, or digits too many for 64 bits, leave ok false and the order is sent as 0; "12"
    // is sent as 12.
    const qint64 sort = m_sort->text().trimmed().toLongLong(&ok, 10);
    const QVariant parent = m_parent->currentData();
    QJsonObject b;
    b.insert(QStringLiteral("name"), m_name->text().trimmed());
    b.insert(QStringLiteral("name_ug"), m_nameUg->text().trimmed());
    b.insert(QStringLiteral("parent_id"), parent.isValid() ? parent.toLongLong() : 0);
    b.insert(QStringLiteral("sort"), ok ? sort : 0);
    b.insert(QStringLiteral("status"), m_enabled->isOn());
    return b;
}

QCoro::Task<FormOutcome> CategoryFormDialog::onSubmit()
{
    // An id is passed only when a category was given, which separates an edit from a creation.
    return saveRecord(m_controller, m_category ? std::optional<qint64>(m_category->id) : std::nullopt, m_name->text(),
                      QStringLiteral("请输入分类名称"), body());
}
