// Particle property lists over real files: the keys, where textures are looked up, embedded
// textures (gzip and zlib), the texture cache, the caps on embedded data and damaged lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "particle_nodes/ParticleTestSupport.h"
#include "platform/FileServiceFixture.h"
#include "support/GLFactsOverride.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"
#include "textures/TextureTestSupport.h"

// Writes particle lists and PNG files into the fixture's game folder, makes CCParticleSystemQuad
// emitters from them and checks the properties, textures or log messages that come out. The tests
// go through load(), which keeps a reference to each emitter it made, so the pointers stay good
// until TearDown gives the references back. Textures pass through the process-wide CCTextureCache,
// which is emptied around a test because a cached texture answers before a file or embedded data
// is looked at.
USING_NS_FN;
using namespace fennec_test;

namespace {

class CCParticleSystemFileTest : public FileServiceFixture
{
protected:
    // The GL state cache is dropped because it may still remember bindings from earlier tests in
    // the process. The texture cache is dropped because a name such as spark.png could otherwise
    // find a texture left by another test.
    void SetUp() override
    {
        FileServiceFixture::SetUp();
        ASSERT_NE(sharedHeadlessSurface(), nullptr);
        ccGLInvalidateStateCache();
        CCTextureCache::purgeSharedTextureCache();
    }
    // Emitters go before the cache and the file service: they refer to textures, so purging first
    // would leave those textures alive on the emitters' account.
    void TearDown() override
    {
        for (CCParticleSystemQuad* emitter : m_emitters) {
            emitter->cleanup();
            emitter->release();
        }
        CCTextureCache::purgeSharedTextureCache();
        FileServiceFixture::TearDown();
    }

    void writeList(const std::string& name, const ParticleList& list) { game.write(name, list.xml()); }
    void writePng(const std::string& name, uint32_t side, bool withAlpha = true)
    {
        const Bytes png = flatPng(0xFFFFFFFF, side, side, withAlpha);
        game.write(name, std::string(png.begin(), png.end()));
    }

