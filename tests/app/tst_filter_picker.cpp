#include "app/screens/master/widgets/filter_picker.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QtTest>

class TestFilterPicker : public QObject
{
    Q_OBJECT
private slots:
    void optionsAndChoice();
};

void TestFilterPicker::optionsAndChoice()
{
    QComboBox box;
    QSignalSpy changed(&box, &QComboBox::currentIndexChanged);
    const QList<QPair<qint64, QString>> two{{1, "米东总仓"}, {2, "旗舰店前仓"}};
    erpSyncFilterPicker(&box, "全部仓库", two, 2);
    QCOMPARE(box.count(), 3);
    QCOMPARE(box.itemText(0), QStringLiteral("全部仓库"));
    QVERIFY(!box.itemData(0).isValid());
    QCOMPARE(box.currentIndex(), 2);

    // The same options again: the entries stay (an open list is not rebuilt under the pointer).
    box.setItemData(1, QStringLiteral("marker"), Qt::ToolTipRole);
    erpSyncFilterPicker(&box, "全部仓库", two, std::nullopt);
    QCOMPARE(box.itemData(1, Qt::ToolTipRole).toString(), QStringLiteral("marker"));
    QCOMPARE(box.currentIndex(), 0);

    // Other options: rebuilt; an id that is not among them shows the first entry.
    erpSyncFilterPicker(&box, "全部仓库", {{1, "米东总仓"}, {3, "喀什仓"}}, 2);
    QCOMPARE(box.count(), 3);
    QCOMPARE(box.itemText(2), QStringLiteral("喀什仓"));
    QCOMPARE(box.currentIndex(), 0);
    erpSyncFilterPicker(&box, "全部仓库", {}, std::nullopt);
    QCOMPARE(box.count(), 1);
    QCOMPARE(changed.size(), 0);
}

QTEST_MAIN(TestFilterPicker)
#include "tst_filter_picker.moc"
