#pragma once

#include "app/screens/list/erp_data_table.h"
#include "app/screens/list/master_form_dialog.h"
#include "app/state/list/action_outcome.h"
#include "app/state/master/master_list_controllers.h"
#include "erp_ui/components/erp_toast.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class ErpPage;
class ErpPagedListBody;
struct ErpPagedState;
class ErpSegmentedButton;
class ErpStatCard;
class QLineEdit;
class QPushButton;

// The edit / enable-disable / delete buttons of a row: "编辑", "停用" or "启用" (by active), "删除" in the
// danger colour. The buttons ask nothing; the page's actions decide. enabled false greys them all (a
// request for the row is running); deletable false greys only "删除" (a record the system reserves).
namespace MasterRowActions {
ErpCell cell(bool active, std::function<void()> onEdit, std::function<void()> onToggle, std::function<void()> onDelete,
             bool enabled = true, bool deletable = true);
}

// The typed-free part of a master list page: frame, toolbar, summary row, the list body (its states, footer
// and scroll rule) and the shared flows of the row actions. MasterPageScaffold<T, C> adds the records.
//
// Names, after the page's area ("category"): "<area>Refresh", "<area>Create", "<area>Search",
// "<area>SearchClear" (action of the search field), "<area>StatusFilter", "<area>ClearFilters",
// "<area>Summary", "<area>TotalCard", "<area>ShownCard", "<area>Table", and those of the list body
// (ErpPagedListBody: "<area>Body", "<area>Skeleton", "<area>Error", "<area>Retry", "<area>Empty", …).
class MasterPageScaffoldBase : public QWidget
{
    Q_OBJECT
public:
    ~MasterPageScaffoldBase() override;

    // Empties the search field and clears every filter with one reload.
    void clearFilters();

    MasterListBase &listBase() const { return *m_list; }
    ErpPage *page() const { return m_page; }
    ErpDataTableView *tableView() const { return m_table; }
    ErpPagedListBody *listBody() const { return m_body; }

    // A write of a row's action, made by write() unless a write of that row still runs: while it runs (and
    // its refresh after it) the row's buttons are disabled; on success the list is refreshed and the success
    // toast shown, on failure the error toast with the server's message.
    void runRowWrite(qint64 rowId, std::function<QCoro::Task<ApiResult>()> write, QString successMessage);
    bool isRowBusy(qint64 rowId) const { return m_busyRows.contains(rowId); }
    // Whether a row's writes are offered: a record the server named (namesRecord) none of whose writes runs.
    bool offersRowWrite(qint64 rowId) const { return namesRecord(rowId) && !isRowBusy(rowId); }
    // Shows a form dialog; when it closes with success, refreshes and then shows successMessage.
    void runForm(MasterFormDialog *dialog, QString successMessage);
    // Enables or disables a record with an update whose body holds only "status" (the opposite of active);
    // the toast names the state before: "已停用" for a record that was enabled, "已启用" otherwise.
    void toggleRecord(qint64 id, bool active);
    // Deletes a record at once, unless refusal says why it must not be (a warning toast, nothing sent).
    void deleteRecord(qint64 id, const QString &refusal);
    // Asks first ("取消" / a red "删除", named "<area>DeleteDialog"); on yes deletes the record as a row write.
    void confirmDeleteRecord(qint64 id, const QString &title, const QString &question, QString successMessage);
    // The list card's height follows the height below the toolbar: from Texts::tallFrom on it takes what is
    // left, below it the page scrolls and the card keeps Texts::shortListHeight.
    void placeListHeight(int available);

protected:
    struct Texts {
        QString area;
        QString title;
        QString subtitle;
        QString emptyTitle;
        QString emptyMessage;
        QString emptyIcon; // an ErpIcons name
        QString createLabel;
        QString searchHint;
        bool showSummary = false;
        bool showStatusFilter = true;
        int searchWidth = 270;
        QString createdMessage;     // the toast after a create; none: createLabel + "成功"
        QString emptyFilteredTitle; // the empty state while filtered; none: "没有符合条件的记录"
        QString emptyFilteredIcon;  // an ErpIcons name; none: the search-off icon
        // The footer's count; none: the list body's "共 N 条 · 已加载 M".
        std::function<QString(const ErpPagedState &)> footerText;
        int tallFrom = 0; // 0: the list always takes the height left
        int shortListHeight = 380;
    };