    // The emitter of the list, kept until the test ends; NULL when it could not be made.
    CCParticleSystemQuad* load(const std::string& name)
    {
        CCParticleSystemQuad* emitter = CCParticleSystemQuad::create(name.c_str());
        if (emitter != nullptr) {
            // create() hands out an autoreleased object, so this reference keeps it for later
            // checks. A failed load adds nothing to the list, so TearDown never meets NULL.
            emitter->retain();
            m_emitters.push_back(emitter);
        }
        return emitter;
    }

private:
    std::vector<CCParticleSystemQuad*> m_emitters;
};

// The list places the node, not the source: sourcePositionx 100 ends up in getPosition() while
// getSourcePosition() stays 0. The emission rate is derived, as 50 particles / 2 s of life = 25.
// The total of 50 is not set here and comes with basicParticleList.
TEST_F(CCParticleSystemFileTest, KeysSetTheProperties)
{
    writePng("spark.png", 2);
    ParticleList list = basicParticleList();
    list.set("textureFileName", "spark.png")
        .set("sourcePositionx", 100)
        .set("sourcePositiony", 50)
        .set("sourcePositionVariancex", 3)
        .set("gravityx", 1)
        .set("gravityy", -2)
        .set("radialAcceleration", 4)
        .set("tangentialAccelVariance", 5)
        .set("rotationEnd", 45)
        .set("startColorVarianceBlue", 0.25)
        .set("finishColorAlpha", 0.5)
        .set("particleLifespan", 2)
        .set("rotationIsDir", "true");
    writeList("spark.plist", list);
    CCParticleSystemQuad* emitter = load("spark.plist");
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(emitter->getPosition().x, 100);
    EXPECT_EQ(emitter->getPosition().y, 50);
    EXPECT_EQ(emitter->getSourcePosition().x, 0);
    EXPECT_EQ(emitter->getSourcePosition().y, 0);
    EXPECT_EQ(emitter->getPosVar().x, 3);
    EXPECT_EQ(emitter->getTotalParticles(), 50u);
    EXPECT_EQ(emitter->getEmissionRate(), 25) << "total / life";
    EXPECT_EQ(emitter->getGravity().y, -2);
    EXPECT_EQ(emitter->getRadialAccel(), 4);
    EXPECT_EQ(emitter->getTangentialAccelVar(), 5);
    EXPECT_EQ(emitter->getEndSpin(), 45);
    EXPECT_EQ(emitter->getStartColorVar().b, 0.25f);
    EXPECT_EQ(emitter->getEndColor().a, 0.5f);
    EXPECT_EQ(emitter->getEndSize(), -1);
    EXPECT_EQ(emitter->getDuration(), -1);
    EXPECT_EQ(emitter->getPlistFile(), game.path() + "spark.plist");

    const struct {
        const char* text;
        bool value;
    } flags[] = {{"false", false}, {"0", false}, {"true", true}, {"1", true}, {"yes", true}};
    for (const auto& flag : flags) {
        // The same file name is written anew in each round, so a list remembered by its path would
        // show up: the third flag would still read false.
        writeList("flag.plist", basicParticleList().set("textureFileName", "spark.png").set("rotationIsDir", flag.text));
        CCParticleSystemQuad* flagged = load("flag.plist");
        ASSERT_NE(flagged, nullptr);
        EXPECT_EQ(flagged->getRotationIsDir(), flag.value) << flag.text;
    }
}

// maxRadius and minRadius become the start and the end radius. minRadiusVariance is written as 9,
// yet the end radius variance has to stay 0, because that key is not taken over.
TEST_F(CCParticleSystemFileTest, RadiusListsEndWithoutEndRadiusVariance)
{
    writePng("ring.png", 2);
    ParticleList list = basicParticleList();
    list.set("textureFileName", "ring.png")
        .set("emitterType", 1)
        .set("maxRadius", 40)
        .set("maxRadiusVariance", 4)
        .set("minRadius", 10)
        .set("minRadiusVariance", 9)
        .set("rotatePerSecond", 90)
        .set("speed", 99);
    writeList("ring.plist", list);
    CCParticleSystemQuad* emitter = load("ring.plist");
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(emitter->getEmitterMode(), kCCParticleModeRadius);
    EXPECT_EQ(emitter->getStartRadius(), 40);
    EXPECT_EQ(emitter->getStartRadiusVar(), 4);
    EXPECT_EQ(emitter->getEndRadius(), 10);
    EXPECT_EQ(emitter->getEndRadiusVar(), 0);
    EXPECT_EQ(emitter->getRotatePerSecond(), 90);
    // getSpeed() is checked against the mode, so the emitter has to be in gravity mode before the
    // value can be read.
    emitter->setEmitterMode(kCCParticleModeGravity);
    EXPECT_EQ(emitter->getSpeed(), 0) << "gravity keys are not read in radius mode";
}

// The directory inside textureFileName is dropped and the last part is joined to the list's own
// directory. For fx/fire.plist, images/fire.png becomes fx/fire.png, 2 wide; for fire.plist it
// becomes fire.png in the root, 8 wide. No case expects 4, so images/fire.png must not be read
// even where the name matches it exactly.
TEST_F(CCParticleSystemFileTest, TexturesAreLookedUpInTheListsDirectory)
{
    // Each candidate file has its own size, so the texture tells which one was read.
    writePng("fx/fire.png", 2);
    writePng("images/fire.png", 4);
    writePng("fire.png", 8);
    const struct {
        const char* list;
        const char* textureFileName;
        unsigned int width;
    } cases[] = {
        {"fx/fire.plist", "images/fire.png", 2},
        {"fire.plist", "images/fire.png", 8},
        {"fx/fire.plist", "fire.png", 2},
        {"fx/fire.plist", "fx/fire.png", 2},
    };
    for (const auto& c : cases) {
        // Without the purge, a later case that ends at fx/fire.png could be answered from the
        // cache instead of by a lookup.
        CCTextureCache::purgeSharedTextureCache();
        writeList(c.list, basicParticleList().set("textureFileName", c.textureFileName));
        CCParticleSystemQuad* emitter = load(c.list);
        ASSERT_NE(emitter, nullptr) << c.list << " " << c.textureFileName;
        ASSERT_NE(emitter->getTexture(), nullptr);
        EXPECT_EQ(emitter->getTexture()->getPixelsWide(), c.width) << c.list << " " << c.textureFileName;
    }
}

// No file of either name is written, so the picture has to come from textureImageData. It is 4 by
// 2, so swapped sides would show. The two names differ, which keeps the second round from being
// served by the first one's cache entry.
TEST_F(CCParticleSystemFileTest, EmbeddedTexturesLoadFromGzipAndZlibAndAreDecodedOnce)
{
    const struct {
        Wrapper wrapper;
        const char* name;
    } cases[] = {{Wrapper::Gzip, "gzip.png"}, {Wrapper::Zlib, "zlib.png"}};
    for (const auto& c : cases) {
        const std::string data = embeddedImage(flatPng(0xFF0000FF, 4, 2), c.wrapper);
        writeList("embedded.plist", basicParticleList().set("textureFileName", c.name).set("textureImageData", data));
        CCParticleSystemQuad* emitter = load("embedded.plist");
        ASSERT_NE(emitter, nullptr) << c.name;
        ASSERT_NE(emitter->getTexture(), nullptr);
        EXPECT_EQ(emitter->getTexture()->getPixelsWide(), 4u);
        EXPECT_EQ(emitter->getTexture()->getPixelsHigh(), 2u);
        EXPECT_EQ(CCTextureCache::sharedTextureCache()->textureForKey(c.name), emitter->getTexture());
    }
    // The same texture name again, with data that could not be decoded: the cache answers first.
    writeList("again.plist", basicParticleList().set("textureFileName", "gzip.png").set("textureImageData", "!!!!"));
    CCParticleSystemQuad* again = load("again.plist");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getTexture(), CCTextureCache::sharedTextureCache()->textureForKey("gzip.png"));
}

