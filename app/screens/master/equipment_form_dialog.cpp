/*
 * Builds the device form, keeps its two dates beside the widgets and turns the whole into a
 * request. Typed text lives in the widgets, but the dates live in m_purchaseDate and m_warrantyEnd
 * and their boxes only display them, so a change of date goes through the setters, which call
 * showDates(). Saving runs from save() through form(), the name and price checks and the request
 * body to send(), which is handed to runSave() as a step. Picking a date is a coroutine too, and
 * looks again whether the form still exists once the picker has answered.
 */
#include "equipment_form_dialog.h"

#include "app/state/list/action_outcome.h"
#include "app/state/master/equipment_list_controller.h"
#include "erp_ui/components/erp_date_picker.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QLineEdit *line(const QString &text, const QString &hint, const QString &name)
{
    auto *edit = new QLineEdit(text);
    edit->setObjectName(name);
    edit->setPlaceholderText(hint);
    edit->setFont(ErpText::bodySmall().font());
    edit->setMinimumHeight(ErpMetrics::fieldHeight);
    return edit;
}
} // namespace

EquipmentFormDialog::EquipmentFormDialog(EquipmentListController &list, std::optional<QJsonObject> record,
                                         QWidget *parent)
    : ErpDialogFrame(460, 760, 20, parent)
    , m_list(list)
    , m_record(std::move(record))
{
    setObjectName(QStringLiteral("equipmentFormDialog"));
    // Taken from m_record, as the parameter was moved into it. Without a record the same code
    // fills the form from whatever Form::of() gives for none.
    const equipment::Form start = equipment::Form::of(m_record);
    m_purchaseDate = start.purchaseDate;
    m_warrantyEnd = start.warrantyEnd;
    addHeader(nullptr, m_record ? QStringLiteral("编辑设备") : QStringLiteral("添加设备"));
    QVBoxLayout *body = addBody(QMargins(20, 12, 20, 16), true);

    m_name = line(start.name, QStringLiteral("例：前台收银机 1 号"), QStringLiteral("equipmentName"));
    m_category = line(start.category, QStringLiteral("收银机 / 打印机"), QStringLiteral("equipmentCategory"));
    m_status = new QComboBox;
    m_status->setObjectName(QStringLiteral("equipmentStatus"));
    m_status->setMinimumHeight(ErpMetrics::fieldHeight);
    m_status->setFont(ErpText::bodySmall().font());
    m_status->addItem(QStringLiteral("使用中"), QStringLiteral("active"));
    m_status->addItem(QStringLiteral("维修中"), QStringLiteral("maintenance"));
    m_status->addItem(QStringLiteral("已报废"), QStringLiteral("retired"));
    // A status that is none of the three codes gives -1 from findData() and is shown as the first
    // item; form() would then send that item's code.
    m_status->setCurrentIndex(qMax(0, m_status->findData(start.status)));
    m_brand = line(start.brand, {}, QStringLiteral("equipmentBrand"));
    m_model = line(start.model, {}, QStringLiteral("equipmentModel"));
    m_serial = line(start.serial, {}, QStringLiteral("equipmentSerial"));
    m_location = line(start.location, {}, QStringLiteral("equipmentLocation"));
    m_price = line(start.price, {}, QStringLiteral("equipmentPrice"));
    // The hint only steers on-screen keyboards; the filter below does the restricting. It judges
    // single characters, so "1.2.3" gets through and the text as a whole is left to priceError()
    // in save().
    m_price->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // An amount without sign: digits and the decimal point, typed or pasted.
    erpFilterInput(m_price, [](QChar c) { return (c.isDigit() && c.unicode() < 128) || c == QLatin1Char('.'); });
    m_notes = new QPlainTextEdit(start.notes);
    m_notes->setObjectName(QStringLiteral("equipmentNotes"));
    m_notes->setFont(ErpText::bodySmall().font());
    // Tab leaves the notes for the next field instead of typing a tab character.
    m_notes->setTabChangesFocus(true);
    // Room for three lines of text plus 16 for frame and margins: with a line spacing of 18 the
    // height is 3 × 18 + 16 = 70.
    m_notes->setFixedHeight(3 * QFontMetrics(m_notes->font()).lineSpacing() + 16);

    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(10);
    m_nameField = new ErpField(QStringLiteral("设备名称"), m_name, {.required = true});
    grid->addWidget(m_nameField, 0, 0, 1, 2);
    grid->addWidget(new ErpField(QStringLiteral("类别"), m_category), 1, 0);
    grid->addWidget(new ErpField(QStringLiteral("状态"), m_status), 1, 1);
    grid->addWidget(new ErpField(QStringLiteral("品牌"), m_brand), 2, 0);
    grid->addWidget(new ErpField(QStringLiteral("型号"), m_model), 2, 1);
    grid->addWidget(new ErpField(QStringLiteral("序列号"), m_serial), 3, 0);
    grid->addWidget(new ErpField(QStringLiteral("存放位置"), m_location), 3, 1);
    m_priceField = new ErpField(QStringLiteral("购置金额"), m_price);
    // Price and purchase date share a row; aligning both to the top keeps them level when one is
    // taller than the other.
    grid->addWidget(m_priceField, 4, 0, Qt::AlignTop);
    m_purchaseBox = dateField(QStringLiteral("equipmentPurchaseDate"), &m_purchaseClear, true);
    m_warrantyBox = dateField(QStringLiteral("equipmentWarrantyEnd"), &m_warrantyClear, false);
    grid->addWidget(new ErpField(QStringLiteral("购置日期"), m_purchaseBox), 4, 1, Qt::AlignTop);
    grid->addWidget(new ErpField(QStringLiteral("保修截止"), m_warrantyBox), 5, 0, 1, 2);
    grid->addWidget(new ErpField(QStringLiteral("备注（选填）"), m_notes), 6, 0, 1, 2);
    body->addLayout(grid);
    body->addStretch(1);
    // Must come after both dateField() calls, since it writes to both boxes and both clear
    // actions.
    showDates();

    const ErpDialogButtons foot = addFoot(QStringLiteral("保存"), 16);
    foot.submit->setObjectName(QStringLiteral("equipmentSave"));
    connect(foot.submit, &QPushButton::clicked, this, [this] { save(); });
}

