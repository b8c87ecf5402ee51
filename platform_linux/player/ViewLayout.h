// A window resized by its user lays the GL view out again, the way the phone's view does when
// its bounds change: the view's frame and buffers, and the engine view's frame size under the
// resolution policy in force, so projection, viewport and touch conversion follow.
#ifndef PLATFORM_LINUX_PLAYER_VIEWLAYOUT_H
#define PLATFORM_LINUX_PLAYER_VIEWLAYOUT_H

namespace fennec {

class EAGLView;

namespace player {

// The drawable is now this many pixels; nothing happens when the view already has that size.
// Draws one frame at once when it lays out.
void layOutViewForDrawableSize(EAGLView* view, int widthInPixels, int heightInPixels);

} // namespace player
} // namespace fennec

#endif
