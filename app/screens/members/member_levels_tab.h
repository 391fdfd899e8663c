#pragma once

#include "app/models/membership.h"
#include "app/screens/list/erp_data_table.h"

#include <QWidget>

#include <optional>

class ErpCard;
class ErpEmptyState;
class ErpErrorCard;
class ErpStatCard;
class MemberLevelController;
class QStackedWidget;

// The member levels: three figures, "新增等级", and the table of levels by number with their edit button.
class MemberLevelsTab : public QWidget
{
    Q_OBJECT
public:
    enum class Face { skeleton, error, content };

    explicit MemberLevelsTab(MemberLevelController &levels, QWidget *parent = nullptr);

    Face face() const;
    ErpDataTable<MemberLevel> *table() const { return m_table; }
    ErpErrorCard *errorCard() const { return m_error; }
    ErpEmptyState *emptyState() const { return m_empty; }

    void edit(std::optional<MemberLevel> existing);

private:
    QWidget *buildContent();
    QList<ErpColumn<MemberLevel>> columns();
    void rebuild();

    MemberLevelController &m_levels;
    QStackedWidget *m_faces = nullptr;
    ErpCard *m_skeleton = nullptr;
    ErpErrorCard *m_error = nullptr;
    QWidget *m_content = nullptr;
    ErpStatCard *m_count = nullptr;
    ErpStatCard *m_discounted = nullptr;
    ErpStatCard *m_entry = nullptr;
    QStackedWidget *m_listFaces = nullptr;
    ErpDataTable<MemberLevel> *m_table = nullptr;
    ErpEmptyState *m_empty = nullptr;
};