// Makes a box that cannot be typed in, with a picker icon and a clear icon. The clear action is
// handed back through the pointer so that showDates() can hide it, and purchase is captured to
// tell the handlers which of the two dates they serve.
QLineEdit *EquipmentFormDialog::dateField(const QString &name, QAction **clear, bool purchase)
{
    const ErpSemanticColors &sem = ErpTheme::semantic();
    auto *box = new QLineEdit;
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setFont(ErpText::bodySmall().font());
    box->setMinimumHeight(ErpMetrics::fieldHeight);
    box->setCursor(Qt::PointingHandCursor);
    // The filter is active before the caller has stored the box in its member; until then
    // eventFilter() matches nothing and passes events on.
    box->installEventFilter(this);
    QAction *pick = box->addAction(ErpIcons::icon(QStringLiteral("calendar_today"), sem.textMuted, 16),
                                   QLineEdit::TrailingPosition);
    pick->setToolTip(QStringLiteral("选择日期"));
    connect(pick, &QAction::triggered, this, [this, purchase] { pickDate(purchase); });
    QAction *c = box->addAction(ErpIcons::icon(ErpIconName::close, sem.textMuted), QLineEdit::TrailingPosition);
    c->setObjectName(name + QStringLiteral("Clear"));
    c->setToolTip(QStringLiteral("清除日期"));
    connect(c, &QAction::triggered, this, [this, purchase] {
        if (purchase)
            setPurchaseDate(std::nullopt);
        else
            setWarrantyEnd(std::nullopt);
    });
    *clear = c;
    return box;
}

bool EquipmentFormDialog::eventFilter(QObject *watched, QEvent *event)
{
    // A click anywhere on a date box opens its picker.
    if ((watched == m_purchaseBox || watched == m_warrantyBox) && event->type() == QEvent::MouseButtonRelease) {
        // The icons are child buttons of the line edit and take their own clicks, so clearing a
        // date does not open the picker as well.
        pickDate(watched == m_purchaseBox);
        return true;
    }
    return ErpDialogFrame::eventFilter(watched, event);
}

void EquipmentFormDialog::showDates()
{
    // A missing date is shown as words, never as empty text. This is why form() takes the dates
    // from the members and not from the boxes.
    auto text = [](const std::optional<QDate> &d) { return d ? equipment::fmt(*d) : QStringLiteral("未填写"); };
    m_purchaseBox->setText(text(m_purchaseDate));
    m_warrantyBox->setText(text(m_warrantyEnd));
    m_purchaseClear->setVisible(m_purchaseDate.has_value());
    m_warrantyClear->setVisible(m_warrantyEnd.has_value());
}

