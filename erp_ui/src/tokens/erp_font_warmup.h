#pragma once

class QObject;

// Loads the font engines of the type scale in short steps (one style per turn of the event loop) while context
// lives: the sign-in page does it while the password is typed, so that the shell that follows does not load them
// inside its own build.
void erpWarmUpFonts(QObject *context);
