// Reading whole scene files into node trees: the node loader's property rules, the
// loaders of every registered class, outlets, callbacks and custom properties, nested
// files, script-controlled lists, and damaged or hostile files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "SceneFileWriter.h"
#include "SceneFixtures.h"
#include "cocoa/CCAutoreleasePool.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCString.h"
#include "extensions/CCBReader/CCBAnimationManager.h"
#include "extensions/CCBReader/CCBReader.h"
#include "extensions/CCBReader/CCBSequence.h"
#include "extensions/CCBReader/CCBValue.h"
#include "extensions/CCBReader/CCNodeLoader.h"
#include "extensions/CCBReader/CCNodeLoaderLibrary.h"
#include "extensions/GUI/CCControlExtension/CCControlButton.h"
#include "extensions/GUI/CCControlExtension/CCScale9Sprite.h"
#include "extensions/GUI/CCScrollView/CCScrollView.h"
#include "label_nodes/CCLabelBMFont.h"
#include "label_nodes/CCLabelTTF.h"
#include "layers_scenes_transitions_nodes/CCLayerColor.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "menu_nodes/CCMenu.h"
#include "menu_nodes/CCMenuItem.h"
#include "particle_nodes/CCParticleSystemQuad.h"
#include "platform/CCFileUtils.h"
#include "sprite_nodes/CCAnimationCache.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "support/FrameFixture.h"
#include "support/ImageFixtures.h"
#include "support/SpriteSheetFixtures.h"
#include "support/TemporaryDirectory.h"

namespace fennec {
// Exact comparisons and readable failures for the geometry the reader computes.
static bool operator==(const CCPoint& a, const CCPoint& b)
{
    // There is no tolerance, so expected values have to be numbers a float holds exactly, such as
    // 80 or 0.25. The operators sit in the library's namespace because GoogleTest finds them there
    // through the argument types.
    return a.x == b.x && a.y == b.y;
}
static bool operator==(const CCSize& a, const CCSize& b)
{
    return a.width == b.width && a.height == b.height;
}
// GoogleTest picks this up by argument-dependent lookup. Without it a failed comparison would show
// the raw bytes of the point.
static void PrintTo(const CCPoint& p, std::ostream* os)
{
    *os << "(" << p.x << ", " << p.y << ")";
}
static void PrintTo(const CCSize& s, std::ostream* os)
{
    *os << s.width << " x " << s.height;
}
} // namespace fennec

using namespace fennec;
using namespace fennec::extension;
using namespace fennec_test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// A node that takes custom properties, recording what it was offered.
class AssignerNode : public CCNode, public CCBMemberVariableAssigner
{
public:
    // Hands out an autoreleased node, so the caller must retain it or add it to a parent before
    // the pool is popped.
    static AssignerNode* create()
    {
        AssignerNode* node = new AssignerNode();
        node->init();
        node->autorelease();
        return node;
    }
    // Declines every outlet, since this node is only here to record custom properties.
    bool onAssignCCBMemberVariable(CCObject*, const char*, CCNode*) override { return false; }
    bool onAssignCCBCustomProperty(CCObject*, const char* name, CCBValue* value) override
    {
        offered.push_back(name);
        // Only "speed" is read as a float. The other properties offered in the test hold a string
        // and a boolean, for which getFloatValue() would log and answer 0.
        if (std::string(name) == "speed")
            speed = value->getFloatValue();
        return true;
    }
    std::vector<std::string> offered;
    float speed = 0.0f;
};

// Replaces only the creation of the node. Known properties such as "tag" are still handled by the
// inherited loader, which leaves the rest to be offered to the node.
class AssignerNodeLoader : public CCNodeLoader
{
protected:
    CCNode* createCCNode(CCNode*, CCBReader*) override { return AssignerNode::create(); }
};

// The owner of a read: takes outlets and resolves callbacks by name.
class Owner : public CCObject, public CCBMemberVariableAssigner, public CCBSelectorResolver
{
public:
    // Files the node and the target under the outlet's name and reports the outlet as taken. The
    // pointers are not retained, so they are good only while the tree lives, and a second outlet
    // of the same name replaces the first.
    bool onAssignCCBMemberVariable(CCObject* target, const char* name, CCNode* node) override
    {
        outlets[name] = node;
        targets[name] = target;
        return true;
    }
    // Knows one menu callback and answers NULL for any other name. The "onNothing" case relies on
    // that NULL.
    SEL_MenuHandler onResolveCCBCCMenuItemSelector(CCObject*, const char* name) override
    {
        return std::string(name) == "onPlay" ? menu_selector(Owner::onPlay) : NULL;
    }
    SEL_CCControlHandler onResolveCCBCCControlSelector(CCObject*, const char* name) override
    {
        // The counterpart for controls: "onPress" is the one name it resolves.
        return std::string(name) == "onPress" ? cccontrol_selector(Owner::onPress) : NULL;
    }
    void onPlay(CCObject*) { ++plays; }
    void onPress(CCObject*, CCControlEvent) { ++presses; }

    std::map<std::string, CCNode*> outlets;
    std::map<std::string, CCObject*> targets;
    int plays = 0;
    int presses = 0;
};

// Gives each test a temporary folder on the file search path, an autorelease pool, and lists of
// the readers and owners it made. TearDown takes these apart in a fixed order: readers, file
// lookups, the pool with the trees in it, and last the owners.
class SceneReaderTest : public HeadlessViewTest
{
protected:
    void SetUp() override
    {
        HeadlessViewTest::SetUp();
        CCPoolManager::sharedPoolManager()->push();
        // Lets tests open files by bare name, such as "menu", and lets resources named inside a
        // scene file be found next to it.
        CCFileUtils::sharedFileUtils()->addSearchPath(folder.path().c_str());
    }
    void TearDown() override
    {
        for (CCBReader* r : readers)
            r->release();
        // Tests reuse file names such as scene.ccbi in different folders, so remembered lookups
        // must not outlive this folder.
        CCFileUtils::sharedFileUtils()->purgeCachedEntries();
        std::vector<std::string> paths = CCFileUtils::sharedFileUtils()->getSearchPaths();
        // Takes out just this folder and keeps the other search paths as they were.
        paths.erase(std::remove(paths.begin(), paths.end(), folder.path()), paths.end());
        CCFileUtils::sharedFileUtils()->setSearchPaths(paths);
        CCPoolManager::sharedPoolManager()->pop();
        // Controls retain their targets, so owners go after the nodes.
        for (Owner* o : owners)
            o->release();
        HeadlessViewTest::TearDown();
    }

    // The list keeps the reference from new, so a test must not release the owner itself.
    Owner* newOwner()
    {
        owners.push_back(new Owner());
        return owners.back();
    }

    // Passing no library means the shared one. The reader stays in the list until TearDown
    // releases it, so a test can still query its lists and its animation manager after the read.
    CCBReader* newReader(CCNodeLoaderLibrary* library = NULL, CCBMemberVariableAssigner* assigner = NULL,
                         CCBSelectorResolver* resolver = NULL)
    {
        CCBReader* reader = new CCBReader(library != NULL ? library : CCNodeLoaderLibrary::sharedCCNodeLoaderLibrary(),
                                          assigner, resolver);
        readers.push_back(reader);
        return reader;
    }

    void write(const std::string& name, const SceneFile& f) { folder.write(name, sceneText(f)); }

    // Writes the file as scene.ccbi and reads it.
    CCNode* read(const SceneFile& f, CCObject* owner = NULL, CCSize parent = CCSize(100, 100), CCBReader* reader = NULL)
    {
        // Every call overwrites the same scene.ccbi, so one test can read several files in turn. A
        // test that wants to inspect the reader afterwards passes its own; otherwise a fresh one
        // is made.
        write("scene.ccbi", f);
        if (reader == NULL)
            reader = newReader();
        // The path is joined without a separator, so folder.path() has to end in one. The
        // extension is left off for the reader to add.
        return reader->readNodeGraphFromFile((folder.path() + "scene").c_str(), owner, parent);
    }

