/*
 * Builds the list page for product combinations: a toolbar with search and sale-state filter, two
 * figures, a paged table and a per-row switch. The constructor describes all of it to the scaffold
 * and the table through callbacks, which read the controller or the row whenever they are called.
 * User input goes to the controller, and changes come back through the callback given to
 * bindPagedTable, which ends in rebuild(). The ids in m_switching are shared by the row buttons
 * and toggle(), so a combination has at most one switch request under way.
 */
#include "product_combo_page.h"

#include "app/screens/list/erp_data_table.h"
#include "app/screens/list/list_page_parts.h"
#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/screens/products/product_combo_detail_dialog.h"
#include "app/state/products/product_combo_list_controller.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QComboBox>
#include <QCoroTask>
#include <QEvent>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace {
// ErpCell::mono takes no weight, so it is set afterwards; the default of 400 is the regular
// weight, and the price and saving columns pass 600.
ErpCell monoCell(const QString &text, const QColor &color, qreal size, int weight = 400)
{
    ErpCell c = ErpCell::mono(text, color, size);
    c.weight = weight;
    return c;
}
} // namespace

ProductComboPage::ProductComboPage(ErpApiClient &api, ErpSession &, QWidget *parent)
    : ErpPage(QStringLiteral("组合套餐"), QStringLiteral("商品管理"), parent)
    , m_controller(new ProductComboListController(api, this))
{
    setObjectName(QStringLiteral("productComboPage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("商品管理"), QStringLiteral("组合套餐")});

    // The figure callbacks capture this const pointer by value, so they stay usable after the
    // constructor returns and can only read the controller.
    const ProductComboListController *c = m_controller;
    ListPageConfig config;
    config.area = QStringLiteral("combo");
    config.look = ListLook::plain;
    config.searchHint = QStringLiteral("搜索套餐名称");
    config.searchWidth = 240;
    config.searchOptions = {.clearable = false, .font = ErpText::bodySmall().font()};
    // This callback must have run before the first rebuild(), because it creates m_state and
    // rebuild() uses m_state without a null check.
    config.filters = [this](ErpFlowLayout *flow, QWidget *toolbar) {
        m_state = list_parts::filterBox(QStringLiteral("comboState"), 140,
                                        {{QStringLiteral("全部状态"), QVariant()},
                                         {QStringLiteral("上架中"), true},
                                         {QStringLiteral("已下架"), false}},
                                        toolbar);
        // activated reports only a choice made by the user. The setCurrentIndex() call in
        // rebuild() therefore does not come back here and set the filter again.
        connect(m_state, &QComboBox::activated, this, [this](int index) {
            // "全部状态" holds an invalid QVariant, which becomes nullopt, meaning no filter. Testing
            // isValid() first matters because toBool() on an invalid QVariant gives false, which
            // would select "已下架" instead.
            const QVariant v = m_state->itemData(index);
            m_controller->setActiveFilter(v.isValid() ? std::optional<bool>(v.toBool()) : std::nullopt);
        });
        flow->addWidget(m_state);
    };
    config.clearFilters = [this] { clearFilters(); };
    config.clearKeepsSearch = true; // emptied by clearFilters without a search of its own
    config.figureRowName = QStringLiteral("comboStats");
    config.figuresLoaded = [] { return true; };
    config.figuresWaiting = [c] { return !c->loaded() && !c->error(); }; // as long as the skeleton shows
    config.figures = {
        {.label = QStringLiteral("套餐总数"),
         .icon = QStringLiteral("layers"),
         .name = QStringLiteral("comboTotalCard"),
         .value = [c] { return QString::number(c->total()); }},
        {.label = QStringLiteral("本页在售"),
         .icon = QStringLiteral("storefront"),
         .accent = ErpTheme::good(),
         .name = QStringLiteral("comboActiveCard"),
         .value = [c] { return QString::number(c->activeCount()); }},
    };
    config.empty = {.icon = QStringLiteral("layers"),
                    .title = QStringLiteral("还没有组合套餐"),
                    .message = QStringLiteral("在 Web 端「商品管理 → 组合商品」中搭配套餐后，这里会显示")};
    config.emptyFiltered = {.icon = QStringLiteral("layers"),
                            .title = QStringLiteral("没有符合条件的套餐"),
                            .message = QStringLiteral("放宽状态或清空关键词再试"),
                            .action = QStringLiteral("清空筛选")};
    config.emptyIconSize = 36;
    m_parts = new ListPageScaffold(this, m_controller, std::move(config));
    m_search = m_parts->searchEdit();
    // Each edit hands the text to the controller and redraws at once, while Enter asks for a
    // refresh directly.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_controller->setKeyword(text);
        rebuild();
    });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { m_controller->refresh(); });
    setActions({m_parts->refreshButton()});
    setToolbar(m_parts->toolbar());

    const ErpSemanticColors &sem = ErpTheme::semantic();
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // The lambdas capture sem by value. It is a local reference, so this copies the colours into
    // each lambda, whereas ErpTheme::current() is read anew whenever a cell is made.
    QList<ErpColumn<ProductCombo>> columns{
        {QStringLiteral("套餐名称"), 240,
         [sem](const ProductCombo &c) {
             return ErpCell::twoLine(c.name,
                                     QString::number(c.items.size()) + QStringLiteral(" 件商品 · ") + c.limitLabel(),
                                     ErpTheme::current().text, sem.textFaint);
         },
         Qt::AlignLeft | Qt::AlignVCenter, true},
        {QStringLiteral("原价"), 110,
         [sem](const ProductCombo &c) {
             ErpCell cell = monoCell(ErpMoney::formatNumber(c.totalPrice), sem.textFaint, 11.5);
             cell.strikeOut = true;
             return cell;
         },
         right},
        {QStringLiteral("套餐价"), 110,
         [](const ProductCombo &c) {
             return monoCell(ErpMoney::formatNumber(c.comboPrice), ErpTheme::current().text, 12, 600);
         },
         right},
        {QStringLiteral("省"), 100,
         [sem](const ProductCombo &c) {
             // Zero or a negative saving shows a dash: 12.5 is printed in the good colour, 0 and
             // -3 both become "—".
             return c.saveAmount > 0 ? monoCell(ErpMoney::formatNumber(c.saveAmount), ErpTheme::good(), 11.5, 600)
                                     : monoCell(QStringLiteral("—"), sem.textFaint, 11.5, 600);
         },
         right},
        {QStringLiteral("折扣"), 80,
         [sem](const ProductCombo &c) { return monoCell(c.discountLabel(), sem.textMuted, 11.5); }, Qt::AlignCenter},
        {QStringLiteral("状态"), 84,
         [sem](const ProductCombo &c) {
             return c.active ? ErpCell::badge(QStringLiteral("上架中"), sem.successColor)
                             : ErpCell::badge(QStringLiteral("已下架"), sem.textFaint);
         },
         Qt::AlignCenter},
        {QStringLiteral("操作"), 130,
         [this](const ProductCombo &c) {
             // Both actions capture the whole combination by value, so a click works on the row as
             // it was when the cell was made, even if the list has been reloaded since.
             ErpCellAction detail{
                 QStringLiteral("detail"), QStringLiteral("明细"), {}, ErpTheme::current().primary, [this, c] {
                     showDetail(c);
                 }};
             detail.label = QStringLiteral("明细");
             // Only the switch looks at m_switching. "明细" stays usable during a request, and its
             // dialog can ask for a switch too, which is why toggle() checks the set again.
             ErpCellAction flip{QStringLiteral("toggle"),
                                c.active ? QStringLiteral("下架") : QStringLiteral("上架"),
                                {},
                                c.active ? ErpTheme::bad() : ErpTheme::good(),
                                [this, c] { toggle(c); },
                                !m_switching.contains(c.id)};
             flip.label = flip.toolTip;
             return ErpCell::buttons({detail, flip});
         },
         right},
    };
    // This marks the column by position, so "操作" has to stay the last entry of the list.
    columns.last().kind = ErpColumnKind::actions;
    m_table = new ErpDataTable<ProductCombo>(columns);
    m_table->setObjectName(QStringLiteral("comboTable"));

    ErpPagedListOptions options;
    options.area = QStringLiteral("combo");
    options.skeletonRows = 10;
    options.footerText = [](const ErpPagedState &s) {
        return QStringLiteral("共 %1 个套餐 · 已加载 %2").arg(s.total).arg(s.held);
    };
    m_body = new ErpPagedListBody(m_table, m_table->verticalScrollBar(), options);
    m_column = m_parts->column(m_body);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("comboScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(m_column);
    // The filter goes on the viewport, not on the scroll area, because the viewport's height is
    // what fitHeight() compares. It is installed after m_body exists, since fitHeight() uses that
    // pointer.
    m_scroll->viewport()->installEventFilter(this);
    setBody(m_scroll);

    // Binding comes last: the callback runs rebuild(), which needs m_parts, m_state and m_table to
    // be set.
    bindPagedTable(this, m_controller, m_table, m_body, [this] { rebuild(); });
}