// A cache key built from the directory alone would be fx/ for both lists, and the second emitter
// would get the first one's 2 pixel texture. The lookup of fx/ at the end must therefore find
// nothing.
TEST_F(CCParticleSystemFileTest, ListsWithoutATextureFileNameDoNotShareTheirFoldersTexture)
{
    writeList("fx/small.plist", basicParticleList().set("textureImageData", embeddedImage(flatPng(0xFF0000FF, 2, 2))));
    writeList("fx/large.plist", basicParticleList().set("textureImageData", embeddedImage(flatPng(0x00FF00FF, 8, 8))));
    CCParticleSystemQuad* small = load("fx/small.plist");
    CCParticleSystemQuad* large = load("fx/large.plist");
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(small->getTexture()->getPixelsWide(), 2u);
    EXPECT_EQ(large->getTexture()->getPixelsWide(), 8u) << "each list keeps its own embedded texture";
    EXPECT_EQ(CCTextureCache::sharedTextureCache()->textureForKey("fx/"), nullptr);
}

// Both lists ask for GL_ONE with GL_ONE_MINUS_SRC_ALPHA, written as 1 and 771. The picture without
// alpha gives a straight texture, so the source factor turns into GL_SRC_ALPHA; the one with alpha
// keeps GL_ONE and lets opacity scale the colour too.
TEST_F(CCParticleSystemFileTest, TheListsBlendFunctionMeetsTheTexturesAlpha)
{
    writePng("straight.png", 2, false);
    writePng("premultiplied.png", 2, true);
    const struct {
        const char* texture;
        GLenum src;
        bool opacityModifiesRGB;
    } cases[] = {{"straight.png", GL_SRC_ALPHA, false}, {"premultiplied.png", GL_ONE, true}};
    for (const auto& c : cases) {
        writeList("blend.plist", basicParticleList()
                                     .set("textureFileName", c.texture)
                                     .set("blendFuncSource", 1)
                                     .set("blendFuncDestination", 771));
        CCParticleSystemQuad* emitter = load("blend.plist");
        ASSERT_NE(emitter, nullptr);
        EXPECT_EQ(emitter->getBlendFunc().src, c.src) << c.texture;
        EXPECT_EQ(emitter->getBlendFunc().dst, GLenum(GL_ONE_MINUS_SRC_ALPHA)) << c.texture;
        EXPECT_EQ(emitter->getOpacityModifyRGB(), c.opacityModifiesRGB) << c.texture;
    }
}

