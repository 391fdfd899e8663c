/*
 * Checks the CSV export from the inside out: the text of one cell, the bytes of a whole file, the
 * names and messages, saving to disk, and finally run(), which joins these steps and reports in a
 * toast. Before every test, init() points the process at a fresh temporary home, so files land in
 * a Downloads folder that does not exist yet. The saving tests read the folder back, both for
 * content and for anything left behind. save() and run() are awaited, while saveNow() answers
 * directly; both ways of saving give the path written, or an empty optional on failure.
 */
#include "app/screens/list/csv_exporter.h"
#include "erp_ui/components/erp_toast.h"

#include "erp_test_await.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonValue>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

class TestCsvExporter : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void buildByteForByte();
    void cell_data();
    void cell();
    void stamp();
    void saveWritesIntoDownloads();
    void saveFailureAnswersNone();
    void failedWriteLeavesNoPartialFile();
    void runReportsInToasts();

private:
    // Owns the home of the current test. Assigning the next one in init() destroys the old
    // QTemporaryDir, which deletes its folder with the files the last test wrote.
    std::unique_ptr<QTemporaryDir> m_home;
    // Gives the path without creating the folder, so that tests can check whether an export made
    // it.
    QString downloads() const { return m_home->path() + "/Downloads"; }
};

void TestCsvExporter::init()
{
    // A home of our own: the downloads folder is <home>/Downloads (no user-dirs file in its config).
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("HOME", m_home->path().toUtf8());
    // HOME alone is not enough: a configuration folder inherited from the environment could still
    // name some other downloads folder.
    qputenv("XDG_CONFIG_HOME", (m_home->path() + "/.config").toUtf8());
}

void TestCsvExporter::buildByteForByte()
{
    // The rows have 2, 2, 4, 1 and 0 cells under a header of two. None is padded or cut to fit, so
    // the empty row becomes a bare line end and the two null values become a single comma.
    const QList<CsvExporter::Row> rows{
        {QStringLiteral("可乐"), QStringLiteral("冰镇, \"大瓶\"")},
        {QVariant(), QVariant()},
        {12.0, qint64(3), true, 0.125},
        {QStringLiteral("第一行\n第二行")},
        {},
    };
    const QString content = CsvExporter::build({QStringLiteral("名称"), QStringLiteral("备注")}, rows);
    // The three leading bytes are the UTF-8 byte order mark. Lines end in CR LF, but the line feed
    // inside the quoted cell stays a lone LF, because it is part of the text.
    const QByteArray expected = QByteArray("\xEF\xBB\xBF") + QStringLiteral("名称,备注\r\n"
                                                                            "可乐,\"冰镇, \"\"大瓶\"\"\"\r\n"
                                                                            ",\r\n"
                                                                            "12.0,3,true,0.125\r\n"
                                                                            "\"第一行\n第二行\"\r\n"
                                                                            "\r\n")
                                                                 .toUtf8();
    QCOMPARE(content.toUtf8(), expected);

    // No rows: the header line alone, still ended by CR LF.
    QCOMPARE(CsvExporter::build({QStringLiteral("a")}, {}).toUtf8(), QByteArray("\xEF\xBB\xBF"
                                                                                "a\r\n"));
}

