// CCTextureCache over real files and GL: synchronous loads, the loader thread with frames
// driven through the director's scheduler, removal and snapshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "CCDirector.h"
#include "CCScheduler.h"
#include "cocoa/CCDictionary.h"
#include "platform/FileServiceFixture.h"
#include "platform/ios/CCImage.h"
#include "support/ImageFixtures.h"
#include "support/RecordingScriptEngine.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"
#include "textures/TextureTestSupport.h"
#include "tilemap_parallax_nodes/TileMapFixtures.h"
#include "sprite_nodes/CCSprite.h"

// Runs the texture cache against small image files and checks the textures, log lines and
// reference counts that come back. A synchronous load returns its texture at once. An asynchronous
// request is answered at once only if the file is cached; otherwise it waits for the loader and is
// completed within a scheduler update, which frame() triggers by hand. Requester collects the
// answers, and its retain count shows how many requests still hold it. SetUp and TearDown both
// purge the shared cache, so one test's textures do not answer another's requests.
USING_NS_FN;
using namespace fennec_test;

namespace {

// Records every texture handed to it and the thread that handed it.
class Requester : public CCObject
{
public:
    // Takes a CCObject because callfuncO_selector expects that signature. The texture is stored
    // without a retain, so the pointer is good only while the cache or another owner keeps the
    // texture.
    void loaded(CCObject* texture)
    {
        textures.push_back(static_cast<CCTexture2D*>(texture));
        threads.push_back(std::this_thread::get_id());
    }
    // Runs in step with threads: entry i of both comes from the same call.
    std::vector<CCTexture2D*> textures;
    std::vector<std::thread::id> threads;
};

class CCTextureCacheTest : public FileServiceFixture
{
protected:
    void SetUp() override
    {
        FileServiceFixture::SetUp();
        ASSERT_NE(sharedHeadlessSurface(), nullptr);
        // Makes the engine forget the GL state it remembers from earlier tests, so that the next
        // bindings are really sent to GL.
        ccGLInvalidateStateCache();
        CCTextureCache::purgeSharedTextureCache();
        // Colours are written as 0xRRGGBBAA, the same form in which topLeftOf answers.
        writePng("red.png", 0xFF0000FF);
        writePng("green.png", 0x00FF00FF);
        writePng("blue.png", 0x0000FFFF);
        requester = new Requester();
    }
    void TearDown() override
    {
        // The cache goes before the requester, as requests still pending hold references to it.
        CCTextureCache::purgeSharedTextureCache();
        requester->release();
        FileServiceFixture::TearDown();
    }

    // Gives all four quadrants the same colour, so the image is solid and one pixel is enough to
    // recognise it.
    void writePng(const std::string& name, uint32_t colour, uint32_t width = 2, uint32_t height = 2)
    {
        const uint32_t colours[4] = {colour, colour, colour, colour};
        const Bytes png = encodePng(quadrantPixels(width, height, 4, colours), width, height, 4);
        game.write(name, std::string(png.begin(), png.end()));
    }

    // Asks for the shared cache on each use. After a purge that is a new object, so a pointer kept
    // from before must not be used.
    CCTextureCache* cache() { return CCTextureCache::sharedTextureCache(); }

    void requestAsync(const char* name)
    {
        cache()->addImageAsyncImpl(name, requester, callfuncO_selector(Requester::loaded), 0);
    }

    // One frame of the director's scheduler.
    static void frame() { CCDirector::sharedDirector()->getScheduler()->update(1.0f / 60); }

    // Runs frames a few milliseconds apart until no asynchronous request is pending, and
    // answers the most requests one frame completed. A count of frames bounds the wait (a
    // minute at the least), so a loader slowed by a busy machine only makes it longer.
    int framesUntilNothingPending()
    {
        int most = 0;
        // 12000 rounds of 5 ms make the minute of the limit; the loop ends sooner once nothing is
        // pending.
        for (int i = 0; i < 12000 && cache()->pendingAsyncRequests() > 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // Read after the sleep and right before the frame, so the difference counts what this
            // one frame completed.
            const int before = cache()->pendingAsyncRequests();
            frame();
            most = std::max(most, before - cache()->pendingAsyncRequests());
        }
        EXPECT_EQ(cache()->pendingAsyncRequests(), 0) << "the loader never finished";
        return most;
    }