// The controller has the page as its parent and is deleted only by the QObject base destructor.
// Disposing of it here happens while the page's own members still exist.
ProductComboPage::~ProductComboPage()
{
    m_controller->dispose();
}

bool ProductComboPage::eventFilter(QObject *watched, QEvent *event)
{
    // The resize is only observed; the event still goes on to the base class, so the viewport
    // handles it as usual.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        fitHeight();
    return ErpPage::eventFilter(watched, event);
}

// Chooses between two layouts from the viewport height. At 519 the body gets a fixed height and
// the scroll area moves everything together; at 520 the body may stretch again. The horizontal
// scroll bar is always off, so fixing the body's height cannot change the viewport height that led
// to the choice.
void ProductComboPage::fitHeight()
{
    m_short = m_scroll->viewport()->height() < kFillFrom;
    if (m_short) {
        // The table card keeps its height; the footer stands under it.
        const int footer = m_body->footer()->sizeHint().height() + 8;
        // With a footer hint of 40, for example, the body becomes 380 + 40 + 8 = 428 pixels high.
        m_body->setFixedHeight(kShortTableHeight + footer);
    } else {
        // setFixedHeight() set both the minimum and the maximum, so both must be released, or the
        // body would stay at its short height after the window grows.
        m_body->setMinimumHeight(0);
        m_body->setMaximumHeight(QWIDGETSIZE_MAX);
    }
}