TEST_F(CCParticleSystemFileTest, DamagedListsFailWithTheirMessageAndTheProgramGoesOn)
{
    // The strings fail at different stages. This one is proper base64, but of a PNG that was never
    // compressed; the next inflates to five bytes that are no picture; the last inflates past the
    // cap. The !!!! in the table fails earlier still, at the base64 step.
    const std::string notCompressed = base64Text(flatPng(0xFF0000FF, 2, 2));
    const std::string notAnImage = embeddedImage(Bytes{'h', 'e', 'l', 'l', 'o'});
    // More than the 16 MiB an embedded image may inflate to.
    const std::string tooLarge = embeddedImage(Bytes(17 * 1024 * 1024, 0));
    const struct {
        const char* name;
        ParticleList list;
        const char* message;
    } cases[] = {
        {"emitterType 2", basicParticleList().set("emitterType", 2), "Invalid emitterType in config file"},
        {"not base64", basicParticleList().set("textureImageData", "!!!!"),
         "CCParticleSystem: error decoding textureImageData"},
        {"not compressed", basicParticleList().set("textureImageData", notCompressed),
         "CCParticleSystem: error ungzipping textureImageData"},
        {"too large", basicParticleList().set("textureImageData", tooLarge),
         "CCParticleSystem: error ungzipping textureImageData"},
        {"not an image", basicParticleList().set("textureImageData", notAnImage),
         "CCParticleSystem: error init image with Data"},
        {"no texture", basicParticleList().set("textureFileName", "absent.png"),
         "CCParticleSystem: error loading the texture"},
        {"negative total", basicParticleList().set("maxParticles", -5).set("textureFileName", "absent.png"),
         "fennec: CCParticleSystem: maxParticles -5 is not a particle count"},
        {"beyond the indices", basicParticleList().set("maxParticles", 5000000),
         "fennec: CCParticleSystemQuad: 5000000 particles are beyond the"},
    };
    for (const auto& c : cases) {
        writeList("damaged.plist", c.list);
        // A new capture in each round, so a message logged for an earlier case cannot satisfy this
        // one.
        CapturedLog log;
        EXPECT_EQ(load("damaged.plist"), nullptr) << c.name;
        EXPECT_NE(log.text().find(c.message), std::string::npos) << c.name;
    }
    CapturedLog log;
    EXPECT_EQ(load("absent.plist"), nullptr);
    EXPECT_NE(log.text().find("Particles: file not found"), std::string::npos);
}

// The maximum itself is still allowed: with a limit of 4, the 4 by 4 picture loads and the 8 by 2
// one is refused for its width alone.
TEST_F(CCParticleSystemFileTest, EmbeddedImagesLargerThanTheMaximumTextureAreRefused)
{
    writeList("fits.plist", basicParticleList().set("textureImageData", embeddedImage(flatPng(0xFF0000FF, 4, 4))));
    writeList("wide.plist", basicParticleList().set("textureImageData", embeddedImage(flatPng(0xFF0000FF, 8, 2))));
    CCParticleSystemQuad* fits = nullptr;
    CCParticleSystemQuad* wide = nullptr;
    std::string text;
    {
        GLFactsOverride tinyTextures(4, "GL_OES_vertex_array_object GL_OES_mapbuffer GL_OES_element_index_uint");
        fits = load("fits.plist");
        // Capturing starts after the first load, so the message found below belongs to wide.plist.
        CapturedLog log;
        wide = load("wide.plist");
        text = log.text();
    }
    EXPECT_NE(fits, nullptr);
    EXPECT_EQ(wide, nullptr);
    EXPECT_NE(text.find("CCParticleSystem: error init image with Data"), std::string::npos);
}

}  // namespace
