/*
 * Builds the form for one salary record, keeps its payable total in step with the typing and turns
 * the fields into the JSON that is sent. The store controller reports through its changed signal
 * to syncStores, which fills the store box and blocks saving during a read. Saving runs from
 * submit through body, which checks the fields, to runSave, which is handed send as its step; send
 * passes the record to the list's controller and turns the answer into a form outcome. Both the
 * page's controller and the dialog itself can vanish during a write, so they are watched through
 * QPointer.
 */
#include "salary_form_dialog.h"

#include "app/state/finance/salary_list_controller.h"
#include "app/state/finance/store_option_controller.h"
#include "app/utils/number_checks.h"
#include "erp_core/util/json_readers.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/components/erp_tint_box.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Shared by the total and the warning under it. fromRgba reads the top byte as alpha, so FF means
// fully opaque.
const QColor kRed = QColor::fromRgba(0xFFC62828);

QLineEdit *numberEdit(const QString &name, const QString &text)
{
    auto *edit = new QLineEdit(text);
    edit->setObjectName(name);
    erpDecimalInput(edit);
    return edit;
}

// Equal stretch gives the inputs the same width; top alignment keeps them level when one field
// grows by a refusal shown under it.
QHBoxLayout *rowOf(const QList<QWidget *> &widgets)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    for (QWidget *w : widgets)
        row->addWidget(w, 1, Qt::AlignTop);
    return row;
}
} // namespace