    // A 4 x 4 picture of one colour in the temporary folder.
    void picture(const std::string& name, uint32_t rgba)
    {
        // The fixture paints four quadrants, and giving all four the same colour makes the picture
        // plain. The colour is packed with red in the highest byte and alpha in the lowest, so
        // 0x00ff00ff is opaque green.
        const uint32_t colours[4] = {rgba, rgba, rgba, rgba};
        const Bytes png = encodePng(quadrantPixels(4, 4, 4, colours), 4, 4, 4);
        folder.write(name, std::string(png.begin(), png.end()));
    }

    // The index must be that of an existing child. Callers check the root, and often the number of
    // children, before they use it.
    static CCNode* child(CCNode* node, unsigned int i) { return static_cast<CCNode*>(node->getChildren()->objectAtIndex(i)); }

    TemporaryDirectory folder;
    std::vector<CCBReader*> readers;
    std::vector<Owner*> owners;
};

// One single-node file to read: its properties, the container size and resolution scale it is read
// with, and a check to run on the resulting node.
struct PropertyCase
{
    const char* what;
    std::vector<SceneProperty> properties;
    CCSize parent;
    float resolutionScale;
    // Runs only when the read gave a node, so it can use the pointer without a test for null.
    std::function<void(CCNode*)> check;
};

TEST_F(SceneReaderTest, NodePropertiesFollowTheirTypes)
{
    // The top-left position gives y = 100 - 20 = 80. The percentages give 50.5 and 49.5, cut to 50
    // and 49. The inset size is 100 - 10 by 50 - 10, so 90 x 40. The locked scale is doubled by
    // the resolution, from 1.5 and 2 to 3 and 4.
    const PropertyCase cases[] = {
        {"top-left position", {scenePoint(kCCBPropTypePosition, "position", 10, 20, 1)}, CCSize(100, 100), 1,
         [](CCNode* n) { EXPECT_EQ(n->getPosition(), CCPoint(10, 80)); }},
        {"percent position truncates", {scenePoint(kCCBPropTypePosition, "position", 50, 50, 4)}, CCSize(101, 99), 1,
         [](CCNode* n) { EXPECT_EQ(n->getPosition(), CCPoint(50, 49)); }},
        {"size inset from the container", {scenePoint(kCCBPropTypeSize, "contentSize", 10, 10, 2)}, CCSize(100, 50), 1,
         [](CCNode* n) { EXPECT_EQ(n->getContentSize(), CCSize(90, 40)); }},
        {"scale times the resolution", {scenePoint(kCCBPropTypeScaleLock, "scale", 1.5f, 2, 1)}, CCSize(100, 100), 2,
         [](CCNode* n) {
             EXPECT_FLOAT_EQ(n->getScaleX(), 3.0f);
             EXPECT_FLOAT_EQ(n->getScaleY(), 4.0f);
         }},
        {"another platform's value is read, not applied",
         {[] {
              // The rotation is marked for another platform, but its bytes still have to be
              // consumed. If they were left in place, the "tag" after it would be read from the
              // wrong spot and would not come out as 7.
              SceneProperty p = sceneFloat("rotation", 45, kCCBPropTypeDegrees);
              p.platform = 2;
              return p;
          }(),
          sceneInt("tag", 7)},
         CCSize(100, 100), 1,
         [](CCNode* n) {
             EXPECT_FLOAT_EQ(n->getRotation(), 0.0f);
             EXPECT_EQ(n->getTag(), 7);
         }},
        {"skew and anchor", {scenePoint(kCCBPropTypeFloatXY, "skew", 5, 6), scenePoint(kCCBPropTypePoint, "anchorPoint", 0.25f, 1)},
         CCSize(100, 100), 1,
         [](CCNode* n) {
             EXPECT_FLOAT_EQ(n->getSkewX(), 5.0f);
             EXPECT_FLOAT_EQ(n->getSkewY(), 6.0f);
             EXPECT_EQ(n->getAnchorPoint(), CCPoint(0.25f, 1));
         }},
    };
    for (const PropertyCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CCBReader::setResolutionScale(c.resolutionScale);
        SceneFile f;
        f.root = sceneNode("CCNode", c.properties);
        CCNode* node = read(f, NULL, c.parent);
        // Put back before the assertion below, because a failed ASSERT leaves the test at once and
        // the shared scale would carry over into later tests.
        CCBReader::setResolutionScale(1);
        ASSERT_NE(node, nullptr);
        c.check(node);
    }
}

TEST_F(SceneReaderTest, EachNodeIsOfferedOnlyItsOwnCustomProperties)
{
    // A new library rather than the shared one, so the extra class registered here stays unknown
    // to the other tests.
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::newDefaultCCNodeLoaderLibrary();
    library->registerCCNodeLoader("AssignerNode", newAutoreleasedLoader<AssignerNodeLoader>());
    SceneFile f;
    f.root = sceneNode("CCNode", {},
                       {sceneNode("AssignerNode", {sceneFloat("speed", 1.5f)}),
                        sceneNode("AssignerNode",
                                  {sceneStrings(kCCBPropTypeString, "note", {"hi"}), sceneInt("tag", 3), sceneBool("shiny", true)})});
    CCNode* root = read(f, NULL, CCSize(100, 100), newReader(library));
    ASSERT_NE(root, nullptr);
    AssignerNode* first = static_cast<AssignerNode*>(child(root, 0));
    AssignerNode* second = static_cast<AssignerNode*>(child(root, 1));
    EXPECT_EQ(first->offered, std::vector<std::string>({"speed"}));
    EXPECT_FLOAT_EQ(first->speed, 1.5f);
    // The names arrive in file order. "tag" is missing because the node loader knows that property
    // and applies it itself, as the next line checks.
    EXPECT_EQ(second->offered, std::vector<std::string>({"note", "shiny"}));
    EXPECT_EQ(second->getTag(), 3);
}

TEST_F(SceneReaderTest, OutletsAndCallbacksReachTheirTargets)
{
    picture("button.png", 0xff0000ff);
    SceneFile f;
    // The item has both a callback and an outlet aimed at the owner. The button's callback also
    // goes to the owner, but its outlet is aimed at the document root, so the two kinds of target
    // are covered in one file.
    SceneNode item = withOutlet(sceneNode("CCMenuItemImage", {sceneBlock("block", "onPlay", kCCBTargetTypeOwner)}),
                                kCCBTargetTypeOwner, "playItem");
    SceneNode button = sceneNode("CCControlButton", {sceneBlock("ccControl", "onPress", kCCBTargetTypeOwner,
                                                                CCControlEventTouchUpInside)});
    f.root = sceneNode("CCLayer", {}, {sceneNode("CCMenu", {}, {item}), withOutlet(button, kCCBTargetTypeDocumentRoot, "button")});

    Owner& owner = *newOwner();
    Owner& fallback = *newOwner();
    // The reader gets an assigner but no resolver of its own, so both callbacks can only be
    // resolved through the owner passed to the read.
    CCNode* root = read(f, &owner, CCSize(100, 100), newReader(NULL, &fallback));
    ASSERT_NE(root, nullptr);
    CCMenuItem* playItem = static_cast<CCMenuItem*>(child(child(root, 0), 0));
    CCControlButton* pressButton = static_cast<CCControlButton*>(child(root, 1));
    EXPECT_EQ(owner.outlets["playItem"], playItem);
    // The document root is no assigner, so the reader's own assigner gets the root's outlet.
    EXPECT_EQ(fallback.outlets["button"], pressButton);
    // Although the fallback takes the outlet, the target it is told about is still the document
    // root, so an assigner can see whom the outlet was meant for.
    EXPECT_EQ(fallback.targets["button"], root);
    // Firing the item and the button shows that the selectors were really connected with the owner
    // as their target. Each must run exactly once.
    playItem->activate();
    pressButton->sendActionsForControlEvents(CCControlEventTouchUpInside);
    EXPECT_EQ(owner.plays, 1);
    EXPECT_EQ(owner.presses, 1);

    // Without an owner, the owner's outlet goes nowhere without a word; its callbacks say why.
    ::testing::internal::CaptureStdout();
    // This reads the same file again with neither owner nor assigner. The tree must still be
    // built, so missing targets cost only the connections.
    root = read(f);
    std::string log = ::testing::internal::GetCapturedStdout();
    ASSERT_NE(root, nullptr);
    EXPECT_THAT(log, HasSubstr("Unexpected NULL target for selector."));
    EXPECT_THAT(log, Not(HasSubstr("playItem")));

    SceneFile unknown;
    // The owner is asked and answers NULL for this name. The callback is then skipped with a log
    // line, and the node itself is still read.
    unknown.root = sceneNode("CCMenuItemImage", {sceneBlock("block", "onNothing", kCCBTargetTypeOwner)});
    ::testing::internal::CaptureStdout();
    EXPECT_NE(read(unknown, &owner), nullptr);
    EXPECT_THAT(::testing::internal::GetCapturedStdout(),
                HasSubstr("Skipping selector 'onNothing' since no CCBSelectorResolver is present."));
}