    MasterPageScaffoldBase(MasterListBase *list, const Texts &texts, QWidget *parent);

    // Called by the typed part once its table exists, with optional summary cards (none: the default two) and
    // filters of the page's own: leading ones after the search field, trailing ones after the status filter.
    void build(ErpDataTableView *table, QList<QWidget *> summaryCards, QList<QWidget *> leadingFilters = {},
               QList<QWidget *> trailingFilters = {});
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The number of rows the table shows (itemsOf).
    virtual int shownRowCount() const = 0;
    // The create dialog (record none), or nullptr.
    virtual MasterFormDialog *createDialog() = 0;

private:
    void refreshView();
    void openForm();
    void endRowWrite(qint64 rowId);

    MasterListBase *m_list;
    Texts m_texts;
    QSet<qint64> m_busyRows;
    ErpPage *m_page = nullptr;
    ErpDataTableView *m_table = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_create = nullptr;
    QLineEdit *m_search = nullptr;
    QAction *m_clearSearch = nullptr;
    ErpSegmentedButton *m_status = nullptr;
    QPushButton *m_clearFilters = nullptr;
    QWidget *m_summaryRow = nullptr;
    ErpStatCard *m_totalCard = nullptr;
    ErpStatCard *m_shownCard = nullptr;
    ErpPagedListBody *m_body = nullptr;
};

