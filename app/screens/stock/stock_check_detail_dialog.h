#pragma once

#include "app/models/stock_check.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/tokens/erp_style.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>

#include <optional>

template <typename T> class ErpDataTable;
class ErpStatusBadge;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class StockCheckController;

// One stock count: its header, a summary of its differences, its lines with book quantity, counted quantity and
// difference, and the workflow steps its state allows, each asked first. Every detail answer that names the
// count's state updates the header and the steps offered, so that after a step the dialog offers what the
// count now allows; when the answer after a step does not say the new state, the dialog closes and the list
// shows it. While a step runs nothing closes the dialog; afterwards any way of closing it answers whether a
// step succeeded (the page then reloads its list).
class StockCheckDetailDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    StockCheckDetailDialog(StockCheckRow row, StockCheckController *controller, QWidget *parent = nullptr);
    ~StockCheckDetailDialog() override;

    // Opens the dialog over parent and answers whether a step succeeded.
    static QCoro::Task<bool> ask(QWidget *parent, StockCheckRow row, StockCheckController *controller);

    const StockCheckRow &row() const { return m_row; }
    const QList<StockCheckItem> &lines() const { return m_lines; }
    bool isLoading() const { return m_loading; }
    std::optional<QString> error() const { return m_error; }
    bool changed() const { return m_changed; }
    // The steps the buttons offer now (none while the count's state after a step is not yet read).
    QList<StockCheckAction> offeredActions() const;

    QSize sizeHint() const override;
    void reject() override;

private:
    struct ActionText {
        QString button;
        QString icon;
        ErpButtonKind kind;
        QString name;
        QString question;
        QString success;
    };
    static ActionText textOf(StockCheckAction action);

    void buildUi();
    QWidget *buildContent();
    void redraw();
    void rebuildHeader();
    void rebuildActions();
    // Reads the count again; answers whether the answer said the count's state.
    QCoro::Task<bool> load();
    QCoro::Task<void> confirmAndRun(StockCheckAction action);
    QCoro::Task<void> run(StockCheckAction action);

    StockCheckRow m_row;
    QPointer<StockCheckController> m_controller;
    QList<StockCheckItem> m_lines;
    bool m_loading = true;
    bool m_changed = false;
    bool m_stateStale = false;
    quint64 m_loadSeq = 0;
    std::optional<QString> m_error;
    int m_maxHeight;

    ErpStatusBadge *m_badge = nullptr;
    QProgressBar *m_progress = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_errorFace = nullptr;
    QLabel *m_errorText = nullptr;
    QPushButton *m_retry = nullptr;
    QWidget *m_skeletonFace = nullptr;
    QWidget *m_linesFace = nullptr;
    QLabel *m_chipValues[4] = {};
    QWidget *m_frozen = nullptr;
    QLabel *m_notes = nullptr;
    QStackedWidget *m_linesStack = nullptr;
    ErpDataTable<StockCheckItem> *m_table = nullptr;
    QLabel *m_noLines = nullptr;
    QHBoxLayout *m_actionRow = nullptr;
    QLabel *m_ended = nullptr;
    QList<QPushButton *> m_buttons;
};
