#include "stock_page_parts.h"

#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QAbstractScrollArea>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

StockWarehouseBox::StockWarehouseBox(const QString &noneLabel, QWidget *parent)
    : QComboBox(parent)
    , m_noneLabel(noneLabel)
{
    setFixedHeight(ErpMetrics::toolbarControlHeight);
    addItem(m_noneLabel);
    connect(this, &QComboBox::activated, this, [this](int index) {
        const QVariant id = itemData(index);
        Q_EMIT chosen(id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt);
    });
}

void StockWarehouseBox::setOptions(const QList<std::pair<qint64, QString>> &options)
{
    if (options == m_options)
        return;
    const std::optional<qint64> before = chosenId();
    const QSignalBlocker block(this);
    clear();
    addItem(m_noneLabel);
    for (const auto &[id, name] : options)
        addItem(name, id);
    m_options = options;
    setChosen(before);
}

void StockWarehouseBox::setChosen(std::optional<qint64> id)
{
    const QSignalBlocker block(this);
    setCurrentIndex(id ? std::max(0, findData(*id)) : 0);
}

std::optional<qint64> StockWarehouseBox::chosenId() const
{
    const QVariant id = currentData();
    return id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
}

StockWarehouseBox *stockFilterBox(const QString &noneLabel, int width, const QString &name, QWidget *parent)
{
    auto *box = new StockWarehouseBox(noneLabel, parent);
    box->setObjectName(name);
    box->setFixedWidth(width);
    QFont font = box->font();
    font.setPixelSize(13);
    box->setFont(font);
    return box;
}

QWidget *stockToolbar(const QString &name, QWidget *parent, ErpFlowLayout **flow)
{
    auto *toolbar = new QWidget(parent);
    toolbar->setObjectName(name);
    auto *layout = new ErpFlowLayout(toolbar, 8, 8);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    *flow = layout;
    return toolbar;
}

QPushButton *stockClearFiltersButton(const QString &name, QWidget *parent)
{
    QPushButton *b =
        erpButton(QStringLiteral("清空筛选"), QStringLiteral("filter_alt_off"), ErpButtonKind::text, parent);
    b->setObjectName(name);
    b->setFixedHeight(ErpMetrics::toolbarControlHeight);
    return b;
}

StockSummaryBar::StockSummaryBar(const QString &name, QWidget *parent)
    : QWidget(parent)
    , m_row(new QHBoxLayout(this))
{
    setObjectName(name);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(12);
}

ErpStatCard *StockSummaryBar::addCard(const QString &label, const QString &icon, std::optional<QColor> accent,
                                      const QString &name)
{
    auto *card = new ErpStatCard(label, QStringLiteral("0"), ErpIcons::icon(icon, ErpTheme::brand(), 18), this);
    card->setObjectName(name);
    card->setAccent(accent);
    m_row->addWidget(card, 1);
    m_cards.append(card);
    return card;
}

void StockSummaryBar::addWidget(QWidget *tile)
{
    tile->setParent(this);
    m_row->addWidget(tile, 1);
}

void StockSummaryBar::setLoading(bool loading)
{
    for (ErpStatCard *card : std::as_const(m_cards))
        card->setLoading(loading);
}

QWidget *stockListColumn(QWidget *summary, QWidget *list, QWidget *parent)
{
    auto *column = new QWidget(parent);
    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addSpacing(12);
    col->addWidget(summary);
    col->addSpacing(12);
    col->addWidget(list, 1);
    return column;
}

QString stockFigure(bool loaded, const QString &value)
{
    return loaded ? value : QStringLiteral("—");
}

ErpPagedListBody *stockListBody(QAbstractScrollArea *rows, const QString &area, int skeletonRows,
                                qreal skeletonRowHeight)
{
    ErpPagedListOptions options;
    options.area = area;
    options.hasFooter = false;
    options.skeletonRows = skeletonRows;
    options.skeletonRowHeight = skeletonRowHeight;
    options.errorRule = ErpPagedErrorRule::nothingLoaded;
    return new ErpPagedListBody(rows, rows->verticalScrollBar(), options);
}