TEST_F(SceneReaderTest, TheSharedLibraryKnowsTheFourteenClassesByExactName)
{
    CCNodeLoaderLibrary* shared = CCNodeLoaderLibrary::sharedCCNodeLoaderLibrary();
    for (const char* name : {"CCNode", "CCLayer", "CCLayerColor", "CCLayerGradient", "CCSprite", "CCLabelBMFont", "CCLabelTTF",
                             "CCScale9Sprite", "CCScrollView", "CCBFile", "CCMenu", "CCMenuItemImage", "CCControlButton",
                             "CCParticleSystemQuad"})
        EXPECT_NE(shared->getCCNodeLoader(name), nullptr) << name;
    // Names are matched by case, so a lower-case spelling finds nothing.
    EXPECT_EQ(shared->getCCNodeLoader("ccsprite"), nullptr);
    EXPECT_EQ(shared->getCCNodeLoader("CCMenuItem"), nullptr);

    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::newDefaultCCNodeLoaderLibrary();
    CCNodeLoader* first = library->getCCNodeLoader("CCSprite");
    CCNodeLoader* second = CCNodeLoader::loader();
    // Counted before the registration, so the check below can tell whether the library took a
    // reference to the refused loader.
    unsigned int count = second->retainCount();
    library->registerCCNodeLoader("CCSprite", second);
    // A name that is already taken keeps its first loader. A test that wants another loader for a
    // class therefore needs a name not yet registered, as "AssignerNode" is.
    EXPECT_EQ(library->getCCNodeLoader("CCSprite"), first);
    EXPECT_EQ(second->retainCount(), count);
}

// One file with every kind the library builds, drawn: the colour layer fills the
// lower half of the view with red.
TEST_F(SceneReaderTest, EveryKindBuildsItsTreeAndDraws)
{
    // The picture, the font and the nested content have to be on disk before the read, because the
    // loaders open them while the tree is being built.
    picture("pic.png", 0x00ff00ff);
    folder.write("font.fnt", fntText(standardGlyphs(), {}, "font.png"));
    const Bytes fontPage = fontPagePng(standardGlyphs());
    folder.write("font.png", std::string(fontPage.begin(), fontPage.end()));
    SceneFile content;
    // Its size differs from that of the scroll view which will hold it, so the checks can tell the
    // container from the visible area.
    content.root = sceneNode("CCNode", {scenePoint(kCCBPropTypeSize, "contentSize", 200, 300, 0)});
    write("content.ccbi", content);

    SceneFile f;
    // Ten children under one layer. The checks below find them by index, so a new kind belongs at
    // the end or the indices must be moved. The font size writes its own value because this
    // property type is stored as a float followed by an integer, which is 0 here.
    f.root = sceneNode(
        "CCLayer", {sceneBool("isTouchEnabled", true), sceneBool("isKeyboardEnabled", true)},
        {
            sceneNode("CCLayerColor", {sceneColor("color", 255, 0, 0), sceneByte("opacity", 255),
                                       scenePoint(kCCBPropTypeSize, "contentSize", 64, 32, 0)}),
            sceneNode("CCLayerGradient", {sceneColor("startColor", 0, 0, 255), sceneColor("endColor", 0, 255, 0),
                                          scenePoint(kCCBPropTypePoint, "vector", 1, 0), sceneBool("visible", false)}),
            sceneNode("CCSprite", {sceneStrings(kCCBPropTypeSpriteFrame, "displayFrame", {"", "pic.png"}),
                                   scenePoint(kCCBPropTypePosition, "position", 48, 48, 0)}),
            sceneNode("CCLabelTTF", {sceneStrings(kCCBPropTypeText, "string", {"Hi"}),
                                     [] {
                                         SceneProperty p = sceneFloat("fontSize", 12, kCCBPropTypeFloatScale);
                                         p.value = [](SceneFile&, SceneBytes& b) {
                                             b.float32(12);
                                             b.uint(0);
                                         };
                                         return p;
                                     }(),
                                     sceneInt("horizontalAlignment", 2, kCCBPropTypeIntegerLabeled)}),
            sceneNode("CCLabelBMFont", {sceneStrings(kCCBPropTypeFntFile, "fntFile", {"font.fnt"}),
                                        sceneStrings(kCCBPropTypeText, "string", {"AB"})}),
            sceneNode("CCMenu", {}, {sceneNode("CCMenuItemImage", {sceneStrings(kCCBPropTypeSpriteFrame, "normalSpriteFrame",
                                                                                {"", "pic.png"}),
                                                                   sceneBool("isEnabled", false)})}),
            sceneNode("CCControlButton", {sceneStrings(kCCBPropTypeString, "title|1", {"Go"}),
                                          sceneStrings(kCCBPropTypeString, "title|2", {"Going"}),
                                          sceneStrings(kCCBPropTypeString, "title|3", {"Gone"}),
                                          sceneStrings(kCCBPropTypeSpriteFrame, "backgroundSpriteFrame|1", {"missing.plist", "x"})}),
            sceneNode("CCScale9Sprite", {sceneStrings(kCCBPropTypeSpriteFrame, "spriteFrame", {"", "pic.png"}),
                                         sceneFloat("insetLeft", 1), scenePoint(kCCBPropTypeSize, "preferedSize", 40, 30, 0),
                                         scenePoint(kCCBPropTypeSize, "contentSize", 10, 10, 0)}),
            sceneNode("CCScrollView", {scenePoint(kCCBPropTypeSize, "contentSize", 30, 20, 0),
                                       sceneStrings(kCCBPropTypeCCBFile, "container", {"content.ccb"}),
                                       sceneInt("direction", 1, kCCBPropTypeIntegerLabeled)}),
            sceneNode("CCParticleSystemQuad", {scenePoint(kCCBPropTypeFloatVar, "life", 2, 0.5f),
                                               sceneInt("totalParticles", 10), sceneFloat("wind", 3)}),
        });
    ::testing::internal::CaptureStdout();
    CCNode* root = read(f, NULL, CCSize(64, 64));
    std::string log = ::testing::internal::GetCapturedStdout();
    ASSERT_NE(root, nullptr) << log;
    // This property is known but has no effect, so it gets its own message. The next check makes
    // sure that every other property in the file was recognised by its loader.
    EXPECT_THAT(log, HasSubstr("The property 'isKeyboardEnabled' is not supported!"));
    EXPECT_THAT(log, Not(HasSubstr("Unexpected property")));

    // An ASSERT, because the lines below index the children up to 9.
    ASSERT_EQ(root->getChildrenCount(), 10u);
    EXPECT_TRUE(static_cast<CCLayer*>(root)->isTouchEnabled());
    EXPECT_NE(dynamic_cast<CCLayerColor*>(child(root, 0)), nullptr);
    EXPECT_FALSE(dynamic_cast<CCLayerGradient*>(child(root, 1))->isVisible());
    CCSprite* sprite = dynamic_cast<CCSprite*>(child(root, 2));
    ASSERT_NE(sprite, nullptr);
    // The sprite takes its size from the 4 x 4 picture, which shows that the frame was really
    // loaded.
    EXPECT_EQ(sprite->getContentSize(), CCSize(4, 4));
    EXPECT_STREQ(dynamic_cast<CCLabelTTF*>(child(root, 3))->getString(), "Hi");
    // The labelled integer 2 in the file stands for right alignment.
    EXPECT_EQ(dynamic_cast<CCLabelTTF*>(child(root, 3))->getHorizontalAlignment(), kCCTextAlignmentRight);
    EXPECT_STREQ(dynamic_cast<CCLabelBMFont*>(child(root, 4))->getString(), "AB");
    CCMenuItemImage* item = dynamic_cast<CCMenuItemImage*>(child(child(root, 5), 0));
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isEnabled());
    EXPECT_NE(item->getNormalImage(), nullptr);
    CCControlButton* button = dynamic_cast<CCControlButton*>(child(root, 6));
    ASSERT_NE(button, nullptr);
    // The number after the bar in a property name picks the button state: "title|2" is the
    // highlighted title and "title|3" the disabled one.
    EXPECT_STREQ(button->getTitleForState(CCControlStateHighlighted)->getCString(), "Going");
    EXPECT_STREQ(button->getTitleForState(CCControlStateDisabled)->getCString(), "Gone");
    CCScale9Sprite* nine = dynamic_cast<CCScale9Sprite*>(child(root, 7));
    ASSERT_NE(nine, nullptr);
    EXPECT_EQ(nine->getPreferredSize(), CCSize(40, 30));
    // The file also gives a content size of 10 x 10 after the preferred size, and it must not win:
    // the sprite stays at 40 x 30.
    EXPECT_EQ(nine->getContentSize(), CCSize(40, 30));
    CCScrollView* scroll = dynamic_cast<CCScrollView*>(child(root, 8));
    ASSERT_NE(scroll, nullptr);
    // For a scroll view the content size in the file becomes the visible area, 30 x 20. The
    // container keeps the 200 x 300 of the nested file's root.
    EXPECT_EQ(scroll->getViewSize(), CCSize(30, 20));
    EXPECT_EQ(scroll->getContainer()->getContentSize(), CCSize(200, 300));
    EXPECT_EQ(scroll->getDirection(), kCCScrollViewDirectionVertical);
    CCParticleSystemQuad* particles = dynamic_cast<CCParticleSystemQuad*>(child(root, 9));
    ASSERT_NE(particles, nullptr);
    // A property of this type holds two floats, the value and its variance, so (2, 0.5) fills both
    // fields.
    EXPECT_FLOAT_EQ(particles->getLife(), 2.0f);
    EXPECT_FLOAT_EQ(particles->getLifeVar(), 0.5f);
    EXPECT_EQ(particles->getTotalParticles(), 10u);
    // Stops the emitter before the frame is drawn, so that particles do not get into the pixels
    // probed below.
    particles->stopSystem();

    CCScene* scene = CCScene::create();
    scene->addChild(root);
    director()->runWithScene(scene);
    frames.tick();
    std::vector<uint8_t> pixels = readFrame();
    const uint8_t red[4] = {255, 0, 0, 255};
    const uint8_t green[4] = {0, 255, 0, 255};
    // The point (50, 10) lies inside the 64 x 32 red layer. The point (48, 48) is above that layer
    // and at the centre of the green sprite, so it shows both the sprite's position and its
    // picture.
    EXPECT_EQ(probe(pixels, 50, 10, red), "");
    EXPECT_EQ(probe(pixels, 48, 48, green), "");
}