// The order inside matters: widgets first, then the first syncTotal, then the stores' signal, then
// the first read. The 40 added to 420 equals the two side margins of 20 given to addBody.
SalaryFormDialog::SalaryFormDialog(ErpApiClient &api, SalaryListController *controller, QWidget *parent, QDate today)
    : ErpDialogFrame(420 + 40, 760, 24, parent)
    , m_stores(new StoreOptionController(api, this))
    , m_controller(controller)
    , m_today(today)
    , m_periodText(salary::periodOf(today))
{
    setObjectName(QStringLiteral("salaryFormDialog"));
    addHeader(nullptr, QStringLiteral("新增工资条"));
    QVBoxLayout *col = addBody(QMargins(20, 12, 20, 16), true);
    banner()->setObjectName(QStringLiteral("salaryFormError"));
    const ErpSemanticColors &sem = ErpTheme::semantic();
    // Wraps an input in a labelled field and remembers it in m_fields. The label doubles as the
    // key by which body() finds the field again, so a text changed here must be changed there too.
    auto add = [this](const QString &label, QWidget *input) {
        auto *f = new ErpField(label, input);
        m_fields.append(f);
        return f;
    };

    // The box and its failure row share one host widget, because a field takes a single input.
    auto *storeHost = new QWidget;
    auto *storeCol = new QVBoxLayout(storeHost);
    storeCol->setContentsMargins(0, 0, 0, 0);
    storeCol->setSpacing(4);
    m_store = new QComboBox;
    m_store->setObjectName(QStringLiteral("salaryFormStore"));
    m_store->setPlaceholderText(QStringLiteral("请选择门店"));
    storeCol->addWidget(m_store);
    m_storeFailure = new QWidget;
    auto *failRow = new QHBoxLayout(m_storeFailure);
    failRow->setContentsMargins(0, 0, 0, 0);
    failRow->setSpacing(8);
    m_storeError = erpLabel(QString(), ErpText::caption(), sem.dangerColor);
    m_storeError->setObjectName(QStringLiteral("salaryFormStoreError"));
    m_storeError->setWordWrap(true);
    failRow->addWidget(m_storeError, 1);
    m_storeRetry = erpButton(QStringLiteral("重试"), QString(), ErpButtonKind::outlined);
    m_storeRetry->setObjectName(QStringLiteral("salaryFormStoreRetry"));
    // The returned task is dropped on purpose: a QCoro task starts running when called, and its
    // result comes back through syncStores.
    connect(m_storeRetry, &QPushButton::clicked, this, [this] { loadStores(); });
    failRow->addWidget(m_storeRetry);
    m_storeFailure->setVisible(false);
    storeCol->addWidget(m_storeFailure);
    col->addWidget(add(QStringLiteral("门店"), storeHost));
    col->addSpacing(10);

    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("salaryFormName"));
    m_department = new QLineEdit;
    m_department->setObjectName(QStringLiteral("salaryFormDepartment"));
    col->addLayout(rowOf({add(QStringLiteral("员工姓名"), m_name), add(QStringLiteral("部门（选填）"), m_department)}));
    col->addSpacing(10);

    m_period = new QLineEdit(m_periodText);
    m_period->setObjectName(QStringLiteral("salaryFormPeriod"));
    // Read-only, so the month can come from the menu or setPeriod but not from typing. The icon
    // triggers its own action; the event filter covers clicks on the rest of the edit.
    m_period->setReadOnly(true);
    QAction *pick = m_period->addAction(ErpIcons::icon(QStringLiteral("calendar_today"), sem.textMuted, 18),
                                        QLineEdit::TrailingPosition);
    connect(pick, &QAction::triggered, this, [this] { pickPeriod(); });
    m_period->installEventFilter(this);
    col->addWidget(add(QStringLiteral("工资月份"), m_period));
    col->addSpacing(10);

    // The basic pay starts empty, while subsidy and deduction start at "0", so a record without
    // them needs no typing there.
    m_basic = numberEdit(QStringLiteral("salaryFormBasic"), QString());
    m_subsidy = numberEdit(QStringLiteral("salaryFormSubsidy"), QStringLiteral("0"));
    m_deduction = numberEdit(QStringLiteral("salaryFormDeduction"), QStringLiteral("0"));
    col->addLayout(rowOf({add(QStringLiteral("基本工资"), m_basic), add(QStringLiteral("补贴"), m_subsidy),
                          add(QStringLiteral("扣款"), m_deduction)}));
    // Connected after the starting texts are set, so no signal reaches syncTotal while m_total and
    // m_warning are still null.
    for (QLineEdit *e : {m_basic, m_subsidy, m_deduction})
        connect(e, &QLineEdit::textChanged, this, [this] { syncTotal(); });
    col->addSpacing(10);

    m_method = new QComboBox;
    m_method->setObjectName(QStringLiteral("salaryFormMethod"));
    // The label is what the box shows; the code travels as item data and is what body() sends.
    for (const auto &[code, label] : salary::paymentMethods())
        m_method->addItem(label, code);
    col->addWidget(add(QStringLiteral("发放方式"), m_method));
    col->addSpacing(12);

    auto *box = new ErpTintBox(ErpTheme::current().surfaceContainerLow, ErpMetrics::smallRadius + 4);
    box->setObjectName(QStringLiteral("salaryFormTotalBox"));
    auto *boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(14, 10, 14, 10);
    boxRow->addWidget(erpLabel(QStringLiteral("应付合计"), ErpText::bodySmall(), ErpTheme::current().text, box));
    boxRow->addStretch(1);
    m_total = erpLabel(QString(), ErpText::money(std::nullopt, 17, 700), kRed, box);
    m_total->setObjectName(QStringLiteral("salaryFormTotal"));
    boxRow->addWidget(m_total);
    col->addWidget(box);
    m_warning = erpLabel(QStringLiteral("扣款不能大于「基本工资 + 补贴」"), ErpText::caption(), kRed);
    m_warning->setObjectName(QStringLiteral("salaryFormWarning"));
    m_warning->setVisible(false);
    col->addWidget(m_warning);

    ErpDialogButtons foot = addFoot(QStringLiteral("保存"), 16);
    foot.submit->setObjectName(QStringLiteral("salaryFormSave"));
    foot.cancel->setObjectName(QStringLiteral("salaryFormCancel"));
    erpSetButtonKind(foot.cancel, ErpButtonKind::text);
    connect(foot.submit, &QPushButton::clicked, this, [this] { submit(); });

    // Shows the first total, since no typing has raised textChanged yet. It needs both m_total and
    // m_warning to exist.
    syncTotal();
    // Connected before the read begins, so that syncStores also hears of its start and can block
    // saving.
    connect(m_stores, &StoreOptionController::changed, this, &SalaryFormDialog::syncStores);
    loadStores();
}

