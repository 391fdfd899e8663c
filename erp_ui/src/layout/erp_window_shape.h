#pragma once

#include <optional>

// Whether top-level windows can be see-through where they do not paint (a compositing window manager runs):
// Wayland, Windows and macOS always; X11 when a compositing manager owns its selection; other platforms
// not. Card dialogs draw rounded corners only then, square ones otherwise (a translucent window without a
// compositor shows black corners). Asked when a dialog is built, so a compositor started later counts.
bool erpWindowsComposited();

// Tests fix the answer (std::nullopt: ask the platform again).
void erpSetWindowsCompositedForTesting(std::optional<bool> composited);