// Brings the widgets in line with the controller. The combo box is set from the controller's
// filter and not the other way round, so a filter cleared elsewhere shows here too.
void ProductComboPage::rebuild()
{
    m_parts->rebuild();
    const ProductComboListController &c = *m_controller;
    m_state->setCurrentIndex(
        list_parts::choiceIndex(m_state, c.activeFilter() ? QVariant(*c.activeFilter()) : QVariant()));
    m_table->viewport()->update(); // switch buttons follow the rows in flight
}

void ProductComboPage::clearFilters()
{
    {
        // Without the blocker, clear() would emit textChanged and run setKeyword() and rebuild()
        // before the sale-state filter is reset. The inner braces end the block before the
        // controller is called.
        const QSignalBlocker block(m_search);
        m_search->clear();
    }
    m_controller->clearFilters();
    rebuild();
}

void ProductComboPage::showDetail(const ProductCombo &combo)
{
    // The dialog only reports whether the switch was pressed; the request is made here. The
    // combination is captured by value because the answer arrives later, when the caller's
    // reference may be gone. With the page as context, the callback is not run once the page is
    // destroyed.
    QCoro::connect(erpAskAccepted(new ProductComboDetailDialog(combo, this)), this, [this, combo](bool flip) {
        if (flip)
            toggle(combo);
    });
}

void ProductComboPage::toggle(const ProductCombo &combo)
{
    if (m_switching.contains(combo.id))
        return; // one request per row: its answer and the reload after it come first
    // The id goes in before the request starts, so a second click finds it. The callback below
    // takes it out on every outcome, otherwise the row's switch would stay disabled.
    m_switching.insert(combo.id);
    m_table->viewport()->update();
    // Name and former state are copied now because the message is composed after the answer, when
    // the row may already show its new state.
    const QString name = QStringLiteral("「") + combo.name + QStringLiteral("」");
    const bool wasActive = combo.active;
    QCoro::connect(m_controller->setActive(combo.id, !wasActive), this,
                   [this, id = combo.id, name, wasActive](const ProductComboListController::SwitchOutcome &o) {
                       m_switching.remove(id);
                       m_table->viewport()->update();
                       QString text;
                       // An unknown outcome is tested before a plain error because it can carry an
                       // error text as well. With error "E" and a combination "A" that was on
                       // sale, the message is "E：「A」是否已下架未知，列表已刷新"; a plain error shows only its
                       // own text.
                       if (o.unknown)
                           text = o.error.value_or(QString()) + QStringLiteral("：") + name +
                                  (wasActive ? QStringLiteral("是否已下架未知，列表已刷新")
                                             : QStringLiteral("是否已上架未知，列表已刷新"));
                       else if (o.error)
                           text = *o.error;
                       else
                           text = name + (wasActive ? QStringLiteral("已下架") : QStringLiteral("已上架"));
                       ErpToast::snack(this, text);
                   });
}
