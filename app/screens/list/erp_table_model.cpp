/*
 * Adapts cells to Qt's item model: titles come from the column specs, contents from cellAt(),
 * which is asked anew for each display or tool tip request. Views are told of new specs through
 * columnsChanged().
 */
#include "app/screens/list/erp_data_table.h"

int ErpTableModelBase::columnCount(const QModelIndex &parent) const
{
    // A valid parent has no columns, as the table is flat.
    return parent.isValid() ? 0 : int(m_specs.size());
}

QVariant ErpTableModelBase::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_specs.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_specs[section].actions ? QStringLiteral("操作") : m_specs[section].label;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(m_specs[section].alignment);
    return {};
}

QVariant ErpTableModelBase::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    // Other roles leave before cellAt(), so they do not pay for building a cell.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    const ErpCell cell = cellAt(index.row(), index.column());
    if (role == Qt::ToolTipRole)
        return cell.toolTip.isEmpty() ? QVariant() : QVariant(cell.toolTip);
    switch (cell.kind) {
    case ErpCell::Kind::TwoLine: return cell.second.isEmpty() ? cell.text : cell.text + QLatin1Char('\n') + cell.second;
    case ErpCell::Kind::Actions: {
        QStringList tips;
        for (const ErpCellAction &a : cell.actions)
            tips << a.toolTip;
        // Action cells have no text of their own, so their tool tips stand in for it.
        return tips.join(QLatin1Char(' '));
    }
    default: return cell.text;
    }
}

Qt::ItemFlags ErpTableModelBase::flags(const QModelIndex &index) const
{
    // Enabled but not selectable, so views cannot select cells.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

void ErpTableModelBase::setColumnSpecs(QList<ColumnSpec> specs)
{
    // Stored before the signal goes out, so that slots read the new specs.
    m_specs = std::move(specs);
    Q_EMIT columnsChanged();
}