    // Draws the texture into a single pixel and reads that; for the solid images of writePng it is
    // the colour of the whole file.
    static uint32_t topLeftOf(CCTexture2D* texture)
    {
        return rgbaAtRow(readTexture(texture->getName(), 1, 1), 1, 0, 0);
    }

    Requester* requester = nullptr;
};

}  // namespace

TEST_F(CCTextureCacheTest, TheSameFileGivesTheSameTexture)
{
    game.write("sub/dir.txt", "");
    // Now the bare name shared.png and the path sub/shared.png lead to one file, and the cache has
    // to notice that.
    files()->addSearchPath("sub");
    writePng("sub/shared.png", 0x00FF00FF);
    CCTexture2D* first = cache()->addImage("red.png");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache()->addImage("red.png"), first);
    // The full path finds the entry made under the short name, so both must end in the same key.
    EXPECT_EQ(cache()->addImage((game.path() + "red.png").c_str()), first);
    EXPECT_EQ(cache()->textureForKey("red.png"), first);
    EXPECT_EQ(cache()->addImage("shared.png"), cache()->addImage("sub/shared.png"));
    // Asking again hands out the same pointer without another retain; a caller who wants to keep
    // the texture has to retain it.
    EXPECT_EQ(first->retainCount(), 1u) << "held by the cache alone";
    EXPECT_EQ(topLeftOf(first), 0xFF0000FFu);
}

TEST_F(CCTextureCacheTest, TheLoaderFollowsTheNameWhateverItsCase)
{
    writePng("upper.PNG", 0x0000FFFF);
    game.write("picture.bmp", "BM");
    game.write("atlas.pvr", "not a container");
    // Begins with the genuine eight-byte PNG signature, so it reaches the PNG decoder and fails
    // there, not at the recognition of its type.
    game.write("broken.png", "\x89PNG\r\n\x1a\n broken");
    EXPECT_NE(cache()->addImage("upper.PNG"), nullptr);

    CapturedLog log;
    EXPECT_EQ(cache()->addImage("picture.bmp"), nullptr);
    EXPECT_EQ(cache()->addImage("broken.png"), nullptr);
    EXPECT_EQ(cache()->textureForKey("broken.png"), nullptr);
    // An unknown type is no image to the cache; a damaged one is named with the decoder's reason.
    const std::string logged = log.text();
    // Position 0 also shows that picture.bmp, asked for first, wrote nothing before this line.
    EXPECT_EQ(logged.find("Fennec: fennec: cannot decode image " + game.path() + "broken.png: "), 0u) << logged;
    EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;

    CapturedLog pvrLog;
    EXPECT_EQ(cache()->addImage("atlas.pvr"), nullptr);
    const std::string text = pvrLog.text();
    EXPECT_NE(text.find("fennec: Couldn't add PVRImage:" + game.path() + "atlas.pvr in CCTextureCache"),
              std::string::npos)
        << text;
}

TEST_F(CCTextureCacheTest, ImagesLargerThanTheDeviceTakesAreNotCached)
{
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // One pixel too wide and one pixel high: over the limit in a single direction while the image
    // stays small.
    writePng("wide.png", 0xFFFFFFFF, uint32_t(maxSize) + 1, 1);
    CapturedLog log;
    EXPECT_EQ(cache()->addImage("wide.png"), nullptr);
    const std::string text = log.text();
    EXPECT_NE(text.find("is bigger than the supported"), std::string::npos) << text;
    EXPECT_NE(text.find("fennec: Couldn't create texture for file:wide.png in CCTextureCache"), std::string::npos)
        << text;
    EXPECT_EQ(cache()->textureForKey("wide.png"), nullptr);
}

