#pragma once

#include "app/models/system_setting.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QWidget>

class ErpCard;
class ErpEmptyState;
class ErpErrorCard;
class ErpStatCard;
class ListPageScaffold;
class QStackedWidget;
class QVBoxLayout;
class SettingsController;

// One group of the settings list: its name (a "已改 N" badge while the business overrides some of its
// parameters), the count and the code under it, and "配置 ›" at the end. The whole row opens the group.
class SettingsGroupRow : public QAbstractButton
{
    Q_OBJECT
public:
    explicit SettingsGroupRow(const SettingGroup &group, QWidget *parent = nullptr);
    const SettingGroup &group() const { return m_group; }
    void setGroup(const SettingGroup &group);
    QString badgeText() const;
    QString secondLine() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;

private:
    SettingGroup m_group;
    bool m_hover = false;
};

// The settings of the administration page: their figures and the groups, each opened in a page of its own.
class SystemSettingsTab : public QWidget
{
    Q_OBJECT
public:
    enum class Face { skeleton, error, content, empty };

    explicit SystemSettingsTab(SettingsController &settings, QWidget *parent = nullptr);

    Face face() const;
    ErpErrorCard *errorCard() const;
    ErpEmptyState *emptyState() const;
    QList<SettingsGroupRow *> groupRows() const { return m_rows; }
    ErpStatCard *totalCard() const;
    ErpStatCard *overriddenCard() const;

    // Pushes the group's page; a saved group is confirmed here.
    QCoro::Task<void> openGroup(SettingGroup group);

private:
    QWidget *buildContent();
    void rebuild();

    SettingsController &m_settings;
    ListPageScaffold *m_parts = nullptr;
    QVBoxLayout *m_list = nullptr;
    QList<SettingsGroupRow *> m_rows;
    QList<SettingGroup> m_shownGroups;
};