TEST_F(SceneReaderTest, SheetsLoadOncePerReaderAndAnimationsGoByBareNames)
{
    using namespace plist;
    const Bytes sheet = sheetImagePng(standardSheetFrames());
    folder.write("art/sheet.png", std::string(sheet.begin(), sheet.end()));
    folder.write("art/sheet.plist", sheetPlist(2, standardSheetFrames(), "sheet.png"));
    std::vector<std::string> frames;
    // Builds an animation file with one animation, "run", made of two frames from the sheet. It
    // mentions them by name only, so the sheet has to be loaded by the time the animation is used.
    for (const char* name : {"red.png", "green.png"})
        frames.push_back(dict(key("spriteframe") + str(name) + key("delayUnits") + real(1)));
    folder.write("run.plist", document(key("animations") +
                                       dict(key("run") + dict(key("frames") + array(frames) + key("delayPerUnit") + real(0.1))) +
                                       key("properties") + dict(key("format") + integer(2))));

    SceneFile f;
    // The two sprites come first and bring in the sheet whose frames the animation names. The
    // animation entry has folders on both parts, yet the file on disk is plain run.plist and the
    // animation is plain "run", so only the last path components can match.
    f.root = sceneNode("CCNode", {},
                       {sceneNode("CCSprite", {sceneStrings(kCCBPropTypeSpriteFrame, "displayFrame", {"art/sheet.plist", "red.png"})}),
                        sceneNode("CCSprite", {sceneStrings(kCCBPropTypeSpriteFrame, "displayFrame", {"art/sheet.plist", "green.png"})}),
                        sceneNode("CCNode", {sceneStrings(kCCBPropTypeAnimation, "animation", {"anims/run.plist", "level/run"})})});
    CCBReader* reader = newReader();
    reader->setCCBRootPath(folder.path().c_str());
    ::testing::internal::CaptureStdout();
    CCNode* root = read(f, NULL, CCSize(100, 100), reader);
    std::string log = ::testing::internal::GetCapturedStdout();
    ASSERT_NE(root, nullptr);
    // Two sprites name the sheet, but the set has one entry. It is stored with the root path in
    // front, which is the form in which the reader must look it up to avoid a second load.
    EXPECT_EQ(reader->getLoadedSpriteSheet(), std::set<std::string>({folder.path() + "art/sheet.plist"}));
    CCSpriteFrameCache* cache = CCSpriteFrameCache::sharedSpriteFrameCache();
    EXPECT_TRUE(static_cast<CCSprite*>(child(root, 0))->isFrameDisplayed(cache->spriteFrameByName("red.png")));
    EXPECT_TRUE(static_cast<CCSprite*>(child(root, 1))->isFrameDisplayed(cache->spriteFrameByName("green.png")));
    // A plain node has no animation property; the file was still read and the name looked up.
    EXPECT_THAT(log, HasSubstr("Unexpected property: 'animation'!"));
    // Stored as "run", without the "level/" that the scene file puts before it.
    EXPECT_NE(CCAnimationCache::sharedAnimationCache()->animationByName("run"), nullptr);
    // Both caches are shared by the whole process, so they are emptied here to keep this test's
    // frames and animation out of later ones.
    CCAnimationCache::purgeSharedAnimationCache();
    CCSpriteFrameCache::purgeSharedSpriteFrameCache();
}

