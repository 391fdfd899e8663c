#pragma once

#include "app/models/category.h"
#include "app/screens/list/master_form_dialog.h"

#include <optional>

class CategoryListController;
class MasterSwitchRow;
class QComboBox;
class QLineEdit;

// Creates a category (none given) or edits one: name, Uyghur name, parent (top level or any loaded category
// but itself), sort order and the enabled switch. Closes with Accepted once the server took it.
//
// Names: "categoryName", "categoryNameUg", "categoryParent", "categorySort", and the frame's "submitButton".
class CategoryFormDialog : public MasterFormDialog
{
    Q_OBJECT
public:
    CategoryFormDialog(std::optional<Category> category, CategoryListController &controller, QWidget *parent = nullptr);

    // The request body of what the form holds.
    QJsonObject body() const;

protected:
    QCoro::Task<FormOutcome> onSubmit() override;

private:
    std::optional<Category> m_category;
    CategoryListController &m_controller;
    QLineEdit *m_name;
    QLineEdit *m_nameUg;
    QComboBox *m_parent;
    QLineEdit *m_sort;
    MasterSwitchRow *m_enabled;
};
