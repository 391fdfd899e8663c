/*
 * Builds the supplier form from the given supplier, or from a default one, and turns its inputs
 * into the JSON that gets saved. Whether m_supplier holds a value separates edit from create: the
 * constructor picks the texts by it, and onSubmit() picks the id. onSubmit() then hands id, name
 * and body() to saveRecord() with the list's controller, and the outcome of that task becomes the
 * form's own.
 */
#include "supplier_form_dialog.h"

#include "app/screens/list/master_cells.h"
#include "app/state/master/master_list_controllers.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

// The base is initialised before m_supplier, so its texts still test the argument before it is
// moved from; the constructor's body has to read m_supplier instead. The controller is held by
// reference and must outlive the dialog.
SupplierFormDialog::SupplierFormDialog(std::optional<Supplier> supplier, SupplierListController &controller,
                                       QWidget *parent)
    : MasterFormDialog(supplier ? QStringLiteral("编辑供应商") : QStringLiteral("新增供应商"),
                       QStringLiteral("local_shipping"), {},
                       supplier ? QStringLiteral("保存修改") : QStringLiteral("创建供应商"), 560, parent)
    , m_supplier(std::move(supplier))
    , m_controller(controller)
{
    setObjectName(QStringLiteral("supplierFormDialog"));
    const Supplier s = m_supplier.value_or(Supplier{});
    using master_cells::input;
    const QString optional = QStringLiteral("选填");
    m_name = input(s.name, QStringLiteral("例如：乌鲁木齐某某商贸"), 120, QStringLiteral("supplierName"));
    m_nameUg = input(s.nameUg, optional, 120, QStringLiteral("supplierNameUg"));
    m_contact = input(s.contactPerson, optional, 60, QStringLiteral("supplierContact"));
    m_phone = input(s.phone, optional, 30, QStringLiteral("supplierPhone"));
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_legal = input(s.legalPerson, optional, 60, QStringLiteral("supplierLegal"));
    m_mainProducts =
        input(s.mainProducts, QStringLiteral("例如：饮料 / 粮油"), 120, QStringLiteral("supplierMainProducts"));
    m_address = master_cells::textArea(s.address, optional, 200, QStringLiteral("supplierAddress"));
    m_enabled = new MasterSwitchRow(QStringLiteral("启用该供应商"),
                                    QStringLiteral("停用后不影响历史采购单，但新建采购单时不再可选"), s.status);

    addField(new MasterField(QStringLiteral("供应商名称"), m_name, {}, true));
    addField(new MasterField(QStringLiteral("维吾尔语名"), m_nameUg));
    addField(masterFieldPair(new MasterField(QStringLiteral("联系人"), m_contact),
                             new MasterField(QStringLiteral("联系电话"), m_phone)));
    addField(masterFieldPair(
        new MasterField(QStringLiteral("法人"), m_legal),
        new MasterField(QStringLiteral("主营商品"), m_mainProducts, QStringLiteral("便于采购时快速找到对应供应商"))));
    addField(new MasterField(QStringLiteral("地址"), m_address));
    addField(m_enabled);
}

// Carries no id, since saveRecord() gets that as a separate argument. A name of spaces only comes
// out as an empty text here.
QJsonObject SupplierFormDialog::body() const
{
    QJsonObject b;
    b.insert(QStringLiteral("name"), m_name->text().trimmed());
    b.insert(QStringLiteral("name_ug"), m_nameUg->text().trimmed());
    b.insert(QStringLiteral("contact_person"), m_contact->text().trimmed());
    b.insert(QStringLiteral("phone"), m_phone->text().trimmed());
    b.insert(QStringLiteral("address"), m_address->toPlainText().trimmed());
    b.insert(QStringLiteral("main_products"), m_mainProducts->text().trimmed());
    b.insert(QStringLiteral("legal_person"), m_legal->text().trimmed());
    b.insert(QStringLiteral("status"), m_enabled->isOn());
    return b;
}

QCoro::Task<FormOutcome> SupplierFormDialog::onSubmit()
{
    // There is no co_await: saveRecord()'s own task is returned, and the inputs are read at the
    // moment onSubmit() is called. nullopt stands for a supplier that has no id yet.
    return saveRecord(m_controller, m_supplier ? std::optional<qint64>(m_supplier->id) : std::nullopt, m_name->text(),
                      QStringLiteral("请输入供应商名称"), body());
}