TEST_F(SceneReaderTest, FileNamesGetTheSceneExtension)
{
    SceneFile f;
    // The tag tells which file was opened: 1 for menu.ccbi and 2 for menu.CCBI.ccbi.
    f.root = sceneNode("CCNode", {sceneInt("tag", 1)});
    write("menu.ccbi", f);
    f.root = sceneNode("CCNode", {sceneInt("tag", 2)});
    write("menu.CCBI.ccbi", f);
    // The extension is added unless the name already ends in it, byte for byte. "menu" and
    // "menu.ccbi" therefore open the same file, while "menu.CCBI" gets a second extension and
    // opens the other.
    for (auto& c : std::vector<std::pair<const char*, int>>{{"menu", 1}, {"menu.ccbi", 1}, {"menu.CCBI", 2}})
    {
        CCNode* node = newReader()->readNodeGraphFromFile(c.first);
        ASSERT_NE(node, nullptr) << c.first;
        EXPECT_EQ(node->getTag(), c.second) << c.first;
    }
    // An empty name and a name without a file both give NULL, so callers have to check the result.
    EXPECT_EQ(newReader()->readNodeGraphFromFile(""), nullptr);
    EXPECT_EQ(newReader()->readNodeGraphFromFile("absent"), nullptr);

    // A nested name loses everything from its last dot on, folders included.
    SceneFile nested;
    // The two nested files differ only in content size, 3 and 4, which is how the checks below
    // tell which one each placeholder received.
    nested.root = sceneNode("CCNode", {scenePoint(kCCBPropTypeSize, "contentSize", 3, 3, 0)});
    write("sub/panel.old.ccbi", nested);
    nested.root = sceneNode("CCNode", {scenePoint(kCCBPropTypeSize, "contentSize", 4, 4, 0)});
    write("lvl.ccbi", nested);
    // "sub/panel.old.ccb" loses ".ccb" and opens sub/panel.old.ccbi. "lvl.2/panel" has its last
    // dot in the folder, so just "lvl" remains and lvl.ccbi is opened.
    f.root = sceneNode("CCNode", {}, {sceneNested("sub/panel.old.ccb"), sceneNested("lvl.2/panel")});
    CCBReader* reader = newReader();
    reader->setCCBRootPath(folder.path().c_str());
    write("outer.ccbi", f);
    CCNode* outer = reader->readNodeGraphFromFile("outer");
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(child(outer, 0)->getContentSize(), CCSize(3, 3));
    EXPECT_EQ(child(outer, 1)->getContentSize(), CCSize(4, 4));

    CCScene* scene = newReader()->createSceneWithNodeGraphFromFile("menu");
    // The scene holds the file's root as its single child, without a node in between.
    ASSERT_EQ(scene->getChildrenCount(), 1u);
    EXPECT_EQ(child(scene, 0)->getTag(), 1);
}

TEST_F(SceneReaderTest, NestedFilesSpliceTheirRootWithOnlyTheOfferedOverrides)
{
    SceneFile panel;
    panel.root = sceneNode("CCSprite", {scenePoint(kCCBPropTypeSize, "contentSize", 10, 10, 0)});
    // The extra properties of a file's root are the ones it offers to whoever nests it. Here that
    // is the anchor point alone, with a default of its own.
    panel.root.extraProperties = {scenePoint(kCCBPropTypePoint, "anchorPoint", 0.25f, 0.25f)};
    write("panel.ccbi", panel);

    SceneFile f;
    // The placeholder tries to override the anchor point, which the panel offers, and the content
    // size, which it does not. Only the first may take effect.
    SceneNode placeholder = sceneNested("panel", {scenePoint(kCCBPropTypePoint, "anchorPoint", 1, 1),
                                                  scenePoint(kCCBPropTypeSize, "contentSize", 50, 50, 0)});
    // Position and tag are ordinary properties of the placeholder. They need no offer from the
    // nested file and must end up on the node that takes its place.
    placeholder.properties.push_back(scenePoint(kCCBPropTypePosition, "position", 5, 6, 0));
    placeholder.properties.push_back(sceneInt("tag", 9));
    f.root = sceneNode("CCNode", {}, {placeholder});
    CCBReader* reader = newReader();
    reader->setCCBRootPath(folder.path().c_str());
    CCNode* root = read(f, NULL, CCSize(100, 100), reader);
    ASSERT_NE(root, nullptr);
    // One child, not a placeholder with the panel below it: the nested root replaces the
    // placeholder in the tree.
    ASSERT_EQ(root->getChildrenCount(), 1u);
    CCSprite* nestedRoot = dynamic_cast<CCSprite*>(child(root, 0));
    ASSERT_NE(nestedRoot, nullptr);
    EXPECT_EQ(nestedRoot->getAnchorPoint(), CCPoint(1, 1));
    // Still the panel's own 10 x 10, because the 50 x 50 from outside was not offered for
    // overriding.
    EXPECT_EQ(nestedRoot->getContentSize(), CCSize(10, 10));
    EXPECT_EQ(nestedRoot->getPosition(), CCPoint(5, 6));
    EXPECT_EQ(nestedRoot->getTag(), 9);

    // Each file's root carries its own manager; the nested file's records are gone.
    CCBAnimationManager* outerManager = dynamic_cast<CCBAnimationManager*>(root->getUserObject());
    CCBAnimationManager* nestedManager = dynamic_cast<CCBAnimationManager*>(nestedRoot->getUserObject());
    ASSERT_NE(outerManager, nullptr);
    ASSERT_NE(nestedManager, nullptr);
    // After reading the nested file the reader must be back at the outer file's manager, or the
    // outer timelines and outlets would be recorded with the wrong one.
    EXPECT_EQ(outerManager, reader->getAnimationManager());
    EXPECT_NE(nestedManager, outerManager);
    EXPECT_EQ(nestedManager->getRootNode(), nestedRoot);
    EXPECT_EQ(nestedManager->getRootContainerSize(), CCSize(0, 0)); // the content size of the plain parent
}

TEST_F(SceneReaderTest, SelfIncludingDeepAndMissingNestedFilesLeaveEmptyPlaceholders)
{
    // Follows the first child down to the end. That is enough here, as each of these files has at
    // most one child per node.
    auto nestedDepth = [](CCNode* node) {
        int depth = 0;
        while (node->getChildrenCount() > 0)
        {
            node = child(node, 0);
            ++depth;
        }
        return depth;
    };
    SceneFile self;
    self.root = sceneNode("CCNode", {}, {sceneNested("self")});
    write("self.ccbi", self);
    // A cycle through two files: neither includes itself directly, so comparing a nested name only
    // with the file around it would miss this.
    SceneFile a, b;
    a.root = sceneNode("CCNode", {}, {sceneNested("b")});
    b.root = sceneNode("CCNode", {}, {sceneNested("a")});
    write("a.ccbi", a);
    write("b.ccbi", b);
    // Forty files, each nesting the next, have to outnumber kMaxNestingDepth. Otherwise the chain
    // would end at level40, which is never written, and no refusal would be logged.
    for (int i = 0; i < 40; ++i)
    {
        SceneFile level;
        level.root = sceneNode("CCNode", {}, {sceneNested(("level" + std::to_string(i + 1)).c_str())});
        write("level" + std::to_string(i) + ".ccbi", level);
    }
    SceneFile missing;
    missing.root = sceneNode("CCNode", {}, {sceneNested("nowhere")});
    write("missing.ccbi", missing);

    struct Case
    {
        const char* file;
        int depth; // nodes below the root, the empty placeholder last
        bool refusalLogged;
    };
    // "self" stops at its first placeholder, depth 1. "a" contains b, whose placeholder for a is
    // refused, so depth 2. A file that does not exist also leaves an empty placeholder, but it is
    // not a refusal and must not be logged as one.
    for (const Case& c : {Case{"self", 1, true}, Case{"a", 2, true}, Case{"level0", CCBReader::kMaxNestingDepth, true},
                          Case{"missing", 1, false}})
    {
        CCBReader* reader = newReader();
        reader->setCCBRootPath(folder.path().c_str());
        ::testing::internal::CaptureStdout();
        CCNode* root = reader->readNodeGraphFromFile(c.file);
        std::string log = ::testing::internal::GetCapturedStdout();
        ASSERT_NE(root, nullptr) << c.file;
        EXPECT_EQ(nestedDepth(root), c.depth) << c.file;
        EXPECT_EQ(log.find("placeholder stays empty") != std::string::npos, c.refusalLogged) << c.file << log;
    }
}

