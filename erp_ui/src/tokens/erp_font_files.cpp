#include "erp_font_files.h"

#include <fontconfig/fontconfig.h>

#include <QByteArray>
#include <QFileInfo>

namespace {
// Where Debian's icon-font package puts each format of the one face, under a font folder.
constexpr const char *kTrueTypeCopy = "/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";
constexpr const char *kWebCopies = "/woff/material-design-icons-iconfont/";
} // namespace

bool erpPreferPlainIconFontFile()
{
    // Fontconfig hands Qt the WOFF2 copy of the icon face; FreeType then inflates the whole file (brotli) before the
    // first glyph, a large share of the sign-in page's first paint. The same face as TrueType is only mapped.
    FcConfig *config = FcInitLoadConfig();
    if (!config)
        return false;
    QByteArray rules;
    FcStrList *dirs = FcConfigGetFontDirs(config);
    while (FcChar8 *dir = FcStrListNext(dirs)) {
        const QByteArray folder(reinterpret_cast<const char *>(dir));
        if (!QFileInfo::exists(QString::fromLocal8Bit(folder + kTrueTypeCopy)))
            continue;
        // A glob of fontconfig's own: only the literal folder, no pattern characters from the path.
        QByteArray glob = folder + kWebCopies;
        if (glob.contains('*') || glob.contains('?') || glob.contains('[') || glob.contains('<') || glob.contains('&'))
            continue;
        rules += "<glob>" + glob + "*</glob>";
    }
    FcStrListDone(dirs);
    bool applied = false;
    if (!rules.isEmpty()) {
        const QByteArray xml = "<?xml version=\"1.0\"?><fontconfig><selectfont><rejectfont>" + rules +
                               "</rejectfont></selectfont></fontconfig>";
        applied = FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8 *>(xml.constData()), FcFalse);
    }
    if (!applied || !FcConfigBuildFonts(config) || !FcConfigSetCurrent(config)) {
        FcConfigDestroy(config);
        return false;
    }
    FcConfigDestroy(config); // the current configuration holds its own reference
    return true;
}
