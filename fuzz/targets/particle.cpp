// Particle property lists as a game loads an emitter by name: every property, the texture
// named beside the list or embedded in it (Base64 of a gzip- or zlib-compressed image), then
// a few steps of the emitter with what the list set. One headless GL context serves the
// process, as the emitter ends in a texture upload and a vertex buffer.
#include "fuzz/NamedFileReader.h"

#include "particle_nodes/CCParticleSystemQuad.h"
#include "textures/CCTextureCache.h"

namespace {

void loadAndStep()
{
    fennec::CCParticleSystemQuad* emitter = fennec::CCParticleSystemQuad::create("fire.plist");
    if (emitter == nullptr) {
        return;
    }
    for (int step = 0; step < 4; ++step) {
        emitter->update(0.25f);
    }
    // As a game's removal does: the emitter's update schedule holds it until cleaned up.
    emitter->cleanup();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fennec::fuzz::useHeadlessGL();
    fennec::fuzz::useDeviceFacts();
    fennec::fuzz::initialiseNamedFileReader();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (fennec::fuzz::readNamedFile(data, size, 64 * 1024, { "fire.plist" }, loadAndStep)) {
        // An embedded texture stays in the cache under the list's name; each run starts without.
        fennec::CCTextureCache::purgeSharedTextureCache();
    }
    return 0;
}
