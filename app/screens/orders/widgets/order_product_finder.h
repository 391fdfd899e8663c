#pragma once

#include "app/models/order_draft.h"
#include "erp_core/scan/erp_barcode_api.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QStyledItemDelegate>
#include <QWidget>

#include <chrono>
#include <optional>

class ErpBusyRing;
class ErpDebouncer;
class ErpElidedLabel;
class ErpScannerBuffer;
class ErpTintBox;
class OrderDraftController;
class QLineEdit;
class QListView;

// The hits of a product search, as the finder lists them.
class OrderHitModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        NameRole = Qt::DisplayRole,
        MetaRole = Qt::UserRole + 1, // barcode (or "无条码"), " · " and the unit
        StockRole,                   // "库存 12"
        StockOutRole,                // at or below 0: shown in amber
        PriceRole,                   // "¥29.90"
        CodeHitRole,                 // the query is the barcode or product code, or inside one
    };

    explicit OrderHitModel(bool purchase, QObject *parent = nullptr);

    void setHits(const QList<QJsonObject> &hits, const QString &query);
    QJsonObject hit(int row) const { return m_hits.value(row); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    bool m_purchase;
    QList<QJsonObject> m_hits;
    QString m_query;
};

// Draws one hit in two dense lines: the name; the "条码命中" mark, barcode, unit and stock; the price at the end.
class OrderHitDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int kRowHeight = 46;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// Finds products for the order: a search as the user types (300 ms after the last key) or on Enter, the barcode
// lookup of scanned codes with their pack units, and the list of hits under the field. Whatever it finds goes
// onto the draft. A scanner typing into the field is told from a person by the field's scanner buffer; a scan
// made while no field has the focus arrives through scanAdd().
//
// An addition (a scan, an exact barcode hit, a tap on a hit), Enter and clearing the field cancel a scheduled
// search and drop a running one, so a code is never added twice and no stale hits reappear.
class OrderProductFinder : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSearchDelay{300};
    static constexpr int kListMaxHeight = 180;

    OrderProductFinder(ErpApiClient &api, OrderDraftController &draft, bool purchase, QWidget *parent = nullptr);
    ~OrderProductFinder() override;

    // Looks a scanned code up and adds its product; an unknown code is searched for instead.
    QCoro::Task<void> scanAdd(QString code);
    // Searches for the trimmed text and shows the hits; one hit whose barcode is the text is added at once.
    QCoro::Task<void> doSearch(QString text);

    QLineEdit *searchField() const { return m_search; }
    QListView *hitList() const { return m_list; }
    OrderHitModel *hits() const { return m_model; }
    QList<QJsonObject> results() const { return m_results; }
    std::optional<QString> lastQuery() const { return m_lastQuery; }
    bool isSearching() const { return m_searchRunning || m_lookups > 0; }
    bool searchScheduled() const;
    bool showsHits() const;
    // The not-found notice, empty when none shows.
    QString notice() const;

    // The stock shown for a hit: "instock", else the sum of its "stock" list, else 0.
    static double stockOf(const QJsonObject &product);
    // The query is the product's barcode or product code, or is contained in a non-empty one.
    static bool isCodeHit(const QJsonObject &product, const QString &query);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    // After a product was put on the order by this finder.
    void added();

private:
    void onEdited(const QString &text);
    void onSubmitted();
    void addProduct(const QJsonObject &product, std::optional<OrderPackUnit> pack);
    void clearResults();
    void redraw();

    ErpBarcodeApi m_barcodes;
    OrderDraftController &m_draft;
    bool m_purchase;
    QList<QJsonObject> m_results;
    std::optional<QString> m_lastQuery;
    int m_searchSeq = 0;
    bool m_searchRunning = false;
    int m_lookups = 0;

    QLineEdit *m_search;
    ErpBusyRing *m_ring;
    QListView *m_list;
    ErpTintBox *m_listBox;
    OrderHitModel *m_model;
    ErpTintBox *m_notFound;
    ErpElidedLabel *m_notFoundText;
    ErpDebouncer *m_debouncer;
    ErpScannerBuffer *m_buffer;
};