void TestCsvExporter::cell_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("field");
    QTest::newRow("plain") << QVariant(QStringLiteral("可乐")) << "可乐";
    QTest::newRow("none") << QVariant() << "";
    QTest::newRow("empty") << QVariant(QString()) << "";
    QTest::newRow("comma") << QVariant(QStringLiteral("a,b")) << "\"a,b\"";
    QTest::newRow("quote") << QVariant(QStringLiteral("5\" 屏")) << "\"5\"\" 屏\"";
    QTest::newRow("carriage return") << QVariant(QStringLiteral("a\rb")) << "\"a\rb\"";
    // A whole double keeps its ".0", so 12.0 and the integer 42 below are written differently.
    QTest::newRow("whole double") << QVariant(12.0) << "12.0";
    QTest::newRow("big double") << QVariant(1e21) << "1e+21";
    QTest::newRow("integer") << QVariant(qint64(-3)) << "-3";
    QTest::newRow("int") << QVariant(42) << "42";
    QTest::newRow("bool") << QVariant(false) << "false";
    QTest::newRow("json text") << QVariant(QJsonValue(QStringLiteral("x"))) << "x";
    QTest::newRow("json number") << QVariant(QJsonValue(-2.5)) << "-2.5";
    // Texts a spreadsheet would run as a formula get a leading "'"; numbers and plain numerals stay.
    QTest::newRow("equals") << QVariant(QStringLiteral("=HYPERLINK(\"http://x\")"))
                            << "\"'=HYPERLINK(\"\"http://x\"\")\"";
    // The apostrophe is added before the quoting, so it ends up inside the quotes: =1,2 becomes
    // '=1,2 and is then quoted for its comma.
    QTest::newRow("equals with comma") << QVariant(QStringLiteral("=1,2")) << "\"'=1,2\"";
    QTest::newRow("plus formula") << QVariant(QStringLiteral("+1+1")) << "'+1+1";
    QTest::newRow("minus formula") << QVariant(QStringLiteral("-2+3")) << "'-2+3";
    QTest::newRow("at") << QVariant(QStringLiteral("@SUM(A1)")) << "'@SUM(A1)";
    // A tab counts as a dangerous first character but does not call for quotes. The carriage
    // return in the next row needs both.
    QTest::newRow("tab") << QVariant(QStringLiteral("\t=1")) << "'\t=1";
    QTest::newRow("carriage return first") << QVariant(QStringLiteral("\r=1")) << "\"'\r=1\"";
    QTest::newRow("dash alone") << QVariant(QStringLiteral("-")) << "'-";
    QTest::newRow("json formula") << QVariant(QJsonValue(QStringLiteral("=1"))) << "'=1";
    // The sign alone does not decide. "-12.50" is a numeral and passes unchanged, trailing zero
    // included, while "-2+3" above is an expression and gets the apostrophe.
    QTest::newRow("numeral text") << QVariant(QStringLiteral("-12.50")) << "-12.50";
    QTest::newRow("plus numeral") << QVariant(QStringLiteral("+5")) << "+5";
    QTest::newRow("negative double") << QVariant(-5.5) << "-5.5";
    QTest::newRow("formula sign inside") << QVariant(QStringLiteral("a=b")) << "a=b";
    // Only the very first character is looked at; the blank is not skipped to find the equals sign
    // behind it.
    QTest::newRow("blank first") << QVariant(QStringLiteral(" =1")) << " =1";
    // A NUL is dropped, wherever it stands (also before a formula sign).
    QTest::newRow("nul") << QVariant(QStringLiteral("a") + QChar(0) + QStringLiteral("b")) << "ab";
    // The NUL has to go before the formula check. In the other order the check would see the NUL,
    // and the "=" would then come first in the file without its apostrophe.
    QTest::newRow("nul first") << QVariant(QChar(0) + QStringLiteral("=1")) << "'=1";
    QTest::newRow("json nul") << QVariant(QJsonValue(QStringLiteral("x") + QChar(0))) << "x";
}

void TestCsvExporter::cell()
{
    QFETCH(QVariant, value);
    QFETCH(QString, field);
    QCOMPARE(CsvExporter::cell(value), field);
}

void TestCsvExporter::stamp()
{
    QCOMPARE(CsvExporter::stamp(QDateTime(QDate(2025, 3, 7), QTime(9, 15, 2))), QStringLiteral("20250307_091502"));
    QCOMPARE(CsvExporter::stamp(QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59))), QStringLiteral("20251231_235959"));
    // The year is not padded to four digits, so the year 999 gives a date part of seven digits.
    QCOMPARE(CsvExporter::stamp(QDateTime(QDate(999, 1, 2), QTime(0, 0, 0))), QStringLiteral("9990102_000000"));
    // Called without a time, stamp() has no fixed result to compare, so only its form is checked.
    QVERIFY(QRegularExpression("^\\d{8}_\\d{6}$").match(CsvExporter::stamp()).hasMatch());

    QCOMPARE(CsvExporter::nothingMessage(QStringLiteral("商品")), QStringLiteral("当前没有可导出的商品"));
    QCOMPARE(CsvExporter::successMessage(3, QStringLiteral("/h/Downloads/a.csv")),
             QStringLiteral("已导出 3 条到 /h/Downloads/a.csv"));
    QCOMPARE(CsvExporter::failureMessage(), QStringLiteral("导出失败：无法写入文件"));
}

void TestCsvExporter::saveWritesIntoDownloads()
{
    // Makes sure that the folder is missing, so the save below has to create it.
    QVERIFY(!QDir(downloads()).exists());
    const QString content = CsvExporter::build({QStringLiteral("名称")}, {{QStringLiteral("可乐")}});
    const auto path = ERP_AWAIT(CsvExporter::save(QStringLiteral("商品列表_20250307_091502.csv"), content));
    QCOMPARE(path, std::optional<QString>(downloads() + QStringLiteral("/商品列表_20250307_091502.csv")));
    QFile f(*path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), content.toUtf8());
    f.close();

    // The same name again (two exports in one second): the first stays as it was, the second takes the next free
    // name, and so on.
    const QString second = CsvExporter::build({QStringLiteral("名称")}, {{QStringLiteral("雪碧")}});
    QCOMPARE(ERP_AWAIT(CsvExporter::save(QStringLiteral("商品列表_20250307_091502.csv"), second)),
             std::optional<QString>(downloads() + QStringLiteral("/商品列表_20250307_091502 (2).csv")));
    // The first file is read once more to show that the second save did not overwrite it.
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), content.toUtf8());
    f.close();
    QFile s2(downloads() + QStringLiteral("/商品列表_20250307_091502 (2).csv"));
    QVERIFY(s2.open(QIODevice::ReadOnly));
    QCOMPARE(s2.readAll(), second.toUtf8());
    QCOMPARE(ERP_AWAIT(CsvExporter::save(QStringLiteral("商品列表_20250307_091502.csv"), second)),
             std::optional<QString>(downloads() + QStringLiteral("/商品列表_20250307_091502 (3).csv")));
    // Hidden files are listed as well, so a forgotten temporary file would show up. The numbered
    // names sort first because a blank comes before a dot.
    QCOMPARE(QDir(downloads()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             (QStringList{"商品列表_20250307_091502 (2).csv", "商品列表_20250307_091502 (3).csv",
                          "商品列表_20250307_091502.csv"}));
    // The number goes before the last suffix, or at the end of a name without one: "a.b.csv" with
    // 12 becomes "a.b (12).csv".
    QCOMPARE(CsvExporter::freeName(QStringLiteral("报表"), 2), QStringLiteral("报表 (2)"));
    QCOMPARE(CsvExporter::freeName(QStringLiteral("a.b.csv"), 12), QStringLiteral("a.b (12).csv"));
}

