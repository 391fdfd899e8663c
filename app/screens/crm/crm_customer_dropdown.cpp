/*
 * Stacks four faces in one column and shows one at a time, picked by rebuild() from the loader's
 * state. The constructor, setValue() and the loader's changed signal all lead to rebuild(), which
 * also refills the box and puts the choice back. The choice lives in m_value and not in the box,
 * so it outlasts a reload; value() gives it out only while the options hold that id. The loader is
 * held by reference and must outlive the widget.
 */
#include "crm_customer_dropdown.h"

#include "app/state/crm/crm_center_controllers.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/components/erp_tint_box.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace crm_center;

CrmCustomerDropdown::CrmCustomerDropdown(CrmCustomerLoader &loader, const QString &prefix, QWidget *parent)
    : QWidget(parent)
    , m_loader(loader)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    m_loading = new QProgressBar;
    m_loading->setObjectName(prefix + QStringLiteral("Loading"));
    // An equal minimum and maximum of 0 turns the bar into a busy indicator without a percentage.
    m_loading->setRange(0, 0);
    m_loading->setTextVisible(false);
    m_loading->setFixedHeight(40);
    col->addWidget(m_loading);

    m_optionsFace = new QWidget;
    auto *optionsCol = new QVBoxLayout(m_optionsFace);
    optionsCol->setContentsMargins(0, 0, 0, 0);
    optionsCol->setSpacing(4);
    m_box = new QComboBox;
    m_box->setObjectName(prefix + QStringLiteral("Box"));
    m_box->setMinimumHeight(ErpMetrics::fieldHeight);
    m_box->setFont(ErpText::bodySmall().font());
    // The width hint follows the 12-character minimum set below, so a long customer name does not
    // widen the dialog.
    m_box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_box->setMinimumContentsLength(12);
    m_box->setPlaceholderText(QStringLiteral("请选择客户"));
    optionsCol->addWidget(new ErpField(QStringLiteral("客户"), m_box));
    m_cap = erpLabel(QString(), ErpText::micro().withWeight(400), c.textFaint);
    m_cap->setObjectName(prefix + QStringLiteral("Cap"));
    m_cap->setWordWrap(true);
    optionsCol->addWidget(m_cap);
    col->addWidget(m_optionsFace);
    // activated fires only when the user picks an entry, so the refill and setCurrentIndex() in
    // rebuild() never emit chosen.
    connect(m_box, &QComboBox::activated, this, [this](int i) {
        const QVariant v = m_box->itemData(i);
        if (!v.isValid())
            return;
        m_value = v.toLongLong();
        Q_EMIT chosen(*m_value);
    });

    auto *none = new ErpTintBox(erpWithOpacity(c.warningColor, 0.08), ErpMetrics::smallRadius);
    none->setObjectName(prefix + QStringLiteral("None"));
    auto *noneCol = new QVBoxLayout(none);
    noneCol->setContentsMargins(12, 10, 12, 10);
    QLabel *noneText =
        erpLabel(QStringLiteral("还没有客户档案。请先到「客户管理」里录入客户。"), ErpText::micro(), c.warningColor);
    noneText->setWordWrap(true);
    noneCol->addWidget(noneText);
    m_none = none;
    col->addWidget(m_none);

    m_errorFace = new QWidget;
    auto *errorCol = new QVBoxLayout(m_errorFace);
    errorCol->setContentsMargins(0, 0, 0, 0);
    errorCol->setSpacing(4);
    m_error = erpLabel(QString(), ErpText::micro(), c.dangerColor);
    m_error->setObjectName(prefix + QStringLiteral("Error"));
    m_error->setWordWrap(true);
    errorCol->addWidget(m_error);
    m_retry = erpButton(QStringLiteral("重试"), QString(), ErpButtonKind::text);
    m_retry->setObjectName(prefix + QStringLiteral("Retry"));
    connect(m_retry, &QPushButton::clicked, this, [this] { m_loader.load(); });
    errorCol->addWidget(m_retry, 0, Qt::AlignLeft);
    col->addWidget(m_errorFace);

    connect(&m_loader, &CrmCustomerLoader::changed, this, &CrmCustomerDropdown::rebuild);
    rebuild();
}

// Emits nothing. An id that no option has yet is still remembered, and rebuild() selects it once a
// load brings it.
void CrmCustomerDropdown::setValue(std::optional<qint64> id)
{
    m_value = id;
    rebuild();
}

void CrmCustomerDropdown::rebuild()
{
    const QList<CrmCustomerOption> options = m_loader.options();
    // The order matters: a running load covers an earlier error, and an error is tested before
    // emptiness so that a failed load does not claim there are no customers.
    if (m_loader.loading())
        m_face = Face::loading;
    else if (m_loader.error())
        m_face = Face::error;
    else if (options.isEmpty())
        m_face = Face::none;
    else
        m_face = Face::options;
    // Only the face shown takes room.
    m_loading->setVisible(m_face == Face::loading);
    m_errorFace->setVisible(m_face == Face::error);
    m_none->setVisible(m_face == Face::none);
    m_optionsFace->setVisible(m_face == Face::options);
    if (m_face == Face::error)
        m_error->setText(QStringLiteral("客户列表加载失败：") + *m_loader.error());
    // Refilling loses the current index, so the choice is found again by id, the first match
    // winning. Without a match the index stays -1 and the placeholder shows. The index is set
    // after the loop because adding items can move it.
    m_box->clear();
    int shown = -1;
    for (const CrmCustomerOption &o : options) {
        m_box->addItem(o.label(), o.id);
        if (m_value && o.id == *m_value && shown < 0)
            shown = m_box->count() - 1;
    }
    m_box->setCurrentIndex(shown);
    // With 50 options and a capped total of 120 the note reads "只显示前 50 位客户（共 120 位）".
    const std::optional<int> capped = m_loader.cappedTotal();
    m_cap->setVisible(capped.has_value());
    if (capped)
        m_cap->setText(QStringLiteral("只显示前 %1 位客户（共 %2 位）").arg(options.size()).arg(*capped));
}

// Checks the remembered id against the current options on each call. An id that a reload dropped
// is withheld but stays in m_value, so it counts again if its option returns.
std::optional<qint64> CrmCustomerDropdown::value() const
{
    if (!m_value)
        return std::nullopt;
    for (const CrmCustomerOption &o : m_loader.options())
        if (o.id == *m_value)
            return m_value;
    return std::nullopt;
}
