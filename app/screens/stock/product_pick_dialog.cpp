/*
 * Lets the user search for a product and hands the picked one back to a coroutine. ask() is the
 * way in: it opens the dialog, awaits its end, copies the pick and disposes of the dialog. Inside,
 * search() starts a request, its answer sets either the error or the rows, and redraw() chooses
 * which of three stacked pages shows: spinner, error card or results. Only the newest answer
 * counts, so overlapping searches cannot overwrite each other.
 */
#include "product_pick_dialog.h"

#include "app/models/biz_extra.h"
#include "app/screens/list/erp_data_table.h"
#include "app/state/stock/product_pick_search.h"
#include "erp_ui/components/erp_busy_ring.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_error_card.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QList<ErpColumn<QJsonObject>> resultColumns()
{
    return {{QStringLiteral("商品"), 200,
             [](const QJsonObject &p) {
                 // Specification and barcode are joined by an ideographic space, which stays in
                 // place even when one of them is empty.
                 const QString second = lenient::_str(p.value(QLatin1String("spec"))) + QChar(0x3000) +
                                        lenient::_str(p.value(QLatin1String("barcode")));
                 ErpCell cell = ErpCell::twoLine(lenient::_str(p.value(QLatin1String("name"))), second, {},
                                                 ErpTheme::semantic().textMuted);
                 cell.weight = 400;
                 return cell;
             },
             Qt::AlignLeft | Qt::AlignVCenter, true}};
}
} // namespace

// The width of 508 is the content's 460 plus the 24 margin on both sides; the 180 added to the
// height leave room for the header, the margins and the button row. The search helper is a child
// of the dialog and goes away with it.
ProductPickDialog::ProductPickDialog(ErpApiClient &api, QWidget *parent)
    : ErpDialogFrame(460 + 48, 420 + 180, 24, parent)
    , m_searches(new ProductPickSearch(api, kResultLimit, this))
{
    setObjectName(QStringLiteral("productPickDialog"));
    const ErpSemanticColors &c = ErpTheme::semantic();
    addHeader(nullptr, QStringLiteral("添加商品"));
    closeButton()->setObjectName(QStringLiteral("productPickClose"));

    auto *content = new QWidget(this);
    // A fixed size keeps the dialog steady while the stack switches between its pages.
    content->setFixedSize(460, 420);
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    m_search = new QLineEdit(content);
    m_search->setObjectName(QStringLiteral("productPickSearch"));
    m_search->setPlaceholderText(QStringLiteral("输入名称或条码后回车搜索"));
    m_search->setFixedHeight(ErpMetrics::fieldHeight);
    QAction *go =
        m_search->addAction(ErpIcons::icon(QStringLiteral("search"), c.textMuted, 18), QLineEdit::TrailingPosition);
    go->setObjectName(QStringLiteral("productPickGo"));
    go->setToolTip(QStringLiteral("搜索"));
    // A search starts only from this icon, the Enter key or the retry button, not with each typed
    // letter.
    connect(go, &QAction::triggered, this, [this] { search(); });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { search(); });
    col->addWidget(m_search);

    m_stack = new QStackedWidget(content);
    m_spinner = new QWidget;
    m_spinner->setObjectName(QStringLiteral("productPickLoading"));
    auto *center = new QVBoxLayout(m_spinner);
    center->addWidget(new ErpBusyRing(28, 3, ErpTheme::brand(), m_spinner), 0, Qt::AlignCenter);
    m_stack->addWidget(m_spinner);
    m_list = new ErpDataTable<QJsonObject>(resultColumns());
    m_list->setObjectName(QStringLiteral("productPickResults"));
    m_list->horizontalHeader()->hide();
    // The pick is wrapped under the key "product", so callers have to unwrap it. It must be stored
    // before accept(), which ends the wait in ask() and so leads to the pick being read.
    m_list->setOnRowTap([this](const QJsonObject &product) {
        m_picked = QJsonObject{{QStringLiteral("product"), product}};
        accept();
    });
    m_stack->addWidget(m_list);
    // A failed search is said over the list, never shown as "no such product".
    m_failed = new ErpErrorCard;
    m_failed->setObjectName(QStringLiteral("productPickFailed"));
    m_failed->retryButton()->setObjectName(QStringLiteral("productPickRetry"));
    // Retry reads the field again, so it searches for the present text, which may differ from the
    // one that failed.
    connect(m_failed, &ErpErrorCard::retry, this, [this] { search(); });
    m_stack->addWidget(m_failed);
    col->addWidget(m_stack, 1);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(24, 16, 24, 8);
    body->addWidget(content);
    rootLayout()->addLayout(body);
    auto *foot = new QHBoxLayout;
    foot->setContentsMargins(24, 8, 24, 16);
    foot->addStretch(1);
    QPushButton *cancel = erpButton(QStringLiteral("取消"), QString(), ErpButtonKind::text, this);
    cancel->setObjectName(QStringLiteral("productPickCancel"));
    connect(cancel, &QPushButton::clicked, this, &ErpDialogFrame::reject);
    foot->addWidget(cancel);
    rootLayout()->addLayout(foot);

    redraw();
    // Searches once with the empty field, so the dialog starts working without waiting for input.
    search();
}

ProductPickDialog::~ProductPickDialog() = default;

bool ProductPickDialog::isLoading() const
{
    return m_searches->loading();
}

// Loading wins over an error and an error over the list. A retry therefore hides the old error
// behind the spinner, although m_error is still set until a good answer arrives.
void ProductPickDialog::redraw()
{
    QWidget *shown = m_list;
    if (isLoading())
        shown = m_spinner;
    else if (m_error)
        shown = m_failed;
    m_stack->setCurrentWidget(shown);
}

void ProductPickDialog::search()
{
    // The answer to the newest search is the one shown.
    QCoro::connect(m_searches->search(m_search->text()), this, [this](const ProductPickSearch::Answer &answer) {
        // Drops an answer that a newer search has overtaken, and one that arrives after the dialog
        // was closed.
        if (!answer.current || isClosed())
            return;
        // A failure leaves the earlier rows untouched; they are only covered by the error card.
        if (answer.failure) {
            m_error = answer.failure;
            m_failed->setMessage(QStringLiteral("商品搜索失败：") + *m_error);
            redraw();
            return;
        }
        // Cleared before redraw(), which would otherwise keep showing the error card over the new
        // rows.
        m_error.reset();
        m_results = answer.products;
        m_list->setRows(m_results);
        redraw();
    });
    // Runs as soon as the search has been started, so the spinner shows while the answer is
    // awaited.
    redraw();
}

QCoro::Task<std::optional<QJsonObject>> ProductPickDialog::ask(QWidget *parent, ErpApiClient &api)
{
    auto *dialog = new ProductPickDialog(api, parent);
    // The dialog is a child of the given parent and may be destroyed with it during the wait. The
    // guard is then null and the caller gets an empty result.
    QPointer<ProductPickDialog> guard(dialog);
    co_await erpAwaitDialog(dialog);
    std::optional<QJsonObject> picked;
    if (guard) {
        // The pick is copied out before the dialog is released. deleteLater() puts the deletion
        // off to the event loop, as this coroutine may be resumed from within the dialog's own
        // call stack.
        picked = guard->picked();
        guard->deleteLater();
    }
    co_return picked;
}