void TestCsvExporter::saveFailureAnswersNone()
{
    // The downloads folder cannot be made: a file stands in its place.
    QFile blocker(downloads());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QCOMPARE(ERP_AWAIT(CsvExporter::save(QStringLiteral("a.csv"), QStringLiteral("x"))), std::optional<QString>());

    // The name is taken by a folder: the next free name, the folder left alone.
    QVERIFY(blocker.remove());
    QVERIFY(QDir().mkpath(downloads() + "/a.csv"));
    QCOMPARE(CsvExporter::saveNow(QStringLiteral("a.csv"), QStringLiteral("x")),
             std::optional<QString>(downloads() + "/a (2).csv"));
    QVERIFY(QFileInfo(downloads() + "/a.csv").isDir());
}

void TestCsvExporter::failedWriteLeavesNoPartialFile()
{
    QVERIFY(QDir().mkpath(downloads()));
    const QString path = downloads() + "/a.csv";
    QVERIFY(CsvExporter::saveNow(QStringLiteral("a.csv"), QStringLiteral("旧内容")));

    // A full disk, as the process sees it: writes beyond 4 KiB fail.
    std::signal(SIGXFSZ, SIG_IGN);
    // SIGXFSZ is ignored above because its default action ends the process; with it ignored, an
    // oversized write returns an error that the exporter can handle. The old limit is kept here to
    // be put back.
    rlimit old{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again without privileges.
    small.rlim_cur = 4096;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    // 20000 one-byte characters are far beyond the 4096 bytes allowed, so the write fails partway
    // and not at the opening of the file.
    const auto written = CsvExporter::saveNow(QStringLiteral("a.csv"), QString(20000, QLatin1Char('x')));
    // Restored before the result is checked: a failing QCOMPARE leaves the function at once, and
    // the small limit would then stay in force for the rest of the run.
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &old), 0);

    QCOMPARE(written, std::optional<QString>());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(f.readAll()), QStringLiteral("旧内容"));
    // The older file must be the sole entry, hidden ones included: no half-written "a (2).csv" and
    // no temporary file.
    QCOMPARE(QDir(downloads()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.csv"});
}

void TestCsvExporter::runReportsInToasts()
{
    QWidget window;
    // The host and the page are siblings under one window, and run() is given the page alone, so
    // it has to find the host from there. The window owns both.
    auto *host = new ErpToastHost(&window);
    auto *page = new QWidget(&window);
    window.resize(800, 600);
    window.show();
    const QStringList headers{QStringLiteral("名称"), QStringLiteral("库存")};

    // Nothing loaded: a warning, no file, and no follow-up for the page.
    QVERIFY(!ERP_AWAIT(CsvExporter::run(page, QStringLiteral("商品列表_x.csv"), headers, QStringLiteral("商品"), {})));
    QCOMPARE(host->currentText(), QStringLiteral("当前没有可导出的商品"));
    QCOMPARE(host->currentKind(), std::optional(ErpToastKind::warning));
    QVERIFY(!QDir(downloads()).exists());

    const QList<CsvExporter::Row> rows{
        {QStringLiteral("可乐"), 12.0}, {QStringLiteral("雪碧"), 3}, {QStringLiteral("=1+1"), -2}};
    QVERIFY(ERP_AWAIT(CsvExporter::run(page, QStringLiteral("商品列表_x.csv"), headers, QStringLiteral("商品"), rows)));
    const QString path = downloads() + QStringLiteral("/商品列表_x.csv");
    // The 3 counts the data rows without the header line.
    QCOMPARE(host->currentText(), QStringLiteral("已导出 3 条到 ") + path);
    QCOMPARE(host->currentKind(), std::optional(ErpToastKind::success));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), CsvExporter::build(headers, rows).toUtf8());
    f.close();

    // A failed write is said, and answered as such so that the page adds nothing over it.
    QVERIFY(QDir(downloads()).removeRecursively());
    QFile blocker(downloads());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(!ERP_AWAIT(CsvExporter::run(page, QStringLiteral("blocked.csv"), headers, QStringLiteral("商品"), rows)));
    QCOMPARE(host->currentText(), QStringLiteral("导出失败：无法写入文件"));
    QCOMPARE(host->currentKind(), std::optional(ErpToastKind::error));
}

QTEST_MAIN(TestCsvExporter)
#include "tst_csv_exporter.moc"