// Matches the whole label text exactly and gives null when no field carries it.
ErpField *SalaryFormDialog::field(const QString &label) const
{
    for (ErpField *f : m_fields)
        if (f->label() == label)
            return f;
    return nullptr;
}

QCoro::Task<void> SalaryFormDialog::loadStores()
{
    // The controller is the dialog's: when the dialog goes first, the read's end changes nothing.
    return m_stores->load();
}

// Told when a read starts and when it ends.
void SalaryFormDialog::syncStores()
{
    // Follows both ends of the read, so saving opens again after a failure too; body() then still
    // refuses a form without a store.
    setSubmitBlocked(m_stores->loading());
    // During a read the old failure is hidden, but the box keeps its entries, so a store already
    // chosen can be found again afterwards.
    if (m_stores->loading()) {
        m_storeFailure->setVisible(false);
        return;
    }
    if (const std::optional<QString> error = m_stores->error()) {
        // Said with a way to read again, never an empty list that looks like a business without stores.
        m_storeError->setText(QStringLiteral("门店列表加载失败：") + *error);
        m_storeFailure->setVisible(true);
        return;
    }
    // Read before clear(), which drops the current entry. 0 stands for no choice here.
    const qint64 before = chosenStore().value_or(0);
    const QList<StoreOption> &stores = m_stores->stores();
    m_store->clear();
    for (const StoreOption &s : stores)
        m_store->addItem(s.name, s.id);
    const int keep = before > 0 ? m_store->findData(before) : -1;
    // A single store is chosen at once. With three stores and no earlier choice, keep is -1 and
    // the placeholder shows; a store chosen before and now at index 2 is selected again, and one
    // no longer listed falls back to -1.
    m_store->setCurrentIndex(stores.size() == 1 ? 0 : keep);
}

bool SalaryFormDialog::storesLoading() const
{
    return m_stores->loading();
}

std::optional<qint64> SalaryFormDialog::chosenStore() const
{
    if (m_store->currentIndex() < 0)
        return std::nullopt;
    return m_store->currentData().toLongLong();
}

// m_periodText is the value that is sent and the edit just displays it, so the two are changed
// together here. The text is taken as given, without a check.
void SalaryFormDialog::setPeriod(const QString &period)
{
    m_periodText = period;
    m_period->setText(period);
}

bool SalaryFormDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The release opens the menu but is not swallowed: the base class still receives it and
    // decides what to return.
    if (watched == m_period && event->type() == QEvent::MouseButtonRelease)
        pickPeriod();
    return ErpDialogFrame::eventFilter(watched, event);
}

void SalaryFormDialog::pickPeriod()
{
    // A running save already holds its copy of the body, so changing the month now would show
    // something other than what was sent.
    if (isBusy())
        return;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("salaryFormPeriods"));
    // popup() returns at once, so the menu has to outlive this method; it deletes itself on
    // closing instead of piling up under the dialog.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const QString &p : periodChoices()) {
        QAction *a = menu->addAction(p);
        a->setCheckable(true);
        a->setChecked(p == m_periodText);
        connect(a, &QAction::triggered, this, [this, p] { setPeriod(p); });
    }
    menu->popup(m_period->mapToGlobal(QPoint(0, m_period->height())));
}

double SalaryFormDialog::numberOf(const QString &text)
{
    return parseDecimalText(text.trimmed()).value_or(0);
}

std::optional<QString> SalaryFormDialog::amountCheck(const QString &text)
{
    return nonNegativeNumberError(text);
}

// Basic plus subsidy minus deduction, with unreadable text counted as 0, so the total stays usable
// during typing: 5000 + 300 - 200 gives 5100. The result may be negative.
double SalaryFormDialog::amount() const
{
    return numberOf(m_basic->text()) + numberOf(m_subsidy->text()) - numberOf(m_deduction->text());
}

