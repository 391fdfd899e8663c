#pragma once

// Loads the font engines of the type scale and the icon face in short steps (one style per turn of the event loop),
// once per process: the sign-in page starts it while the password is typed, and the shell when it opens on a
// remembered session, so that the pages built after do not load them inside their own builds. A later call while
// it runs, or after it has run, does nothing; the fonts stay loaded.
void erpWarmUpFonts();