// The complete list page of a master resource over a MasterListController C of records T.
//
//   class CategoriesPage : public MasterPageScaffold<Category, CategoryListController> {
//   public:
//       explicit CategoriesPage(ErpApiClient &api, QWidget *parent = nullptr)
//           : MasterPageScaffold(api, config(), parent) {}
//   };
// The controller is made with C(api, this) and disposed with the page; its first load starts after the
// first frame.
template <typename T, typename C> class MasterPageScaffold : public MasterPageScaffoldBase
{
public:
    struct Config {
        QString area = QStringLiteral("master"); // the objectName prefix of the page's parts
        QString title;
        QString subtitle;
        QList<ErpColumn<T>> columns;
        // The create (none) or edit dialog; it closes with Accepted after a successful save.
        std::function<MasterFormDialog *(MasterPageScaffold &, std::optional<T>)> formBuilder;
        // The rows to show, in order; none: the controller's records as loaded.
        std::function<QList<T>(const C &)> itemsOf;
        // The action column's cell of a record, normally MasterRowActions::cell(...).
        std::function<ErpCell(MasterPageScaffold &, const T &)> rowActions;
        QString emptyTitle;
        QString emptyMessage;
        QString emptyIcon;
        QString createLabel;
        QString searchHint;
        bool showSummary = false;
        bool showStatusFilter = true;
        std::function<std::optional<QColor>(const T &)> rowColor;
        // Built once; the cards follow the controller themselves (connect to its changed()).
        std::function<QList<QWidget *>(C &)> summaryCards;
        // Filters of the page's own, built once and following the controller themselves: after the search
        // field, and after the status filter.
        std::function<QList<QWidget *>(C &)> leadingFilters;
        std::function<QList<QWidget *>(C &)> trailingFilters;
        // The opacity a row is drawn at (disabled records faded); none: opaque.
        std::function<qreal(const T &)> rowOpacity;
        // A click on a row outside its buttons; none: rows do not react.
        std::function<void(MasterPageScaffold &, const T &)> rowTap;
        double actionsWidth = 104;
        int searchWidth = 270;
        QString createdMessage;
        QString emptyFilteredTitle;
        QString emptyFilteredIcon;
        std::function<QString(const ErpPagedState &)> footerText;
        int tallFrom = 0;
        int shortListHeight = 380;
    };

    MasterPageScaffold(ErpApiClient &api, Config config, QWidget *parent = nullptr)
        : MasterPageScaffoldBase(new C(api, nullptr), textsOf(config), parent)
        , m_config(std::move(config))
        , m_controller(static_cast<C *>(&listBase()))
    {
        m_controller->setParent(this);
        QList<ErpColumn<T>> columns = m_config.columns;
        if (m_config.rowActions) {
            columns.append(ErpColumn<T>::actions(
                m_config.actionsWidth, [this](const T &record) { return m_config.rowActions(*this, record); }));
        }
        m_typedTable = new ErpDataTable<T>(std::move(columns));
        if (m_config.rowColor)
            m_typedTable->setRowColor(m_config.rowColor);
        if (m_config.rowOpacity)
            m_typedTable->setRowOpacity(m_config.rowOpacity);
        if (m_config.rowTap)
            m_typedTable->setOnRowTap([this](const T &record) { m_config.rowTap(*this, record); });
        QObject::connect(m_controller, &PaginatedListBase::rowsReset, m_typedTable, [this] { resetRows(); });
        QObject::connect(m_controller, &PaginatedListBase::rowsAppended, m_typedTable,
                         [this](int first, int count) { appendRows(first, count); });
        build(m_typedTable, m_config.summaryCards ? m_config.summaryCards(*m_controller) : QList<QWidget *>{},
              m_config.leadingFilters ? m_config.leadingFilters(*m_controller) : QList<QWidget *>{},
              m_config.trailingFilters ? m_config.trailingFilters(*m_controller) : QList<QWidget *>{});
    }

    C &controller() const { return *m_controller; }
    ErpDataTable<T> *table() const { return m_typedTable; }
    const Config &config() const { return m_config; }

    // Shows the edit dialog of a record; after a successful save refreshes and shows successMessage.
    void editRecord(T record, QString successMessage)
    {
        if constexpr (requires { qint64(record.id); }) {
            // Its save would name no record.
            if (!namesRecord(record.id)) {
                ErpToast::warning(this, unnamedRecordMessage());
                return;
            }
        }
        MasterFormDialog *dialog = m_config.formBuilder ? m_config.formBuilder(*this, std::move(record)) : nullptr;
        runForm(dialog, std::move(successMessage));
    }

    // The edit / enable-disable / delete buttons of a record with an id and a status: edit through the form
    // (editedMessage after a save), the status switch, and a delete that deleteRefusal may refuse (its text
    // is the warning; empty allows it). The buttons are disabled while a write of the row runs.
    ErpCell standardRowActions(const T &record, QString editedMessage,
                               std::function<QString(const T &)> deleteRefusal = {})
    {
        return MasterRowActions::cell(
            record.status, [this, record, editedMessage] { editRecord(record, editedMessage); },
            [this, id = record.id, active = record.status] { toggleRecord(id, active); },
            [this, record, deleteRefusal] {
                deleteRecord(record.id, deleteRefusal ? deleteRefusal(record) : QString());
            },
            offersRowWrite(record.id));
    }

protected:
    int shownRowCount() const override { return m_typedTable->rowCount(); }
    MasterFormDialog *createDialog() override
    {
        return m_config.formBuilder ? m_config.formBuilder(*this, std::nullopt) : nullptr;
    }

private:
    static Texts textsOf(const Config &c)
    {
        Texts t{c.area,      c.title,       c.subtitle,   c.emptyTitle,  c.emptyMessage,
                c.emptyIcon, c.createLabel, c.searchHint, c.showSummary, c.showStatusFilter};
        t.searchWidth = c.searchWidth;
        t.createdMessage = c.createdMessage;
        t.emptyFilteredTitle = c.emptyFilteredTitle;
        t.emptyFilteredIcon = c.emptyFilteredIcon;
        t.footerText = c.footerText;
        t.tallFrom = c.tallFrom;
        t.shortListHeight = c.shortListHeight;
        return t;
    }
    void resetRows()
    {
        m_typedTable->setRows(m_config.itemsOf ? m_config.itemsOf(*m_controller) : m_controller->items());
    }
    void appendRows(int first, int count)
    {
        if (m_config.itemsOf) { // a rearranged order is rebuilt whole
            resetRows();
            return;
        }
        QList<T> added;
        added.reserve(count);
        for (int i = first; i < first + count; ++i)
            added.append(m_controller->at(i));
        m_typedTable->appendRows(added);
    }

    Config m_config;
    C *m_controller;
    ErpDataTable<T> *m_typedTable = nullptr;
};
