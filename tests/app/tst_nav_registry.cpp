/*
 * Checks the application's menu registry and the filter that cuts it down to what a user may see.
 * The filter takes the groups and two predicates, one for permissions and one for plugins, and
 * returns the remaining groups in registry order. The tests pin group labels and item totals, so a
 * change to the menu shows up here as a changed number.
 */
#include "app/screens/shared/nav_registry.h"
#include "erp_ui/layout/erp_nav.h"

#include <QSet>
#include <QtTest>

class TestNavRegistry : public QObject
{
    Q_OBJECT
private slots:
    void filter_data();
    void filter();
    void keysAreUniqueAndPrefixed();
    void filterRules();
};

namespace {
int itemCount(const QList<ErpNavGroup> &groups)
{
    int n = 0;
    for (const auto &g : groups)
        n += g.items.size();
    return n;
}
// The returned predicate holds its own copy of the set, so it stays usable after perms is gone. An
// empty permission is granted to everyone, and "*" grants whatever is asked.
ErpNavTest grants(const QStringList &perms)
{
    const QSet<QString> set(perms.begin(), perms.end());
    return [set](const QString &p) { return p.isEmpty() || set.contains("*") || set.contains(p); };
}
} // namespace

void TestNavRegistry::filter_data()
{
    QTest::addColumn<QStringList>("permissions");
    QTest::addColumn<QStringList>("plugins");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<int>("items");
    QTest::newRow("nothing") << QStringList{} << QStringList{} << QStringList{"经营概览", "POS 收银"} << 5;
    QTest::newRow("all with plugin") << QStringList{"*"} << QStringList{"lot_expiry"}
                                     << QStringList{"经营概览", "POS 收银", "销售管理",   "采购管理",   "库存管理",
                                                    "财务管理", "基础资料", "客户与营销", "批次序列号", "系统管理"}
                                     << 78;
    QTest::newRow("all without plugin") << QStringList{"*"} << QStringList{}
                                        << QStringList{"经营概览", "POS 收银", "销售管理",   "采购管理", "库存管理",
                                                       "财务管理", "基础资料", "客户与营销", "系统管理"}
                                        << 74; // the batch group (3) and the expiry item are gone
    // The 5 items open to everyone plus the 3 of the batch group make 8; the expiry item stays
    // hidden because the plugin alone does not grant it.
    QTest::newRow("plugin only") << QStringList{} << QStringList{"lot_expiry"}
                                 << QStringList{"经营概览", "POS 收银", "批次序列号"} << 8;
}

void TestNavRegistry::filter()
{
    QFETCH(QStringList, permissions);
    QFETCH(QStringList, plugins);
    QFETCH(QStringList, groups);
    QFETCH(int, items);
    const QSet<QString> pl(plugins.begin(), plugins.end());
    const auto out = applyPermissionFilter(quarnMenuRegistry(), grants(permissions),
                                           [pl](const QString &p) { return pl.contains(p); });
    QStringList labels;
    for (const auto &g : out)
        labels << g.label;
    QCOMPARE(labels, groups);
    QCOMPARE(itemCount(out), items);
    // Both rows without permissions, with and without the plugin, must begin with the same two
    // open groups: 2 + 3 = 5 items.
    if (permissions.isEmpty()) {
        QCOMPARE(out[0].items.size(), 2);
        QCOMPARE(out[1].items.size(), 3);
    }
}

void TestNavRegistry::keysAreUniqueAndPrefixed()
{
    QSet<QString> keys;
    for (const auto &g : quarnMenuRegistry())
        for (const auto &i : g.items) {
            QVERIFY2(!keys.contains(i.key), qPrintable(i.key));
            keys.insert(i.key);
            // An item key starts with its group's key and a dot; "cloud." keys are let through in
            // the "purchases" group only.
            QVERIFY(i.key.startsWith(g.key + ".") || (g.key == "purchases" && i.key.startsWith("cloud.")));
        }
    // The same 78 is expected by the "all with plugin" row, so adding a menu item means changing
    // both numbers, and the 74 as well if the item needs no plugin.
    QCOMPARE(keys.size(), 78);
    QCOMPARE(quarnMenuRegistry().size(), 10);
}

void TestNavRegistry::filterRules()
{
    // An item needing two permissions needs both: "stock.checks" needs its own and its group's.
    auto hasStockChecks = [](const QStringList &perms) {
        for (const auto &g :
             applyPermissionFilter(quarnMenuRegistry(), grants(perms), [](const QString &) { return true; }))
            for (const auto &i : g.items)
                if (i.key == "stock.checks")
                    return true;
        return false;
    };
    // The plugin predicate answers true throughout, so permissions alone decide these three cases.
    QVERIFY(!hasStockChecks({"stock_checks.view"}));
    QVERIFY(!hasStockChecks({"stock.view"}));
    QVERIFY(hasStockChecks({"stock.view", "stock_checks.view"}));

    // A granted group whose items all need missing permissions disappears; the input stays unchanged.
    const QList<ErpNavGroup> reg{
        {"g", "G", "x", {{"g.a", "A", "x", QString("a.view"), std::nullopt}}, QString("g.view"), std::nullopt},
        {"h", "H", "x", {{"h.a", "A", "x", std::nullopt, std::nullopt}}, std::nullopt, std::nullopt}};
    const auto copy = reg;
    // "g.view" opens group g, but its only item wants "a.view", so g is left empty and dropped.
    // Group h names neither a permission nor a plugin and stays, although this plugin predicate
    // refuses everything.
    const auto out = applyPermissionFilter(reg, grants({"g.view"}), [](const QString &) { return false; });
    QCOMPARE(out.size(), 1);
    QCOMPARE(out[0].key, QStringLiteral("h"));
    QCOMPARE(reg, copy);
    QVERIFY(applyPermissionFilter({}, grants({"*"}), [](const QString &) { return true; }).isEmpty());
}

QTEST_MAIN(TestNavRegistry)
#include "tst_nav_registry.moc"