void SalaryFormDialog::syncTotal()
{
    // Doubles can miss zero by a trace: 0.7 + 0.1 - 0.8 comes out just below 0, yet times 100 it
    // rounds to 0 and raises no warning. A real shortfall of one cent rounds to -1 and does.
    const double a = amount();
    m_total->setText(salary::yuan(a));
    // In whole cents: a deduction equal to the rest gives 0.00, which may be saved.
    m_warning->setVisible(std::llround(a * 100) < 0);
}

std::optional<QJsonObject> SalaryFormDialog::body()
{
    bool ok = true;
    // Passing an empty refusal to setError clears the one from an earlier attempt. ok can only
    // fall, so later checks still run and all refusals appear together.
    auto check = [&ok](ErpField *f, std::optional<QString> refusal) {
        f->setError(refusal);
        ok = ok && !refusal;
    };
    check(field(QStringLiteral("门店")),
          chosenStore() ? std::nullopt : std::optional<QString>(QStringLiteral("请选择门店")));
    check(field(QStringLiteral("员工姓名")),
          m_name->text().trimmed().isEmpty() ? std::optional<QString>(QStringLiteral("请填写姓名")) : std::nullopt);
    // Parsed directly and not through numberOf, which would turn unreadable text into an
    // acceptable 0.
    const std::optional<double> basic = parseDecimalText(m_basic->text().trimmed());
    check(field(QStringLiteral("基本工资")),
          basic && *basic >= 0 ? std::nullopt : std::optional<QString>(QStringLiteral("请填写有效金额")));
    check(field(QStringLiteral("补贴")), amountCheck(m_subsidy->text()));
    check(field(QStringLiteral("扣款")), amountCheck(m_deduction->text()));
    // A negative total belongs to no single field, so it gets no refusal here; syncTotal is
    // already showing the warning for it. The rounding must stay the same in both places.
    if (!ok || std::llround(amount() * 100) < 0)
        return std::nullopt;
    // chosenStore() can be dereferenced because the store check above has passed.
    QJsonObject body{{QStringLiteral("store_id"), *chosenStore()},
                     {QStringLiteral("pay_period"), m_periodText},
                     {QStringLiteral("employee_name"), m_name->text().trimmed()}};
    // A blank department is left out of the body entirely, not sent as an empty text.
    if (!m_department->text().trimmed().isEmpty())
        body.insert(QStringLiteral("department"), m_department->text().trimmed());
    body.insert(QStringLiteral("basic"), numberOf(m_basic->text()));
    body.insert(QStringLiteral("subsidy"), numberOf(m_subsidy->text()));
    body.insert(QStringLiteral("deduction"), numberOf(m_deduction->text()));
    const QString method = m_method->currentData().toString();
    body.insert(QStringLiteral("payment_method"), method.isEmpty() ? QStringLiteral("cash") : method);
    return body;
}

QCoro::Task<void> SalaryFormDialog::submit()
{
    // Repeats the block set in syncStores and turns away a second click during a save.
    // m_controller becomes null if the list's controller is destroyed first.
    if (isBusy() || isClosed() || !m_controller || m_stores->loading())
        co_return;
    const std::optional<QJsonObject> b = body();
    if (!b)
        co_return;
    const QJsonObject payload = *b;
    // The step and the payload it captures live in this coroutine's frame, so they last until
    // runSave has finished.
    const SaveStep step = [this, payload] { return send(payload); };
    co_await runSave(step);
}

QCoro::Task<FormOutcome> SalaryFormDialog::send(QJsonObject body)
{
    // The dialog may be destroyed while the server answers. After the await, self is tested before
    // anything else, and no member is touched from there on.
    QPointer<SalaryFormDialog> self(this);
    QPointer<SalaryListController> controller = m_controller;
    if (!controller)
        co_return FormOutcome::stay();
    const FinanceWriteAnswer answer = co_await controller->create(body);
    if (!self)
        co_return FormOutcome::stay();
    co_return FormOutcome::ofWrite(answer);
}
