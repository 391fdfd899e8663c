// The icon face taken from its TrueType file where the system also has it as WOFF and WOFF2, and nothing else left
// out of the font list. Its own program: the choice is made before the application object, as the console does.
#include "erp_ui/tokens/erp_font_files.h"
#include "erp_ui/tokens/erp_icons.h"

#include <fontconfig/fontconfig.h>

#include <QApplication>
#include <QImage>
#include <QSet>
#include <QStandardPaths>
#include <QtTest>

namespace {
// Holds what erpPreferPlainIconFontFile() returned in main, before the application object existed,
// so the slots can weigh the font list against it.
bool g_applied = false;

// A null family leaves the pattern empty, which matches every font, and a null config means
// fontconfig's current one. The set counts a file once even when it holds several faces.
QSet<QString> fontFiles(FcConfig *config, const char *family)
{
    FcPattern *pattern = FcPatternCreate();
    if (family)
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family));
    FcObjectSet *objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet *set = FcFontList(config, pattern, objects);
    QSet<QString> files;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8 *file = nullptr;
        // The string belongs to the font set, so it is copied into a QString before the set is
        // destroyed below.
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
            files.insert(QString::fromLocal8Bit(reinterpret_cast<const char *>(file)));
    }
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return files;
}

bool trueTypeCopyInstalled()
{
    return !QStandardPaths::locate(
                QStandardPaths::GenericDataLocation,
                QStringLiteral("fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"))
                .isEmpty();
}
} // namespace

class TestErpFontFiles : public QObject
{
    Q_OBJECT
private slots:
    void iconFaceComesFromItsTrueTypeFile();
    void onlyTheIconFacesWebCopiesAreLeftOut();
    void iconsStillDraw();
};

void TestErpFontFiles::iconFaceComesFromItsTrueTypeFile()
{
    if (!trueTypeCopyInstalled())
        QSKIP("the icon font's TrueType file is not installed here");
    QVERIFY(g_applied);
    const QSet<QString> files = fontFiles(nullptr, "Material Icons");
    QVERIFY(!files.isEmpty());
    for (const QString &f : files)
        QVERIFY2(f.endsWith(QLatin1String(".ttf")), qPrintable(f));
}

void TestErpFontFiles::onlyTheIconFacesWebCopiesAreLeftOut()
{
    // The system's own list, read afresh, against the one the console reads.
    FcConfig *fresh = FcInitLoadConfigAndFonts();
    QVERIFY(fresh);
    // The paths are copied out here because the configuration is destroyed on the next line.
    QSet<QString> expected = fontFiles(fresh, nullptr);
    FcConfigDestroy(fresh);
    QSet<QString> left;
    for (const QString &f : std::as_const(expected))
        if (f.contains(QLatin1String("/woff/material-design-icons-iconfont/")))
            left.insert(f);
    // With the TrueType file present this fails in one case only: the preference was applied, yet
    // the fresh list held no web copy to leave out.
    if (trueTypeCopyInstalled())
        QVERIFY(!left.isEmpty() || !g_applied);
    expected.subtract(left);
    // Comparing whole sets catches both a font that went missing and a web copy that stayed.
    QCOMPARE(fontFiles(nullptr, nullptr), expected);
}

void TestErpFontFiles::iconsStillDraw()
{
    if (ErpIcons::family().isEmpty())
        QSKIP("no icon font installed here");
    const QImage image = ErpIcons::pixmap(QStringLiteral("check"), Qt::black, 24).toImage();
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += qAlpha(image.pixel(x, y)) > 0;
    // A 24 pixel icon has 576 pixels at a scale of one, so more than 10 with some alpha rules out
    // an empty picture.
    QVERIFY(inked > 10);
}

int main(int argc, char **argv)
{
    // Runs ahead of QApplication, which is why main is written out instead of using QTEST_MAIN.
    g_applied = erpPreferPlainIconFontFile();
    QApplication app(argc, argv);
    TestErpFontFiles test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_erp_font_files.moc"