// n plain nodes, each the only child of the one before.
SceneNode nodeChain(int n, SceneNode last = sceneNode("CCNode"))
{
    // Wraps the chain from the inside out. The last node counts as the first of the n, so the loop
    // starts at 1: for n = 3 it adds two parents.
    for (int i = 1; i < n; ++i)
        last = sceneNode("CCNode", {}, {std::move(last)});
    return last;
}

// The same chain as file text, written without recursion so that the writer needs no deep stack.
std::string nodeChainText(int n)
{
    SceneFile f;
    f.root = sceneNode("CCNode");
    // Lets the normal writer produce a file with a single node, from which everything before the
    // node records is reused.
    std::vector<unsigned char> bytes = f.bytes();
    SceneBytes leaf, parent;
    // Class "CCNode" (the first cached text), no outlet, timelines, properties or extras.
    for (SceneBytes* record : {&leaf, &parent})
        for (int field = 0; field < 5; ++field)
            record->uint(0);
    // The sixth field is the number of children, the only difference between the two records: 0
    // ends the chain and 1 continues it.
    leaf.uint(0);
    parent.uint(1);
    // Cuts the single node's record off the end. This works only while that record is the last
    // thing in the file and is as long as the leaf built above, so a change to the node format
    // must be made here too.
    std::vector<unsigned char> chain(bytes.begin(), bytes.end() - static_cast<long>(leaf.bytes.size()));
    // Each parent is followed directly by its only child, so nesting is just one record after
    // another. For n = 3 that is parent, parent, leaf.
    for (int i = 1; i < n; ++i)
        chain.insert(chain.end(), parent.bytes.begin(), parent.bytes.end());
    chain.insert(chain.end(), leaf.bytes.begin(), leaf.bytes.end());
    return std::string(chain.begin(), chain.end());
}

TEST_F(SceneReaderTest, NodesNestDeeperThanTheLimitNeitherInOneFileNorAcrossNestedOnes)
{
    auto depthBelow = [](CCNode* node) {
        int depth = 0;
        for (; node->getChildrenCount() > 0; node = child(node, 0))
            ++depth;
        return depth;
    };
    const int limit = CCBReader::kMaxNodeDepth;
    SceneFile f;
    // The root counts towards the limit, so a chain of exactly this many nodes is allowed and has
    // limit - 1 nodes below the root.
    f.root = nodeChain(limit);
    write("deepest.ccbi", f);
    f.root = nodeChain(limit + 1);
    write("deeper.ccbi", f);
    // Far beyond the limit. The reader has to give up when it reaches the limit instead of
    // recursing through all 40,000 levels.
    folder.write("chain.ccbi", nodeChainText(40000));
    // 200 levels, the last a placeholder of a file of 100 more.
    f.root = nodeChain(199, sceneNode("CCNode", {}, {sceneNested("inner")}));
    write("outer.ccbi", f);
    // Each of the two files is shallow enough alone; only their depths taken together pass the
    // limit. The count therefore has to carry on from the placeholder into the nested file.
    f.root = nodeChain(100);
    write("inner.ccbi", f);

    struct Case
    {
        const char* file;
        int depth; // below the root; -1: nothing is read
        std::string logged;
    };
    // The message ends with a byte offset, which is left out of the comparison so that the test
    // does not depend on exact positions in the file.
    const std::string refusal = " (nodes nested deeper than " + std::to_string(limit) + " at byte ";
    // Too much depth in the file being read gives no tree at all. In a nested file it costs only
    // that file's content, and the log names the nested file rather than the outer one.
    for (const Case& c : {Case{"deepest", limit - 1, ""},
                          Case{"deeper", -1, "deeper.ccbi" + refusal},
                          Case{"chain", -1, "chain.ccbi" + refusal},
                          // The nested file's placeholder stays empty; the rest of the outer file is read.
                          Case{"outer", 199, "inner.ccbi" + refusal}})
    {
        SCOPED_TRACE(c.file);
        CCBReader* reader = newReader();
        reader->setCCBRootPath(folder.path().c_str());
        ::testing::internal::CaptureStdout();
        CCNode* root = reader->readNodeGraphFromFile(c.file);
        const std::string log = ::testing::internal::GetCapturedStdout();
        // Plain expectations and ADD_FAILURE instead of ASSERT, so a failure in one case does not
        // keep the remaining ones from running.
        if (c.depth < 0)
            EXPECT_EQ(root, nullptr);
        else if (root != NULL)
            EXPECT_EQ(depthBelow(root), c.depth);
        else
            ADD_FAILURE() << "no tree";
        if (c.logged.empty())
            EXPECT_THAT(log, Not(HasSubstr("damaged scene file")));
        else
            EXPECT_THAT(log, HasSubstr("CCBReader: damaged scene file " + folder.path() + c.logged)) << log;
    }
}

TEST_F(SceneReaderTest, AReadWithItsNestedFilesBuildsAtMostTheNodeBudget)
{
    // Sixteen small files, each holding six placeholders of the next, ask for 6^15 nodes.
    for (int i = 0; i < 16; ++i)
    {
        // The last file, fan15, asks for fan16, which is never written. Read by itself it is
        // small, a root and six placeholders, which makes it fit for the second read at the end of
        // the test.
        SceneFile f;
        const std::string next = "fan" + std::to_string(i + 1);
        f.root = sceneNode("CCNode", {}, std::vector<SceneNode>(6, sceneNested(next.c_str())));
        write("fan" + std::to_string(i) + ".ccbi", f);
    }
    CCBReader* reader = newReader();
    reader->setCCBRootPath(folder.path().c_str());
    ::testing::internal::CaptureStdout();
    CCNode* root = reader->readNodeGraphFromFile("fan0");
    const std::string log = ::testing::internal::GetCapturedStdout();
    // Running out of nodes fails the whole read. This differs from nesting too deep, where a
    // refused nested file just leaves its placeholder empty.
    EXPECT_EQ(root, nullptr);
    EXPECT_THAT(log, HasSubstr("CCBReader: " + folder.path() + "fan0.ccbi builds more than " +
                               std::to_string(CCBReader::kMaxNodesPerRead) + " nodes with its nested files"));
    // Said once, not again by every file on the way out.
    EXPECT_EQ(log.find("builds more than"), log.rfind("builds more than"));
    EXPECT_THAT(log, Not(HasSubstr("damaged scene file")));

    // The same reader reads a small file afterwards: the budget is per read.
    EXPECT_NE(reader->readNodeGraphFromFile("fan15"), nullptr);
}

