/*
 * Declares the tab that presents a controller's member levels, with accessors to the widgets it
 * builds. The tab keeps only a reference to the controller, which must outlive it.
 */
#pragma once

#include "app/models/membership.h"
#include "app/screens/list/erp_data_table.h"

#include <QWidget>

#include <optional>

class ErpEmptyState;
class ErpErrorCard;
class ErpPagedListBody;
class ListPageScaffold;
class MemberLevelController;

// The member levels: three figures, "新增等级", and the table of levels by number with their edit button.
class MemberLevelsTab : public QWidget
{
    Q_OBJECT
public:
    // What the tab as a whole is showing, derived from the scaffold on each call to face() and not
    // stored.
    enum class Face { skeleton, error, content };

    explicit MemberLevelsTab(MemberLevelController &levels, QWidget *parent = nullptr);

    Face face() const;
    ErpDataTable<MemberLevel> *table() const { return m_table; }
    ErpErrorCard *errorCard() const;
    ErpEmptyState *emptyState() const;
    ErpPagedListBody *listBody() const { return m_body; }

    // Pass a level to edit it, or std::nullopt to create one.
    void edit(std::optional<MemberLevel> existing);

private:
    QList<ErpColumn<MemberLevel>> columns();

    MemberLevelController &m_levels;
    ListPageScaffold *m_parts = nullptr;
    ErpDataTable<MemberLevel> *m_table = nullptr;
    ErpPagedListBody *m_body = nullptr;
};
