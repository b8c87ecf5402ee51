// The seed files of the scene-file fuzzing corpus (fuzz/corpus/ccbi) are made by the
// test writer. This test keeps them in step with it: each committed seed must equal the
// writer's output and decode. Run with FENNEC_WRITE_CCBI_CORPUS=1 to write them anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "SceneFileWriter.h"
#include "cocoa/CCAutoreleasePool.h"
#include "extensions/CCBReader/CCBAnimationManager.h"
#include "extensions/CCBReader/CCBReader.h"
#include "extensions/CCBReader/CCBSequence.h"

using namespace fennec;
using namespace fennec::extension;
using namespace fennec_test;

namespace {

// Builds one property record for the scene builders below. The value callback is stored and not
// run here; it appends the property's payload when it is called, and the SceneFile it is handed
// lets it enter strings in that file's cache and write their indexes.
SceneProperty prop(int type, const char* name, std::function<void(SceneFile&, SceneBytes&)> value)
{
    SceneProperty p;
    p.type = type;
    p.name = name;
    p.value = std::move(value);
    return p;
}

// Sets no field, so this seed is whatever the writer emits for a default SceneFile.
SceneFile minimalScene()
{
    SceneFile f;
    return f;
}

// Builds a scripted scene with two linked timelines, callback and sound keyframes, and a child
// sprite whose opacity is animated. The ids have to agree with each other: autoPlayId 0 picks
// intro, and intro's chainedId 1 picks loop.
SceneFile timelineScene()
{
    SceneFile f;
    f.scriptControlled = true;
    SceneSequence intro;
    intro.duration = 2.0f;
    intro.name = "intro";
    intro.id = 0;
    intro.chainedId = 1;
    intro.callbacks = {{0.0f, "onStart", 1}, {1.0f, "onEnd", 2}};
    intro.sounds = {{0.5f, "sounds/pop.wav", 1.0f, 0.0f, 1.0f}};
    SceneSequence loop;
    loop.name = "loop";
    loop.id = 1;
    // The sequence names itself as its successor, so the seed contains a chain that never ends: 0
    // leads to 1, and 1 leads to 1.
    loop.chainedId = 1;
    f.sequences = {intro, loop};
    f.autoPlayId = 0;
    f.root.className = "CCLayer";
    f.root.controllerName = "TitleScreen";

    SceneKeyframe k0, k1;
    k0.time = 0.0f;
    k0.value = [](SceneFile&, SceneBytes& b) { b.byte(0); };
    k1.time = 1.0f;
    // Easing 2 is one of the types that carry an option, so easingOpt takes part in the encoding
    // of this keyframe. Both keyframe times, 0 and 1, lie within intro's two seconds.
    k1.easing = 2;
    k1.easingOpt = 2.0f;
    k1.value = [](SceneFile&, SceneBytes& b) { b.byte(255); };
    SceneNode sprite;
    sprite.className = "CCSprite";
    sprite.assignmentType = 2;
    sprite.memberName = "logo";
    sprite.animations = {{0, {{"opacity", kCCBPropTypeByte, {k0, k1}}}}};
    sprite.properties = {prop(kCCBPropTypeByte, "opacity", [](SceneFile&, SceneBytes& b) { b.byte(128); })};
    f.root.children = {sprite};
    return f;
}

// One property of every type on a plain node, the bytes of each as its table gives them.
SceneFile everyPropertyScene()
{
    // The callbacks below take the SceneFile as a parameter and do not capture this local. The
    // scene is returned by value and copied into the seed list, so a captured reference would
    // dangle by the time the bytes are made.
    SceneFile f;
    auto xy = [](SceneFile&, SceneBytes& b) {
        b.float32(10.0f);
        b.float32(20.0f);
    };
    auto xyType = [](SceneFile&, SceneBytes& b) {
        b.float32(10.0f);
        b.float32(20.0f);
        b.uint(1);
    };
    // Makes a callback that writes one string as its cache index. The inner f is the file being
    // written and hides the outer one. Only the pointer t is captured, so the text must outlive
    // the scene, which string literals do.
    auto text = [](const char* t) { return [t](SceneFile& f, SceneBytes& b) { b.uint(f.cached(t)); }; };
    f.root.properties = {
        prop(kCCBPropTypePosition, "position", xyType),
        prop(kCCBPropTypeSize, "contentSize", xyType),
        prop(kCCBPropTypePoint, "anchorPoint", xy),
        prop(kCCBPropTypePointLock, "anchorPoint", xy),
        prop(kCCBPropTypeScaleLock, "scale", xyType),
        prop(kCCBPropTypeDegrees, "rotation", [](SceneFile&, SceneBytes& b) { b.float32(45.0f); }),
        prop(kCCBPropTypeInteger, "tag", [](SceneFile&, SceneBytes& b) { b.sint(-3); }),
        prop(kCCBPropTypeFloat, "speed", [](SceneFile&, SceneBytes& b) { b.float32(1.5f); }),
        prop(kCCBPropTypeFloatVar, "life", xy),
        prop(kCCBPropTypeCheck, "visible", [](SceneFile&, SceneBytes& b) { b.boolean(true); }),
        prop(kCCBPropTypeSpriteFrame, "displayFrame",
             [](SceneFile& f, SceneBytes& b) {
                 b.uint(f.cached(""));
                 b.uint(f.cached("logo.png"));
             }),
        prop(kCCBPropTypeTexture, "texture", text("logo.png")),
        prop(kCCBPropTypeByte, "opacity", [](SceneFile&, SceneBytes& b) { b.byte(200); }),
        prop(kCCBPropTypeColor3, "color",
             [](SceneFile&, SceneBytes& b) {
                 b.byte(1);
                 b.byte(2);
                 b.byte(3);
             }),
        prop(kCCBPropTypeColor4FVar, "startColor",
             [](SceneFile&, SceneBytes& b) {
                 // Eight floats, 0, 0.25, 0.5 and 0.75 and then the same four again, since i % 4
                 // starts over at i = 4. All are exact in binary, so the stored bytes do not
                 // depend on rounding.
                 for (int i = 0; i < 8; ++i)
                     b.float32(0.25f * (i % 4));
             }),
        prop(kCCBPropTypeFlip, "flip",
             [](SceneFile&, SceneBytes& b) {
                 b.boolean(true);
                 b.boolean(false);
             }),
        prop(kCCBPropTypeBlendmode, "blendFunc",
             [](SceneFile&, SceneBytes& b) {
                 b.uint(1);
                 b.uint(0x0303);
             }),
        prop(kCCBPropTypeFntFile, "fntFile", text("fonts/title.fnt")),
        prop(kCCBPropTypeText, "string", text("Play")),
        prop(kCCBPropTypeFontTTF, "fontName", text("Arial")),
        prop(kCCBPropTypeIntegerLabeled, "horizontalAlignment", [](SceneFile&, SceneBytes& b) { b.sint(1); }),
        prop(kCCBPropTypeBlock, "block",
             [](SceneFile& f, SceneBytes& b) {
                 b.uint(f.cached("onPlay"));
                 b.uint(2);
             }),
        prop(kCCBPropTypeAnimation, "animation",
             [](SceneFile& f, SceneBytes& b) {
                 b.uint(f.cached("anims/run.plist"));
                 b.uint(f.cached("level/run"));
             }),
        prop(kCCBPropTypeCCBFile, "ccbFile", text("sub/panel.ccb")),
        prop(kCCBPropTypeString, "note", text("hello")),
        prop(kCCBPropTypeBlockCCControl, "ccControl",
             [](SceneFile& f, SceneBytes& b) {
                 b.uint(f.cached("onPress"));
                 b.uint(1);
                 b.uint(64);
             }),
        prop(kCCBPropTypeFloatScale, "fontSize",
             [](SceneFile&, SceneBytes& b) {
                 b.float32(12.0f);
                 b.uint(1);
             }),
        prop(kCCBPropTypeFloatXY, "skew", xy),
    };
    return f;
}

// Goes one level up from the test source directory and into the corpus. The closing slash is
// needed because the caller appends the bare file name.
std::string corpusDir()
{
    return std::string(FENNEC_TEST_SOURCE_DIR) + "/../fuzz/corpus/ccbi/";
}

// For each seed, encodes the scene, rewrites the file if asked, then compares the file with the
// encoding and decodes it. A rewriting run goes through the same checks, so it also proves that
// the new files can be read back. Only the header, string cache and sequences are decoded, not the
// nodes that use the property payloads.
TEST(CCBCorpusTest, SeedFilesMatchTheWriterAndDecode)
{
    // Objects autoreleased while decoding go into this pool and are let go at the pop below.
    CCPoolManager::sharedPoolManager()->push();
    std::vector<std::pair<std::string, SceneFile>> seeds = {
        {"minimal.ccbi", minimalScene()},
        {"timelines.ccbi", timelineScene()},
        {"every-property.ccbi", everyPropertyScene()},
    };
    const char* rewrite = getenv("FENNEC_WRITE_CCBI_CORPUS");
    for (auto& seed : seeds)
    {
        std::vector<unsigned char> expected = seed.second.bytes();
        std::string path = corpusDir() + seed.first;
        // Only a value that begins with 1 rewrites the files. Unset, empty or 0 leaves them
        // untouched and just compares.
        if (rewrite != NULL && rewrite[0] == '1')
        {
            // Opening for output truncates, so a shorter seed leaves no tail of the old one.
            // Binary mode keeps byte 0x0A from being translated on some platforms. The stream
            // closes at the end of this block, which flushes the bytes before the file is read
            // again.
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(expected.data()), static_cast<std::streamsize>(expected.size()));
        }
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in.good()) << path;
        // The extra parentheses around the first iterator make this a variable; without them the
        // line would parse as a function declaration.
        std::vector<unsigned char> onDisk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A mismatch does not stop the loop, so one run reports every stale seed that can be
        // opened.
        EXPECT_EQ(onDisk, expected) << seed.first << " differs from the writer's output";

        CCData* data = new CCData(onDisk.data(), onDisk.size());
        CCBReader* reader = new CCBReader();
        reader->setData(data);
        // The three reads share one position in the data and must run in this order, as sequence
        // names are indexes into the string cache. The && stops at the first failure.
        EXPECT_TRUE(reader->readHeader() && reader->readStringCache() && reader->readSequences()) << seed.first;
        EXPECT_EQ(reader->getAnimationManager()->getSequences()->count(), seed.second.sequences.size());
        // Both objects were made with new, so the test holds a reference to each and gives it back
        // here.
        reader->release();
        data->release();
    }
    CCPoolManager::sharedPoolManager()->pop();
}

} // namespace