TEST_F(CCTextureCacheTest, AsynchronousRequestsCompleteOnePerFrameInOrderOnTheMainThread)
{
    // None of the three files is cached yet, so each request is queued and not answered on the
    // spot.
    requestAsync("red.png");
    requestAsync("green.png");
    requestAsync("blue.png");
    EXPECT_EQ(cache()->pendingAsyncRequests(), 3);
    EXPECT_GT(cache()->retainCount(), 1u) << "the scheduler holds the cache while requests are pending";
    // Time for the loader to decode all three, so that the frames find them waiting together
    // (on a busy machine they may come one by one: a frame still completes one at most).
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The frame in which the requests were made: a new timer starts counting there and fires
    // from the next frame on.
    frame();
    EXPECT_TRUE(requester->textures.empty());

    EXPECT_EQ(framesUntilNothingPending(), 1) << "the most requests one frame completed";
    const uint32_t expected[3] = {0xFF0000FF, 0x00FF00FF, 0x0000FFFF};
    // ASSERT, since the loop below indexes three entries.
    ASSERT_EQ(requester->textures.size(), 3u);
    for (unsigned int i = 0; i < 3; ++i) {
        EXPECT_EQ(topLeftOf(requester->textures[i]), expected[i]) << i;
        // The callback ran on the thread that drives the frames, not on the loader's.
        EXPECT_EQ(requester->threads[i], std::this_thread::get_id());
    }
    EXPECT_EQ(cache()->pendingAsyncRequests(), 0);
    EXPECT_EQ(cache()->retainCount(), 1u) << "the callback unscheduled itself";
    EXPECT_EQ(cache()->textureForKey("green.png"), requester->textures[1]);
    // One more frame must not answer any request a second time.
    frame();
    EXPECT_EQ(requester->textures.size(), 3u);
}

TEST_F(CCTextureCacheTest, ACachedFileIsServedAtOnceAndScriptsHearOfIt)
{
    ScopedRecordingEngine engine;
    CCTexture2D* texture = cache()->addImage("red.png");
    // The file is cached already, so the callback runs inside this call; no frame is driven before
    // the checks.
    requestAsync("red.png");
    ASSERT_EQ(requester->textures.size(), 1u);
    EXPECT_EQ(requester->textures[0], texture);
    EXPECT_EQ(requester->retainCount(), 1u) << "nothing queued, target not retained";
    EXPECT_EQ(cache()->pendingAsyncRequests(), 0);

    cache()->addImageAsync("red.png", 7);
    // Guards the index size() - 2 on the next line.
    ASSERT_GE(engine->calls.size(), 2u);
    // The last two calls are read from the end, as the engine may have recorded others before
    // them: first the event, then the removal of its handler.
    const ScriptCall& call = engine->calls[engine->calls.size() - 2];
    EXPECT_EQ(call.name, "executeEvent");
    EXPECT_EQ(call.handler, 7);
    EXPECT_EQ(call.text, "addImageAsync");
    EXPECT_EQ(call.object, texture);
    // The handler is used once and then let go of, or the script registry grows per call.
    EXPECT_EQ(engine->calls.back().name, "removeScriptHandler");
    EXPECT_EQ(engine->calls.back().handler, 7);
}

TEST_F(CCTextureCacheTest, ScriptHandlersOfAsynchronousRequestsAreReleasedLoadedOrNot)
{
    ScopedRecordingEngine engine;
    CapturedLog log;
    cache()->addImageAsync("blue.png", 21);
    cache()->addImageAsync("missing.png", 22);
    framesUntilNothingPending();
    std::vector<std::string> seen;
    // Keeps only the calls for the two handlers, so other calls the engine recorded do not disturb
    // the comparison. Handler 22 belongs to a missing file: it is removed without ever being run.
    for (const ScriptCall& call : engine->calls) {
        if (call.handler == 21 || call.handler == 22) {
            seen.push_back(call.name + " " + std::to_string(call.handler));
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{ "executeEvent 21", "removeScriptHandler 21", "removeScriptHandler 22" }));
}

