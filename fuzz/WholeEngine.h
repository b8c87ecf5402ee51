// Set-up for targets whose reader lives in the scene graph's classes (fonts, sprite sheets,
// animations, textures, script archives) and so links the whole engine.
#ifndef FENNEC_FUZZ_WHOLEENGINE_H
#define FENNEC_FUZZ_WHOLEENGINE_H

#include <functional>

namespace fennec {
namespace fuzz {

// The device facts readers consult (largest texture, PVRTC and BGRA support), fixed so that
// every format the readers know is reachable. Call once, at set-up.
void useDeviceFacts();

// One headless GL context for the process, current from here on, for readers that end in a
// texture upload. Exits the process when no GL is available: the target would test nothing.
void useHeadlessGL();

// Runs a reader the way a game's script does: inside a call from Lua, so that a misuse check
// the file data reaches (CCAssert) unwinds as a script error, as games get it, instead of
// stopping the process. Such a refusal is not a finding. True when the reader returned.
bool runInScriptCall(const std::function<void()>& reader);

} // namespace fuzz
} // namespace fennec

#endif
