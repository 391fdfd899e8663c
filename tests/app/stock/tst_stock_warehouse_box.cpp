#include "app/models/stock_warehouse.h"
#include "app/screens/list/list_page_parts.h"
#include "widget_input.h"

#include <QSignalSpy>
#include <QtTest>

class TestStockWarehouseBox : public QObject
{
    Q_OBJECT
private slots:
    void showsWithoutSignallingAndSaysWhatIsPicked();
};

void TestStockWarehouseBox::showsWithoutSignallingAndSaysWhatIsPicked()
{
    ListIdFilterBox box(QStringLiteral("全部调出仓"));
    QSignalSpy chosen(&box, &ListIdFilterBox::chosen);
    QCOMPARE(box.count(), 1);
    QCOMPARE(box.itemText(0), QStringLiteral("全部调出仓"));

    box.setWarehouses(QList<StockWarehouse>{{1, "米东总仓"}, {2, "旗舰店前仓"}});
    box.setChosen(2);
    QCOMPARE(box.currentText(), QStringLiteral("旗舰店前仓"));
    // Options that arrive again, or anew with the chosen one among them, keep the choice.
    box.setWarehouses(QList<StockWarehouse>{{3, "喀什仓"}, {2, "旗舰店前仓"}});
    QCOMPARE(box.chosenId(), std::optional<qint64>(2));
    QCOMPARE(box.count(), 3);
    // A choice that is not among the options shows the first entry.
    box.setChosen(9);
    QCOMPARE(box.currentIndex(), 0);
    QCOMPARE(box.chosenId(), std::nullopt);
    QCOMPARE(chosen.size(), 0); // shown, not chosen

    erpChoose(&box, 1);
    erpChoose(&box, 0);
    QCOMPARE(chosen.size(), 2);
    QCOMPARE(chosen.at(0).at(0).value<std::optional<qint64>>(), std::optional<qint64>(3));
    QCOMPARE(chosen.at(1).at(0).value<std::optional<qint64>>(), std::nullopt);
}

QTEST_MAIN(TestStockWarehouseBox)
#include "tst_stock_warehouse_box.moc"
