// Fixtures of the particle tests, all made here: particle property lists written as XML, their
// embedded textures (PNG bytes compressed with gzip or zlib, then Base64), and emitters that
// record what the step hands to the renderer.
#ifndef TESTS_PARTICLE_NODES_PARTICLETESTSUPPORT_H
#define TESTS_PARTICLE_NODES_PARTICLETESTSUPPORT_H

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "cocoa/CCAutoreleasePool.h"
#include "particle_nodes/CCParticleSystem.h"
#include "particle_nodes/CCParticleSystemQuad.h"
#include "support/ImageFixtures.h"
#include "textures/TextureTestSupport.h"

namespace fennec_test {

// The scheduler holds an initialised emitter for its update until it is cleaned up.
inline void discard(fennec::CCNode* node)
{
    node->cleanup();
    node->release();
}

// The headless GL context with a clean state cache, and an autorelease pool drained after
// each test.
class ParticleGLTest : public GLTextureTest
{
protected:
    void SetUp() override
    {
        GLTextureTest::SetUp();
        fennec::CCPoolManager::sharedPoolManager()->push();
    }
    void TearDown() override
    {
        fennec::CCPoolManager::sharedPoolManager()->pop();
        GLTextureTest::TearDown();
    }
};

enum class Wrapper { Gzip, Zlib };

inline Bytes compressBytes(const Bytes& data, Wrapper wrapper)
{
    z_stream stream = {};
    // 15 + 16 writes a gzip header, 15 alone a zlib header.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, wrapper == Wrapper::Gzip ? 15 + 16 : 15, 8,
                 Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&stream, data.size()) + 32);
    stream.next_in = const_cast<unsigned char*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

inline std::string base64Text(const Bytes& data)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    size_t i = 0;
    for (; i + 2 < data.size(); i += 3) {
        const unsigned v = data[i] << 16 | data[i + 1] << 8 | data[i + 2];
        text += kAlphabet[v >> 18 & 63];
        text += kAlphabet[v >> 12 & 63];
        text += kAlphabet[v >> 6 & 63];
        text += kAlphabet[v & 63];
    }
    if (i + 1 == data.size()) {
        const unsigned v = data[i] << 16;
        text += kAlphabet[v >> 18 & 63];
        text += kAlphabet[v >> 12 & 63];
        text += "==";
    } else if (i + 2 == data.size()) {
        const unsigned v = data[i] << 16 | data[i + 1] << 8;
        text += kAlphabet[v >> 18 & 63];
        text += kAlphabet[v >> 12 & 63];
        text += kAlphabet[v >> 6 & 63];
        text += '=';
    }
    return text;
}

// A width x height PNG in one RGBA colour (0xRRGGBBAA); with alpha it decodes premultiplied.
inline Bytes flatPng(uint32_t colour, uint32_t width, uint32_t height, bool withAlpha = true)
{
    const uint32_t colours[4] = {colour, colour, colour, colour};
    const int channels = withAlpha ? 4 : 3;
    return encodePng(quadrantPixels(width, height, channels, colours), width, height, channels);
}

// The "textureImageData" text of an image file.
inline std::string embeddedImage(const Bytes& imageFile, Wrapper wrapper = Wrapper::Gzip)
{
    return base64Text(compressBytes(imageFile, wrapper));
}

// A particle property list: numbers become <real>, everything else <string>.
class ParticleList
{
public:
    ParticleList& set(const std::string& key, double value)
    {
        char text[64];
        snprintf(text, sizeof(text), "%.9g", value);
        m_entries[key] = "<real>" + std::string(text) + "</real>";
        return *this;
    }
    ParticleList& set(const std::string& key, const std::string& text)
    {
        m_entries[key] = "<string>" + text + "</string>";
        return *this;
    }
    ParticleList& erase(const std::string& key)
    {
        m_entries.erase(key);
        return *this;
    }
    std::string xml() const
    {
        std::string text =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
            "<plist version=\"1.0\">\n<dict>\n";
        for (const auto& entry : m_entries) {
            text += "  <key>" + entry.first + "</key>" + entry.second + "\n";
        }
        return text + "</dict>\n</plist>\n";
    }

private:
    std::map<std::string, std::string> m_entries;
};

// A small gravity-mode effect: white particles of size 8 that live a second, blown upwards.
inline ParticleList basicParticleList()
{
    ParticleList list;
    list.set("maxParticles", 50)
        .set("angle", 90)
        .set("angleVariance", 30)
        .set("duration", -1)
        .set("blendFuncSource", 770)
        .set("blendFuncDestination", 1)
        .set("startColorRed", 1)
        .set("startColorGreen", 1)
        .set("startColorBlue", 1)
        .set("startColorAlpha", 1)
        .set("finishColorRed", 1)
        .set("finishColorGreen", 1)
        .set("finishColorBlue", 1)
        .set("finishColorAlpha", 1)
        .set("startParticleSize", 8)
        .set("finishParticleSize", -1)
        .set("emitterType", 0)
        .set("speed", 10)
        .set("particleLifespan", 1);
    return list;
}

// An emitter that records every particle the step hands to the renderer.
template <class Base>
class RecordingEmitter : public Base
{
public:
    void updateQuadWithParticle(fennec::tCCParticle* particle, const fennec::CCPoint& position) override
    {
        Base::updateQuadWithParticle(particle, position);
        drawn.push_back(position);
    }
    std::vector<fennec::CCPoint> drawn;
};

}  // namespace fennec_test

#endif
