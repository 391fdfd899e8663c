/*
 * Builds the warehouse form with two switches, one for zones and one for enabled, and turns its
 * inputs into the JSON that gets saved. The optional m_warehouse is the state that steers it: when
 * set, its values fill the inputs and its id goes to saveRecord(); when empty, a default Warehouse
 * fills them and no id is sent. The inputs hold the edits until onSubmit() collects them through
 * body(), so m_warehouse itself stays as it was given.
 */
#include "warehouse_form_dialog.h"

#include "app/screens/list/master_cells.h"
#include "app/state/master/master_list_controllers.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

// Title and button text depend on warehouse still being unmoved. That holds because a base class
// is initialised before the members, whatever order the list is written in.
WarehouseFormDialog::WarehouseFormDialog(std::optional<Warehouse> warehouse, WarehouseListController &controller,
                                         QWidget *parent)
    : MasterFormDialog(warehouse ? QStringLiteral("编辑仓库") : QStringLiteral("新增仓库"), QStringLiteral("warehouse"),
                       {}, warehouse ? QStringLiteral("保存修改") : QStringLiteral("创建仓库"), 560, parent)
    , m_warehouse(std::move(warehouse))
    , m_controller(controller)
{
    setObjectName(QStringLiteral("warehouseFormDialog"));
    // A copy with defaults filled in, so that the lines below need no separate path for a new
    // warehouse; its switches start from the defaults of Warehouse.
    const Warehouse w = m_warehouse.value_or(Warehouse{});
    using master_cells::input;
    const QString optional = QStringLiteral("选填");
    m_name = input(w.name, QStringLiteral("例如：总仓 / 门店后仓"), 120, QStringLiteral("warehouseName"));
    m_nameUg = input(w.nameUg, optional, 120, QStringLiteral("warehouseNameUg"));
    m_manager = input(w.manager, optional, 60, QStringLiteral("warehouseManager"));
    m_phone = input(w.phone, optional, 30, QStringLiteral("warehousePhone"));
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_contact = input(w.contactPerson, optional, 60, QStringLiteral("warehouseContact"));
    m_address = master_cells::textArea(w.address, optional, 200, QStringLiteral("warehouseAddress"));
    // Built without texts, which follow through setTitles(). Its caption comes from the
    // MasterField around it further down, while m_enabled brings its own title and is added bare.
    m_zones = new MasterSwitchRow(QString(), QString(), w.hasZones);
    m_zones->setObjectName(QStringLiteral("warehouseZones"));
    m_zones->setTitles(QStringLiteral("启用库区管理"), QStringLiteral("不划分库区"));
    m_enabled = new MasterSwitchRow(QStringLiteral("启用该仓库"),
                                    QStringLiteral("停用后不再允许新的出入库，历史库存仍然保留可查"), w.status);
    m_enabled->setObjectName(QStringLiteral("warehouseEnabled"));

    addField(new MasterField(QStringLiteral("仓库名称"), m_name, {}, true));
    addField(new MasterField(QStringLiteral("维吾尔语名"), m_nameUg));
    addField(masterFieldPair(new MasterField(QStringLiteral("负责人"), m_manager),
                             new MasterField(QStringLiteral("电话"), m_phone)));
    addField(new MasterField(QStringLiteral("联系人"), m_contact, QStringLiteral("负责人与联系人不一致时填这里")));
    addField(new MasterField(QStringLiteral("仓库地址"), m_address));
    addField(new MasterField(QStringLiteral("库区划分"), m_zones,
                             QStringLiteral("开启后可按货架 / 区域管理存放位置，适合大仓库")));
    addField(m_enabled);
}

QJsonObject WarehouseFormDialog::body() const
{
    // Both switches are sent on each save as JSON booleans, changed or not, next to the trimmed
    // texts.
    QJsonObject b;
    b.insert(QStringLiteral("name"), m_name->text().trimmed());
    b.insert(QStringLiteral("name_ug"), m_nameUg->text().trimmed());
    b.insert(QStringLiteral("manager"), m_manager->text().trimmed());
    b.insert(QStringLiteral("phone"), m_phone->text().trimmed());
    b.insert(QStringLiteral("contact_person"), m_contact->text().trimmed());
    b.insert(QStringLiteral("address"), m_address->toPlainText().trimmed());
    b.insert(QStringLiteral("has_zones"), m_zones->isOn());
    b.insert(QStringLiteral("status"), m_enabled->isOn());
    return b;
}

QCoro::Task<FormOutcome> WarehouseFormDialog::onSubmit()
{
    // The id decides what is saved: that of the warehouse being edited, or nullopt for a new one.
    // The name is passed as typed, with the message that asks for it, while body() holds the
    // trimmed form.
    return saveRecord(m_controller, m_warehouse ? std::optional<qint64>(m_warehouse->id) : std::nullopt, m_name->text(),
                      QStringLiteral("请输入仓库名称"), body());
}
