// The platform side of what the native services show over the game: the GL view draws the
// engine's overlay last in every frame, CCMessageBox opens a one-button alert there, and the
// back key (Escape in a window) goes to a shown alert before the game hears it.
#ifndef PLATFORM_LINUX_NATIVE_NATIVEOVERLAYVIEW_H
#define PLATFORM_LINUX_NATIVE_NATIVEOVERLAYVIEW_H

namespace fennec {
namespace platform {

void installNativeOverlay();
// Back to drawing nothing and logging message boxes; the overlay's nodes are let go.
void removeNativeOverlay();

// True when a shown alert took the back key (its cancel button, if it has one, is chosen).
bool nativeOverlayTakesBackKey();

} // namespace platform
} // namespace fennec

#endif
