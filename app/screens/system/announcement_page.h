#pragma once

#include "app/models/system_extra.h"
#include "erp_ui/layout/erp_page.h"

#include <QCoroTask>
#include <QSet>

#include <optional>

class AnnouncementController;
class CardListView;
class ErpApiClient;
class ErpBanner;
class ErpPagedListBody;
class ErpSession;
class ListPageScaffold;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "system.announcements": the notices published to the staff, read in one request of at most 100 (the page says
// when the server holds more), counted, searched and filtered by type here, published, edited and deleted.
class AnnouncementPage : public ErpPage
{
    Q_OBJECT
public:
    AnnouncementPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);
    ~AnnouncementPage() override;

    AnnouncementController *controller() const { return m_controller; }
    CardListView *list() const { return m_list; }
    ErpPagedListBody *listBody() const { return m_body; }
    ErpBanner *urgentBanner() const { return m_urgent; }
    ErpBanner *capNote() const { return m_cap; }
    QLineEdit *searchField() const { return m_search; }
    QComboBox *typeBox() const { return m_typeBox; }
    QLabel *countLabel() const { return m_count; }
    QPushButton *refreshButton() const { return m_refresh; }
    QPushButton *publishButton() const { return m_publish; }
    // The cards' buttons: 0 "编辑", 1 "删除".
    static constexpr int kEditButton = 0;
    static constexpr int kRemoveButton = 1;

    // The last line of a card: the author ("系统" without one), the day, and the period when one is set.
    static QString footerOf(const Announcement &a);
    // The colour of a type's badge.
    static QColor typeColor(const QString &type);

    void edit(std::optional<Announcement> existing);
    QCoro::Task<void> remove(Announcement announcement);

private:
    void rebuild();

    AnnouncementController *m_controller;
    QList<Announcement> m_rows;
    QSet<qint64> m_removing;
    ListPageScaffold *m_parts = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_publish = nullptr;
    QWidget *m_notes = nullptr;
    ErpBanner *m_urgent = nullptr;
    ErpBanner *m_cap = nullptr;
    QLineEdit *m_search = nullptr;
    QComboBox *m_typeBox = nullptr;
    QLabel *m_count = nullptr;
    CardListView *m_list = nullptr;
    ErpPagedListBody *m_body = nullptr;
};
