#pragma once

// Before the first font is looked up (before the application object): where the icon font is installed both as
// TrueType and as compressed web fonts (WOFF, WOFF2), the compressed copies are left out of the font list, so that
// the first icon drawn maps the TrueType file instead of inflating a WOFF2 copy of it. Returns whether it did.
bool erpPreferPlainIconFontFile();
