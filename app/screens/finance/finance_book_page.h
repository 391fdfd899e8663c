#pragma once

#include "erp_ui/layout/erp_page.h"

#include <QColor>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class CappedListController;
class ErpChipGroup;
class ErpDataTableView;
class ErpPagedListBody;
class ErpStatCard;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// One figure card of a finance book.
struct FinanceBookCard {
    QString label;
    QString icon;
    QRgb accent;
    QString name;
};

// What a finance book page is: its frame's texts, its add action, its figure cards, its filter chips (code and
// label, the empty code "全部" first) with the row count's unit, and its list body's look.
struct FinanceBookConfig {
    QString area; // names the parts: "<area>Refresh", "<area>Add", "<area>Chip_<code>", "<area>Count" …
    QString title;
    QString subtitle;
    QStringList breadcrumbs;
    QString addLabel; // none: a book only read, without the add action
    QString addIcon = QStringLiteral("add");
    QList<FinanceBookCard> cards;
    // The figures are counted over the rows read, so a capped book's labels say "（前 200 条）"; false for figures
    // the server gives of its own.
    bool cardsCountRows = true;
    QList<QPair<QString, QString>> chips;
    QString countUnit; // "笔": "共 12 笔"
    QString emptyIcon;
    int skeletonRows = 8;
    int skeletonRowHeight = 40;
};

// The frame of the finance pages that read a whole book in one request (a CappedListController): "刷新" and
// the add action (when the book takes entries), the figure cards (their placeholders while a read runs), the
// chips with the count of what they show, an optional search after the chips, the capped note, and the table in
// the shared list body. Where the body has 460 px or more the table takes the height left; below, the whole body
// scrolls and the table is 320 px high. A page configures it, gives it its table (setTable) and fills the figures
// and rows in rebuild().
class FinanceBookPage : public ErpPage
{
    Q_OBJECT
public:
    static constexpr int kTallFrom = 460;
    static constexpr int kShortListHeight = 320;

    ~FinanceBookPage() override;

    ErpStatCard *card(int index) const { return m_cards.value(index); }
    ErpChipGroup *chips() const { return m_chips; }
    QLabel *countLabel() const { return m_count; }
    QLabel *cappedLabel() const { return m_capped; }
    QPushButton *refreshButton() const { return m_refresh; }
    QPushButton *addButton() const { return m_add; }
    // The search field after the chips, when the page asked for one; none otherwise.
    QLineEdit *searchEdit() const { return m_search; }
    ErpPagedListBody *listBody() const { return m_body; }

protected:
    // onChip: a chip chosen (its code); onAdd: the add action and the empty state's.
    FinanceBookPage(FinanceBookConfig config, CappedListController *list, std::function<void(QString)> onChip,
                    std::function<void()> onAdd, QWidget *parent);
    // The table in the body; binds the list (rebuild on every change) and starts the first read.
    void setTable(ErpDataTableView *table, std::function<int()> shownRows);
    // A search field of `width` after the chips ("<area>Search"): every edit, Enter and its clear hand the text
    // to typed at once (the book is narrowed on the client, no request).
    void addSearch(const QString &hint, int width, std::function<void(QString)> typed);
    // What the frame shows of the list: the chosen chip, the shown count, the placeholders and the cap.
    void syncFrame(const QString &filter, int shown);
    // Empty state: nothing held at all (with the add action) or nothing that the filter passes.
    void setEmptyTexts(bool anyHeld, const QString &filteredTitle, const QString &filteredMessage,
                       const QString &emptyTitle, const QString &emptyMessage);
    // Card i's figure and its suffix, both a dash (no suffix) until a first read: a failed one is not a book of
    // zeros.
    void setFigure(int i, const QString &value, const QString &suffix = {});
    virtual void rebuild() = 0;

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FinanceBookConfig m_config;
    CappedListController *m_list;
    std::function<void()> m_onAdd;
    QWidget *m_column = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_add = nullptr;
    QList<ErpStatCard *> m_cards;
    ErpChipGroup *m_chips = nullptr;
    QHBoxLayout *m_filterRow = nullptr;
    QLineEdit *m_search = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_capped = nullptr;
    ErpPagedListBody *m_body = nullptr;
};