TEST_F(CCTextureCacheTest, FailedAsynchronousRequestsCallNobodyAndCacheNothing)
{
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    writePng("wide.png", 0xFFFFFFFF, uint32_t(maxSize) + 1, 1);
    writePng("photo.JPG", 0x00FF00FF);  // a PNG under another name: decoded by its bytes
    CapturedLog log;
    requestAsync("missing.png");
    requestAsync("wide.png");
    requestAsync("photo.JPG");
    // One reference of the test's own plus three requests.
    EXPECT_EQ(requester->retainCount(), 4u) << "each pending request retains its target";
    framesUntilNothingPending();
    const std::string text = log.text();
    EXPECT_EQ(requester->retainCount(), 1u);
    ASSERT_EQ(requester->textures.size(), 1u) << "only the upper-case JPG name loads";
    EXPECT_EQ(cache()->textureForKey("photo.JPG"), requester->textures[0]);
    EXPECT_EQ(cache()->textureForKey("wide.png"), nullptr);
    EXPECT_NE(text.find("Fennec: can not load missing.png\n"), std::string::npos) << text;
    // The asynchronous path names the file by its full path here, whereas the synchronous load of
    // the same name logs it as it was passed.
    EXPECT_NE(text.find("Couldn't create texture for file:" + game.path() + "wide.png"), std::string::npos) << text;
}

TEST_F(CCTextureCacheTest, DestroyingTheCacheWithRequestsPendingKeepsLaterLoadsWorking)
{
    ScopedRecordingEngine engine;
    // No frame is driven before the purge, so none of these requests can be completed and all of
    // them are left to be discarded.
    for (int i = 0; i < 20; ++i) {
        requestAsync("red.png");
    }
    cache()->addImageAsync("red.png", 31);
    // The director's purge unschedules everything before it destroys the caches.
    CCDirector::sharedDirector()->getScheduler()->unscheduleAllForTarget(cache());
    // Pending requests make the scheduler hold a reference to the cache. The line above drops it;
    // otherwise the purge would not be the last release and the cache would live on.
    CCTextureCache::purgeSharedTextureCache();
    EXPECT_EQ(requester->retainCount(), 1u) << "discarded requests release their targets";
    EXPECT_EQ(engine->count("executeEvent"), 0u);
    ASSERT_EQ(engine->count("removeScriptHandler"), 1u) << "and their script handlers";
    EXPECT_EQ(engine->calls.back().handler, 31);

    // Goes to a newly created cache, which must be able to load although the one before it was
    // destroyed with work outstanding.
    requestAsync("green.png");
    EXPECT_EQ(cache()->pendingAsyncRequests(), 1);
    framesUntilNothingPending();
    ASSERT_EQ(requester->textures.size(), 1u);
    EXPECT_EQ(topLeftOf(requester->textures[0]), 0x00FF00FFu);
}

TEST_F(CCTextureCacheTest, RemovalAndSnapshots)
{
    CCTexture2D* used = cache()->addImage("red.png");
    cache()->addImage("green.png");
    cache()->addImage("blue.png");
    // Raises its count to 2, one for the cache and one for the test, which is what marks it as
    // used.
    used->retain();  // as a live sprite would
    cache()->removeTextureForKey("blue.png");
    EXPECT_EQ(cache()->textureForKey("blue.png"), nullptr);

    // Drops the textures held by the cache alone: green.png goes, red.png stays.
    cache()->removeUnusedTextures();
    EXPECT_EQ(cache()->textureForKey("green.png"), nullptr);
    EXPECT_EQ(cache()->textureForKey("red.png"), used);

    CCTexture2D* blue = cache()->addImage("blue.png");
    CCDictionary* snapshot = cache()->snapshotTextures();
    // Red and blue; green was removed above.
    ASSERT_EQ(snapshot->count(), 2u);
    // The snapshot is keyed by full path, so the short name would not do here.
    EXPECT_EQ(snapshot->objectForKey(game.path() + "blue.png"), blue);
    cache()->removeUnusedTextures();
    EXPECT_EQ(cache()->textureForKey("blue.png"), blue) << "the snapshot holds it too";

    cache()->removeAllTextures();
    EXPECT_EQ(blue->retainCount(), 1u) << "the snapshot keeps it alive";
    // The snapshot's reference and the test's own; the cache has given up its one.
    EXPECT_EQ(used->retainCount(), 2u);
    used->release();
}