// The budget counts every node, the root included: a file of exactly 65,536 is read whole,
// one more and nothing is.
TEST_F(SceneReaderTest, OneFileBuildsExactlyTheNodeBudget)
{
    const unsigned int budget = CCBReader::kMaxNodesPerRead;
    for (const unsigned int nodes : {budget, budget + 1})
    {
        SCOPED_TRACE(nodes);
        SceneFile f;
        // The root takes one of the nodes, so it gets nodes - 1 children to make the total exact.
        f.root = sceneNode("CCNode", {}, std::vector<SceneNode>(nodes - 1, sceneNode("CCNode")));
        write("flat.ccbi", f);
        CCBReader* reader = newReader();
        reader->setCCBRootPath(folder.path().c_str());
        ::testing::internal::CaptureStdout();
        CCNode* root = reader->readNodeGraphFromFile("flat");
        const std::string log = ::testing::internal::GetCapturedStdout();
        if (nodes <= budget)
        {
            ASSERT_NE(root, nullptr) << log;
            // At exactly the budget no child may be missing: 65,535 of them under the root.
            EXPECT_EQ(root->getChildrenCount(), nodes - 1);
            EXPECT_THAT(log, Not(HasSubstr("builds more than")));
        }
        else
        {
            // One node too many discards everything; a caller never gets a tree that was cut
            // short.
            EXPECT_EQ(root, nullptr);
            EXPECT_THAT(log, HasSubstr("CCBReader: " + folder.path() + "flat.ccbi builds more than " +
                                       std::to_string(budget) + " nodes with its nested files"));
        }
    }
}

TEST_F(SceneReaderTest, ARootThatIsItsOwnDocumentOutletOrCallbackIsFreedWithItsTree)
{
    SceneFile outlet;
    outlet.scriptControlled = true;
    // The outlet "self" on the root targets the document root, so the root is both the outlet's
    // node and its target.
    outlet.root = withOutlet(sceneNode("CCLayer", {}, {sceneNode("CCNode")}), kCCBTargetTypeDocumentRoot, "self");
    SceneFile callback;
    callback.scriptControlled = true;
    // The same situation for a callback: the menu item is the root and also the target its
    // callback names.
    callback.root = sceneNode("CCMenuItemImage", {sceneBlock("block", "onSelf", kCCBTargetTypeDocumentRoot)});
    for (SceneFile* f : {&outlet, &callback})
    {
        // A pool and a reader for each round, outside the fixture's lists, so that both can be
        // given up in the middle of the test and their references with them.
        CCPoolManager::sharedPoolManager()->push();
        CCBReader* reader = new CCBReader(CCNodeLoaderLibrary::sharedCCNodeLoaderLibrary());
        write("self.ccbi", *f);
        CCNode* root = reader->readNodeGraphFromFile((folder.path() + "self").c_str());
        ASSERT_NE(root, nullptr);
        CCBAnimationManager* manager = reader->getAnimationManager();
        // The outlet file fills the outlet list and the callback file the callback list. Each must
        // hold exactly the root, or the count checked at the end would prove nothing.
        CCArray* listed = f == &outlet ? manager->getDocumentOutletNodes() : manager->getDocumentCallbackNodes();
        ASSERT_EQ(listed->count(), 1u);
        EXPECT_EQ(listed->objectAtIndex(0), root);
        // Taken before the reader and the pool go away, since their references may be the last
        // ones and the root is still needed below.
        root->retain();
        reader->release();
        CCPoolManager::sharedPoolManager()->pop();
        // Nothing but this test holds the root: its manager does not hold it back.
        EXPECT_EQ(root->retainCount(), 1u) << f->root.className;
        root->release();
    }
}

TEST_F(SceneReaderTest, DamagedFilesGiveNoNodeAndReadNothingOutsideTheirData)
{
    SceneFile unknownClass;
    // The unknown class is on a child, yet the whole read has to fail rather than return the root
    // without it.
    unknownClass.root = sceneNode("CCNode", {}, {sceneNode("CCWidget")});
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(read(unknownClass), nullptr);
    EXPECT_THAT(::testing::internal::GetCapturedStdout(), HasSubstr("no corresponding node loader for CCWidget"));

    SceneFile badType;
    SceneProperty bad = sceneInt("tag", 1);
    // A type number the reader does not know. It cannot tell how many bytes the value takes, so
    // there is no way to go on to what follows.
    bad.type = 28;
    badType.root = sceneNode("CCNode", {bad});
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(read(badType), nullptr);
    EXPECT_THAT(::testing::internal::GetCapturedStdout(), HasSubstr("Unexpected property type: '28'!"));

    // Resources a file names but nobody can load leave their properties unset.
    SceneFile missingResources;
    // A missing font, animation, texture or sprite frame is different from damage: the bytes can
    // still be followed, so the nodes are built and the log says what could not be loaded.
    missingResources.root =
        sceneNode("CCNode", {}, {sceneNode("CCLabelBMFont", {sceneStrings(kCCBPropTypeFntFile, "fntFile", {"nofont.fnt"})}),
                                 sceneNode("CCNode", {sceneStrings(kCCBPropTypeAnimation, "animation", {"none.plist", "run"})}),
                                 sceneNode("CCSprite", {sceneStrings(kCCBPropTypeTexture, "texture", {"none.png"}),
                                                        sceneStrings(kCCBPropTypeSpriteFrame, "displayFrame", {"none.plist", "x"})})});
    ::testing::internal::CaptureStdout();
    CCNode* survivor = read(missingResources);
    std::string log = ::testing::internal::GetCapturedStdout();
    ASSERT_NE(survivor, nullptr) << log;
    EXPECT_THAT(log, HasSubstr("the font nofont.fnt cannot be loaded"));
    EXPECT_THAT(log, HasSubstr("the animation file none.plist cannot be read"));
    EXPECT_THAT(log, HasSubstr("ERROR: SpriteFrame NULL"));

    // Every cut of a file with nested files, callbacks and timelines fails cleanly.
    SceneFile panel;
    panel.root = sceneNode("CCLayer", {scenePoint(kCCBPropTypeSize, "contentSize", 10, 10, 0)});
    write("panel.ccbi", panel);
    SceneFile f;
    // One sequence with a callback half a second in. Together with the keyframes, the nested file
    // and the menu item below, it puts many kinds of record in the path of the cuts.
    f.sequences = {SceneSequence()};
    f.sequences[0].name = "intro";
    f.sequences[0].callbacks = {{0.5f, "onHalf", 1}};
    SceneKeyframe k;
    k.value = [](SceneFile&, SceneBytes& b) { b.byte(7); };
    SceneNode sprite = sceneNode("CCSprite", {sceneByte("opacity", 100)});
    // Two opacity keyframes of one byte each for sequence 0.
    sprite.animations = {{0, {{"opacity", kCCBPropTypeByte, {k, k}}}}};
    f.root = sceneNode("CCLayerColor", {sceneColor("color", 1, 2, 3)},
                       {sprite, sceneNested("panel"), sceneNode("CCMenuItemImage", {sceneBlock("block", "x", 1)})});
    std::vector<unsigned char> whole = f.bytes();
    CCBReader* full = newReader();
    CCData* data = new CCData(whole.data(), whole.size());
    full->setCCBRootPath(folder.path().c_str());
    // The uncut file has to be readable first. Otherwise the failures in the loop could come from
    // the file itself and not from the cuts.
    EXPECT_NE(full->readNodeGraphFromData(data, NULL, CCSize(10, 10)), nullptr);
    data->release();
    // Tries each prefix, from no bytes at all up to all but the last one. Even a file short by a
    // single byte must give NULL.
    for (size_t cut = 0; cut < whole.size(); ++cut)
    {
        CCBReader* reader = new CCBReader(CCNodeLoaderLibrary::sharedCCNodeLoaderLibrary());
        reader->setCCBRootPath(folder.path().c_str());
        // The copy is exactly as long as the cut, so the reader has only these bytes to go by and
        // cannot find the rest of the file behind them.
        CCData* part = new CCData(whole.data(), cut);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(reader->readNodeGraphFromData(part, NULL, CCSize(10, 10)), nullptr) << cut;
        ::testing::internal::GetCapturedStdout();
        part->release();
        // Released in every round instead of being kept in the fixture's list, because the loop
        // makes one reader for each byte of the file.
        reader->release();
    }
}

