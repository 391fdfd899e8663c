// The include rules of the app's folders, read from the sources: an area's screens include the list home, the
// shared folder and their own area, and of another area only a page they push; records, readers and list state
// sit in layers that never include a layer above them, so no two folders include each other.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

class TestIncludeRules : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void screensIncludeOnlyPagesOfOtherAreas();
    void layersIncludeNothingAbove_data();
    void layersIncludeNothingAbove();
    void screensLeaveServerCallsToControllers();
    void areasGrowNoListFrameOfTheirOwn();
    void areasKeepNoListKitOrControllerOfTheirOwn();
    void controllersLiveInAFolder();

private:
    // The app sources below folder (e.g. "screens/") whose text matches pattern, sorted.
    QStringList sourcesMatching(const QString &folder, const QRegularExpression &pattern) const;
    QHash<QString, QString> m_texts;
    // Every app source (path below app/, e.g. "screens/sales/sales_page.cpp") with the app headers it includes by
    // their library name ("app/screens/list/erp_data_table.h").
    QHash<QString, QStringList> m_includes;
};

void TestIncludeRules::initTestCase()
{
    const QString root = QStringLiteral(ERP_SOURCE_DIR "/app/");
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+\"(app/[^\"]+)\""),
                                            QRegularExpression::MultilineOption);
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        const QString text = QString::fromUtf8(file.readAll());
        QStringList found;
        for (auto m = include.globalMatch(text); m.hasNext();)
            found.append(m.next().captured(1));
        m_includes.insert(path.mid(root.size()), found);
        m_texts.insert(path.mid(root.size()), text);
    }
    QVERIFY(m_includes.size() > 100);
}

void TestIncludeRules::screensIncludeOnlyPagesOfOtherAreas()
{
    // The folders every area may include whole: the list home and the parts and dialogs two areas share.
    const QStringList common{QStringLiteral("list"), QStringLiteral("shared")};
    QStringList broken;
    for (auto it = m_includes.cbegin(); it != m_includes.cend(); ++it) {
        const QStringList parts = it.key().split(QLatin1Char('/'));
        if (parts.size() < 3 || parts[0] != QLatin1String("screens"))
            continue; // the shell, the sign-in page and the page table stand above the areas
        const QString area = parts[1];
        for (const QString &header : it.value()) {
            if (!header.startsWith(QLatin1String("app/screens/")))
                continue;
            const QStringList target = header.split(QLatin1Char('/'));
            const QString targetArea = target.size() > 3 ? target[2] : QString();
            // The list home and the shared folder include no area at all; an area includes them, its own folder
            // and of another area only a page it pushes.
            const bool allowed = common.contains(area)
                                     ? common.contains(targetArea)
                                     : targetArea == area || common.contains(targetArea) ||
                                           (!targetArea.isEmpty() && header.endsWith(QLatin1String("_page.h")));
            if (!allowed)
                broken.append(it.key() + QStringLiteral(" includes ") + header);
        }
    }
    broken.sort();
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QLatin1Char('\n'))));
}

void TestIncludeRules::layersIncludeNothingAbove_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("allowed");
    QTest::newRow("utils") << QStringLiteral("utils") << QStringList{QStringLiteral("utils")};
    QTest::newRow("models") << QStringLiteral("models")
                            << QStringList{QStringLiteral("models"), QStringLiteral("utils")};
    QTest::newRow("state") << QStringLiteral("state")
                           << QStringList{QStringLiteral("state"), QStringLiteral("models"), QStringLiteral("utils")};
}

void TestIncludeRules::layersIncludeNothingAbove()
{
    QFETCH(QString, folder);
    QFETCH(QStringList, allowed);
    QStringList broken;
    for (auto it = m_includes.cbegin(); it != m_includes.cend(); ++it) {
        if (!it.key().startsWith(folder + QLatin1Char('/')))
            continue;
        for (const QString &header : it.value())
            if (!allowed.contains(header.section(QLatin1Char('/'), 1, 1)))
                broken.append(it.key() + QStringLiteral(" includes ") + header);
    }
    broken.sort();
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QLatin1Char('\n'))));
}

QStringList TestIncludeRules::sourcesMatching(const QString &folder, const QRegularExpression &pattern) const
{
    QStringList found;
    for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it)
        if (it.key().startsWith(folder) && pattern.match(it.value()).hasMatch())
            found.append(it.key());
    found.sort();
    return found;
}

// Reads of the server and their request numbering live in controllers (app/state/): no screen calls the client.
void TestIncludeRules::screensLeaveServerCallsToControllers()
{
    static const QRegularExpression call(
        QStringLiteral("\\b(m_api|api\\(\\)|api|m_client|client)\\s*(\\.|->)\\s*(get|post|put|del|patch)\\s*\\("));
    QStringList broken;
    for (const QString &file : sourcesMatching(QStringLiteral("screens/"), call))
        broken.append(file + QStringLiteral(" calls the server client: move the read into a controller"));
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QLatin1Char('\n'))));
}

// One list frame for every list page, in the list home: an area folder defines no frame or list base of its own.
void TestIncludeRules::areasGrowNoListFrameOfTheirOwn()
{
    static const QRegularExpression frame(
        QStringLiteral("^\\s*(class|struct)\\s+\\w*(Scaffold|ListBase|ListFrame|BookPage|ListControllerBase)\\b[^;]*$"),
        QRegularExpression::MultilineOption);
    QStringList broken;
    for (const QString &file : sourcesMatching(QStringLiteral("screens/"), frame)) {
        const QString area = file.section(QLatin1Char('/'), 1, 1);
        if (area != QLatin1String("list") && area != QLatin1String("shared"))
            broken.append(file + QStringLiteral(" defines a list frame: build it in app/screens/list/"));
    }
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QLatin1Char('\n'))));
}

void TestIncludeRules::areasKeepNoListKitOrControllerOfTheirOwn()
{
    // An area's own way of building or binding a list body is a list frame by another name.
    static const QRegularExpression kit(
        QStringLiteral("^[A-Za-z][^;(]*\\s\\**(\\w*ListBody|bind\\w*List\\w*|make\\w*ListView|listBody)\\s*\\("),
        QRegularExpression::MultilineOption);
    static const QRegularExpression controller(QStringLiteral("^\\s*(class|struct)\\s+\\w*Controller\\b[^;]*$"),
                                               QRegularExpression::MultilineOption);
    QStringList broken;
    for (const QString &file : sourcesMatching(QStringLiteral("screens/"), kit)) {
        const QString area = file.section(QLatin1Char('/'), 1, 1);
        if (file.endsWith(QLatin1String(".h")) && area != QLatin1String("list") && area != QLatin1String("shared"))
            broken.append(file + QStringLiteral(" builds or binds list bodies of its own: use the list home's"));
    }
    for (const QString &file : sourcesMatching(QStringLiteral("screens/"), controller))
        broken.append(file + QStringLiteral(" defines a controller: controllers live in app/state/"));
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QLatin1Char('\n'))));
}

void TestIncludeRules::controllersLiveInAFolder()
{
    // The list bases in state/list/, every other controller in its area's folder: none at the top of state/.
    QStringList broken;
    for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it)
        if (it.key().startsWith(QLatin1String("state/")) && it.key().count(QLatin1Char('/')) < 2)
            broken.append(it.key() +
                          QStringLiteral(" stands at the top of state/: put it in state/list/ or its area's"));
    broken.sort();
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestIncludeRules)
#include "tst_include_rules.moc"