void EquipmentFormDialog::setPurchaseDate(std::optional<QDate> date)
{
    m_purchaseDate = date;
    showDates();
}

void EquipmentFormDialog::setWarrantyEnd(std::optional<QDate> date)
{
    m_warrantyEnd = date;
    showDates();
}

QCoro::Task<void> EquipmentFormDialog::pickDate(bool purchase)
{
    // The form can be destroyed while the picker is open, so this pointer is tested after the
    // await before a member is touched.
    QPointer<EquipmentFormDialog> self(this);
    // No picker opens while a save is running, so the dates cannot change through it during that
    // time.
    if (isBusy())
        co_return;
    const QDateTime now = QDateTime::currentDateTime();
    // The picker starts at the date already set, or at today when there is none.
    const std::optional<QDate> current = purchase ? m_purchaseDate : m_warrantyEnd;
    auto *picker = new ErpDatePickerDialog(this, current.value_or(now.date()), equipment::firstPickableDate(),
                                           equipment::lastPickableDate(now));
    picker->setObjectName(QStringLiteral("equipmentDatePicker"));
    // The picker has the form as parent and can be deleted along with it, so it needs a guard of
    // its own.
    QPointer<ErpDatePickerDialog> guard(picker);
    const int answer = co_await erpAwaitDialog(picker);
    if (!self || !guard)
        co_return;
    // Cancelling gives no date and leaves the old one in place; emptying a date is the clear
    // action's work alone.
    const std::optional<QDate> chosen = answer == QDialog::Accepted ? guard->selectedDate() : std::nullopt;
    // Deleted only after selectedDate() has been read, and deferred to the event loop because the
    // picker may still be finishing its own signal.
    guard->deleteLater();
    if (!chosen)
        co_return;
    if (purchase)
        setPurchaseDate(chosen);
    else
        setWarrantyEnd(chosen);
}

// Copies the widgets as they stand, without trimming or checking; the checks are made on the
// result.
equipment::Form EquipmentFormDialog::form() const
{
    equipment::Form f;
    f.name = m_name->text();
    f.category = m_category->text();
    f.brand = m_brand->text();
    f.model = m_model->text();
    f.serial = m_serial->text();
    f.location = m_location->text();
    f.price = m_price->text();
    f.notes = m_notes->toPlainText();
    // The code stored with the item, such as "active", not the Chinese label shown.
    f.status = m_status->currentData().toString();
    f.purchaseDate = m_purchaseDate;
    f.warrantyEnd = m_warrantyEnd;
    return f;
}

QCoro::Task<void> EquipmentFormDialog::save()
{
    // A second press during a save, or one after the form has closed, ends here and sends nothing.
    if (isBusy() || isClosed())
        co_return;
    const equipment::Form f = form();
    const QString nameError = f.nameError();
    const QString priceError = f.priceError();
    // Both errors are set on every attempt, before either can stop the save: two wrong fields are
    // marked together, and a corrected one loses its old message.
    m_nameField->setError(nameError.isEmpty() ? std::nullopt : std::optional<QString>(nameError));
    m_priceField->setError(priceError.isEmpty() ? std::nullopt : std::optional<QString>(priceError));
    if (!nameError.isEmpty() || !priceError.isEmpty())
        co_return;
    // The flag tells body() whether this is an edit, where an emptied field has to be sent so that
    // the stored value is cleared.
    const QJsonObject body = f.body(m_record.has_value());
    // The step is named before the await: GCC 12 frees the captures of a lambda made inside a co_await
    // expression twice in optimised builds.
    const SaveStep step = [this, body] { return send(body); };
    co_await runSave(step);
}

// The body is taken by value, so the coroutine keeps its own copy across the await; a reference
// could outlive what it refers to.
QCoro::Task<FormOutcome> EquipmentFormDialog::send(QJsonObject body)
{
    // No id means a new device; an edit takes the id from the record it was opened with.
    const std::optional<QString> id =
        m_record ? std::optional<QString>(equipment::text(*m_record, "id")) : std::optional<QString>();
    const ApiResult result = co_await m_list.save(id, body);
    // The record may have been written: a second press would write it twice.
    if (!result.ok() && result.error->outcomeUnknown())
        co_return FormOutcome::unknown(
            outcomeUnknownMessage(*result.error, QStringLiteral("关闭后刷新设备列表即可查看")));
    // Success and plain refusals both go through here; only a result whose effect is unknown was
    // singled out above.
    co_return FormOutcome::of(result);
}