TEST_F(SceneReaderTest, ScriptControlledFilesLeaveParallelListsForScripts)
{
    SceneFile panel;
    panel.scriptControlled = true;
    // The nested root carries both an owner callback and an owner outlet, to show that entries
    // from nested files join the same lists as those of the outer file.
    panel.root = sceneNode("CCMenuItemImage", {sceneBlock("block", "onPanel", kCCBTargetTypeOwner)});
    panel.root = withOutlet(panel.root, kCCBTargetTypeOwner, "panelItem");
    write("panel.ccbi", panel);

    SceneFile f;
    f.scriptControlled = true;
    // Children 0 and 1 have callbacks for the owner, and child 2 has one for the document root.
    // The button mixes both targets, with its callback going to the owner and its outlet to the
    // document. Child 3 becomes the panel's root.
    f.root = sceneNode("CCLayer", {},
                       {withOutlet(sceneNode("CCMenuItemImage", {sceneBlock("block", "onPlay", kCCBTargetTypeOwner)}),
                                   kCCBTargetTypeOwner, "playItem"),
                        withOutlet(sceneNode("CCControlButton", {sceneBlock("ccControl", "onPress", kCCBTargetTypeOwner, 64)}),
                                   kCCBTargetTypeDocumentRoot, "button"),
                        sceneNode("CCMenuItemImage", {sceneBlock("block", "onDoc", kCCBTargetTypeDocumentRoot)}),
                        sceneNested("panel")});
    f.root.controllerName = "TitleScreen";
    CCBReader* reader = newReader();
    reader->setCCBRootPath(folder.path().c_str());
    // There is no owner at this point. A script-controlled file only notes its outlets and
    // callbacks, and the script connects them afterwards from the lists.
    CCNode* root = read(f, NULL, CCSize(100, 100), reader);
    ASSERT_NE(root, nullptr);

    // Turns an array of strings into a vector, so that the names and their order can be compared
    // in one step. The array must hold nothing but CCString objects, as the cast is not checked.
    auto names = [](CCArray* array) {
        std::vector<std::string> out;
        CCObject* o = NULL;
        CCARRAY_FOREACH(array, o)
        {
            out.push_back(static_cast<CCString*>(o)->getCString());
        }
        return out;
    };
    // Entries stand in the order they were read, with the nested file's last here because its
    // placeholder is the last child. "onDoc" is absent, as document callbacks go to the file's
    // animation manager.
    EXPECT_EQ(names(reader->getOwnerCallbackNames()), std::vector<std::string>({"onPlay", "onPress", "onPanel"}));
    ASSERT_EQ(reader->getOwnerCallbackNodes()->count(), 3u);
    // Names, nodes and events have to stay the same length, because entry i of each describes the
    // same callback. Adding to one list without the others would pair names with the wrong nodes.
    ASSERT_EQ(reader->getOwnerCallbackControlEvents()->count(), 3u);
    EXPECT_EQ(reader->getOwnerCallbackNodes()->objectAtIndex(1), child(root, 1));
    // A menu item's record has no control event, so an entry of 1 fills its place and keeps the
    // lists aligned. The button keeps the 64 from its file.
    EXPECT_EQ(static_cast<CCInteger*>(reader->getOwnerCallbackControlEvents()->objectAtIndex(0))->getValue(), 1);
    EXPECT_EQ(static_cast<CCInteger*>(reader->getOwnerCallbackControlEvents()->objectAtIndex(1))->getValue(), 64);
    // The entry refers to the panel's root, which is now child 3 of the outer root in the
    // placeholder's stead.
    EXPECT_EQ(reader->getOwnerCallbackNodes()->objectAtIndex(2), child(root, 3));
    EXPECT_EQ(names(reader->getOwnerOutletNames()), std::vector<std::string>({"playItem", "panelItem"}));
    EXPECT_EQ(reader->getOwnerOutletNodes()->count(), 2u);

    CCBAnimationManager* manager = reader->getAnimationManager();
    // What is aimed at the document belongs to one file, so it is kept in that file's manager,
    // along with the controller name from its root. Owner entries are gathered in the reader for
    // all files.
    EXPECT_EQ(manager->getDocumentControllerName(), "TitleScreen");
    EXPECT_EQ(names(manager->getDocumentOutletNames()), std::vector<std::string>({"button"}));
    EXPECT_EQ(manager->getDocumentOutletNodes()->objectAtIndex(0), child(root, 1));
    EXPECT_EQ(names(manager->getDocumentCallbackNames()), std::vector<std::string>({"onDoc"}));
    EXPECT_EQ(manager->getDocumentCallbackNodes()->count(), 1u);
    EXPECT_EQ(manager->getDocumentCallbackControlEvents()->count(), 1u);

    // Both file roots with their managers, the nested one first.
    ASSERT_EQ(reader->getNodesWithAnimationManagers()->count(), 2u);
    // A nested file is finished while the outer one is still being read, so its root comes first
    // and the outer root is at index 1. The managers are listed in the same order.
    EXPECT_EQ(reader->getNodesWithAnimationManagers()->objectAtIndex(1), root);
    EXPECT_EQ(reader->getAnimationManagersForNodes()->objectAtIndex(1), manager);
}

// A file whose "intro" turns its child from 0 to 90 degrees in one second; the child rests at 30.
SceneFile introScene(bool scriptControlled)
{
    SceneFile f;
    f.scriptControlled = scriptControlled;
    SceneSequence intro;
    intro.name = "intro";
    intro.duration = 1.0f;
    f.sequences = {intro};
    // Picks the sequence to start on its own, the one the spinner's animation below is filed
    // under.
    f.autoPlayId = 0;
    SceneKeyframe k0, k1;
    k0.value = [](SceneFile&, SceneBytes& b) { b.float32(0); };
    // The second keyframe is at one second, the full duration of the sequence. The first keeps the
    // fixture's default time.
    k1.time = 1.0f;
    k1.value = [](SceneFile&, SceneBytes& b) { b.float32(90); };
    SceneNode spinner = sceneNode("CCNode", {sceneFloat("rotation", 30, kCCBPropTypeDegrees)});
    // The resting rotation of 30 differs from both keyframes, so a check of the angle shows
    // whether the sequence has started.
    spinner.animations = {{0, {{"rotation", kCCBPropTypeDegrees, {k0, k1}}}}};
    f.root = sceneNode("CCNode", {}, {spinner});
    return f;
}

TEST_F(SceneReaderTest, TheAutoPlaySequenceStartsBeforeTheReadReturns)
{
    CCBReader* reader = newReader();
    // No frame is ticked between the read and the checks, so the running sequence and its first
    // angle must be in place when the read returns.
    CCNode* root = read(introScene(false), NULL, CCSize(100, 100), reader);
    ASSERT_NE(root, nullptr);
    CCBAnimationManager* manager = dynamic_cast<CCBAnimationManager*>(root->getUserObject());
    ASSERT_EQ(manager, reader->getAnimationManager());
    ASSERT_NE(manager->getRunningSequenceName(), nullptr);
    EXPECT_STREQ(manager->getRunningSequenceName(), "intro");
    EXPECT_FLOAT_EQ(child(root, 0)->getRotation(), 0.0f); // the first keyframe, at once
    root->cleanup(); // the running timeline holds the nodes until stopped

    // A script-controlled file waits for its script.
    root = read(introScene(true));
    ASSERT_NE(root, nullptr);
    manager = dynamic_cast<CCBAnimationManager*>(root->getUserObject());
    ASSERT_NE(manager, nullptr);
    // The same autoplay sequence is in the file, but nothing starts it. The child keeps its
    // resting 30 degrees until a script runs the sequence.
    EXPECT_EQ(manager->getRunningSequenceName(), nullptr);
    EXPECT_FLOAT_EQ(child(root, 0)->getRotation(), 30.0f);
    root->cleanup();
}

} // namespace
