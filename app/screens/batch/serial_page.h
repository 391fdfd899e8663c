#pragma once

#include "app/models/serial.h"
#include "app/screens/list/erp_data_table.h"
#include "erp_ui/layout/erp_page.h"

class ErpApiClient;
class ErpPagedListBody;
class ErpSession;
class ErpTabView;
class ListPageScaffold;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class SerialController;

// "batch.serials" and "batch.lookup": the serial-number ledger (the first 200 numbers, not paged) and the trace
// of one number with its product, place, sale and warranty. Each key has a page of its own that opens on its tab
// (held to 0 .. 1); both read the ledger after they are created, and make a tab's widgets when it is first opened.
// The trace asks the server only when traced.
class SerialPage : public ErpPage
{
    Q_OBJECT
public:
    enum Tab { ledgerTab, traceTab };
    enum class TraceFace { tracing, error, placeholder, notFound, found };

    SerialPage(ErpApiClient &api, ErpSession &session, int initialTab, QWidget *parent = nullptr);
    SerialPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr)
        : SerialPage(api, session, ledgerTab, parent)
    {
    }

    SerialController *controller() const { return m_controller; }
    ErpTabView *tabs() const { return m_tabs; }
    // The ledger's parts, made now when its tab has not been opened yet.
    ErpDataTable<SerialRow> *table() const;
    ErpPagedListBody *listBody() const;
    TraceFace traceFace() const { return m_traceFace; }

    static QColor ledgerColor(const QString &status);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildLedger();
    QWidget *buildTrace();
    void rebuild();
    void rebuildTrace();
    QWidget *foundView(const SerialLookup &result);
    void runTrace();

    SerialController *m_controller;
    ErpTabView *m_tabs;

    QWidget *m_ledgerHead = nullptr;
    QLabel *m_ledgerCount = nullptr;
    QLabel *m_capped = nullptr;
    ListPageScaffold *m_parts = nullptr; // made with the ledger's tab
    ErpDataTable<SerialRow> *m_table = nullptr;
    ErpPagedListBody *m_body = nullptr;

    QWidget *m_traceView = nullptr;
    bool m_traceShown = false;
    QLineEdit *m_field = nullptr;
    QPushButton *m_traceButton = nullptr;
    QPushButton *m_clear = nullptr;
    QPushButton *m_traceRefresh = nullptr;
    QString m_tracedNumber; // the number whose trace is shown or runs
    QStackedWidget *m_panel = nullptr;
    QWidget *m_tracingFace = nullptr;
    QLabel *m_errorText = nullptr;
    QWidget *m_errorFace = nullptr;
    QWidget *m_placeholderFace = nullptr;
    QLabel *m_notFoundText = nullptr;
    QLabel *m_notFoundNumber = nullptr;
    QWidget *m_notFoundFace = nullptr;
    QScrollArea *m_foundFace = nullptr;
    TraceFace m_traceFace = TraceFace::placeholder;
    quint64 m_shownTrace = 0; // the trace the found view was built for
};
