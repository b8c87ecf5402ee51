// Particle property lists as a game loads an emitter by name: every property, the texture
// named beside the list or embedded in it (Base64 of a gzip- or zlib-compressed image), then
// a few steps of the emitter with what the list set. One headless GL context serves the
// process, as the emitter ends in a texture upload and a vertex buffer.
#include <cstdio>
#include <cstdlib>

#include "fuzz/ScriptCall.h"

#include "particle_nodes/CCParticleSystemQuad.h"
#include "platform_linux/gl/GLSurface.h"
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
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fennec::GLSurfaceSettings settings;
    settings.backend = fennec::GLSurfaceBackend::Headless;
    settings.widthInPixels = 16;
    settings.heightInPixels = 16;
    static fennec::GLSurface* surface = fennec::GLSurface::create(settings);
    if (surface == nullptr || !surface->makeCurrent()) {
        std::fprintf(stderr, "fuzz: no headless GL context for the particle target\n");
        std::abort();
    }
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