TEST_F(CCTextureCacheTest, RemovalByTextureDropsEveryKey)
{
    CCTexture2D* texture = cache()->addImage("red.png");
    CCImage* image = new CCImage();
    ASSERT_TRUE(image->initWithImageFile("green.png"));
    CCTexture2D* keyed = cache()->addUIImage(image, "alias");
    // With the key already taken, the call returns the stored texture and makes no second one.
    EXPECT_EQ(cache()->addUIImage(image, "alias"), keyed);
    cache()->removeTexture(texture);
    EXPECT_EQ(cache()->textureForKey("red.png"), nullptr);
    // A null texture is accepted and removes nothing, as the next line checks.
    cache()->removeTexture(nullptr);
    EXPECT_EQ(cache()->textureForKey("alias"), keyed);

    CapturedLog log;
    // Without a key there is nothing to file the texture under, yet the caller still gets it,
    // along with a log line.
    CCTexture2D* loose = cache()->addUIImage(image, nullptr);
    ASSERT_NE(loose, nullptr);
    EXPECT_NE(log.text().find("fennec: Couldn't add UIImage in CCTextureCache"), std::string::npos);
    // One reference matched by one pending autorelease: it goes when the pool is drained unless
    // somebody retains it.
    EXPECT_EQ(loose->retainCount(), 1u);
    EXPECT_EQ(loose->m_uAutoReleaseCount, 1u) << "autoreleased, so it does not leak";
    image->release();

    CapturedLog dump;
    cache()->dumpCachedTextureInfo();
    // Only alias is left: red.png was removed and the loose texture was never entered. Its 2 x 2
    // pixels take 16 bytes at most, which comes to 0 KB.
    EXPECT_NE(dump.text().find("fennec: CCTextureCache dumpDebugInfo: 1 textures, for 0 KB (0.00 MB)"),
              std::string::npos);
}

// A TGA file is tile-map data, never a texture: a sprite from one was nil without a word. One
// line names the file and says so, and what is wrong with a damaged one besides.
TEST_F(CCTextureCacheTest, ATGAFileMakesNoTextureAndOneLineSaysWhy)
{
    const std::string sound = tgaMap(2, 2, {1, 2, 3, 4}, false, false);
    // A TGA header has 18 bytes. Cut to 20, the file has at most 2 bytes left for pixels that need
    // 2 x 2 x 3 = 12; cut to 5, even the header is incomplete.
    const struct
    {
        const char* name;
        std::string bytes;
        const char* damage;
    } cases[] = {
        {"map.tga", sound, nullptr},
        {"MAP2.TGA", sound, nullptr},
        {"short.tga", sound.substr(0, 20), "this one is damaged besides: the file is shorter than its 2 x 2 pixels of 24 bits"},
        {"header.tga", sound.substr(0, 5), "this one is damaged besides: the file is too short for its header"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        game.write(c.name, c.bytes);
        // Started after the file is written and stopped right after the call, so the output
        // belongs to this one sprite.
        testing::internal::CaptureStdout();
        EXPECT_EQ(CCSprite::create(c.name), nullptr);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string line = "fennec: CCTextureCache: " + game.path() + c.name +
                                 " makes no texture: TGA files are tile-map data (CCTileMapAtlas), not textures";
        const size_t at = out.find(line);
        ASSERT_NE(at, std::string::npos) << out;
        // Searches on from just behind the first match: a second line from the cache would be
        // found.
        EXPECT_EQ(out.find("fennec: CCTextureCache:", at + 1), std::string::npos) << "one line\n" << out;
        // Cuts out what follows the fixed text up to the line break: the end of the line less its
        // start and the length already matched. It is empty for a sound file and "; " with the
        // damage otherwise.
        const std::string rest = out.substr(at + line.size(), out.find('\n', at) - at - line.size());
        EXPECT_EQ(rest, c.damage == nullptr ? "" : std::string("; ") + c.damage);
    }
}
