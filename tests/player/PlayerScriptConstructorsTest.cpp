// Every constructor scripts can call (`X:new()`) leaves an object that lives through frames:
// nodes made that way and never initialised sit in the running scene, draw nothing and ignore
// touches, and using them, or the other objects made that way, is a Lua error at worst.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform_linux/image/ImageCodec.h"
#include "player/PlayerProcess.h"

using fennec_test::GameFolder;
using fennec_test::PlayerRun;
using fennec_test::runGame;

namespace {

// For each class: the calls made on an object from new(), each under pcall. Nodes go into the
// scene at the centre of the frame first; a small red square in the corner shows that frames
// are drawn at all.
const char kMainScript[] = R"(
local p, s = CCPoint(1, 1), CCSize(2, 2)
-- An object from new() belongs to the script until it lets go of it.
function autoreleased(object)
  object:autorelease()
  return object
end
local nodes = {
  {'CCAtlasNode', 'updateAtlasValues()', 'getTexture()', 'setTexture(nil)', 'getBlendFunc()', 'setQuadsToDraw(3)',
    'setColor(ccc3(1, 2, 3))', 'setOpacity(10)', 'setOpacityModifyRGB(true)', 'initWithTexture(nil, 1, 1, 1)',
    'initWithTileFile("missing.png", 1, 1, 1)', 'setColor(ccc3(1, 2, 3))'},
  {'CCTileMapAtlas', 'tileAt(p)', 'setTile(ccc3(1, 2, 3), p)', 'releaseMap()', 'updateAtlasValues()',
    'initWithTileFile("missing.png", "missing.tga", 1, 1)'},
  {'CCLabelTTF', 'setString("hi")', 'getString()', 'setFontSize(20)', 'setFontName("Sans")', 'setDimensions(s)',
    'enableShadow(s, 1, 1)', 'enableStroke(ccc3(1, 2, 3), 1)', 'getTextDefinition()', 'setFlipX(true)'},
  {'CCLabelBMFont', 'setString("hi")', 'getString()', 'updateLabel()', 'setAlignment(1)', 'setWidth(10)',
    'setScale(2)', 'setAnchorPoint(p)', 'setFntFile("missing.fnt")', 'createFontChars()', 'kerningAmountForFirst(1, 2)',
    'setOpacity(10)', 'addChild(CCSprite:create())', 'removeAllChildrenWithCleanup(true)'},
  {'CCTMXLayer', 'getLayerSize()', 'getTileSet()', 'getProperties()', 'tileAt(p)', 'tileGIDAt(p)', 'setTileGID(1, p)',
    'removeTileAt(p)', 'positionAt(p)', 'propertyNamed("a")', 'releaseMap()', 'addChild(CCSprite:create())',
    'removeAllChildrenWithCleanup(true)', 'initWithTilesetInfo(autoreleased(CCTMXTilesetInfo:new()), autoreleased(CCTMXLayerInfo:new()), autoreleased(CCTMXMapInfo:new()))'},
  {'CCParticleSystemQuad', 'setTotalParticles(5)', 'resetSystem()', 'stopSystem()', 'initTexCoordsWithRect(CCRect(0, 0, 1, 1))',
    'update(0.1)', 'addParticle()', 'setEmissionRate(3)'},
  {'CCScrollView', 'getContainer()', 'getViewSize()', 'setViewSize(s)', 'setDirection(1)', 'updateInset()',
    'setClippingToBounds(true)', 'setTouchEnabled(true)', 'setContainer(CCNode:create())', 'setContentOffset(p)',
    'getContentOffset()', 'setZoomScale(2)', 'isNodeVisible(CCNode:create())', 'addChild(CCNode:create())',
    'pause(nil)'},
  {'CCTableView', 'setVerticalFillOrder(0)', 'setDataSource()', 'setTouchEnabled(true)', 'reloadData()',
    'cellAtIndex(0)', 'dequeueCell()', 'updateCellAtIndex(0)', 'removeCellAtIndex(0)', 'setContentOffset(p)'},
  {'CCBProxy', 'createCCBReader()', 'readCCBFromFile("missing.ccbi", autoreleased(CCBReader:new()), true)', 'getNodeTypeName(CCNode:create())'},
}
local objects = {
  {'CCBAnimationManager', 'getRootNode()', 'getSequences()', 'runAnimationsForSequenceNamed("x")',
    'runAnimationsForSequenceIdTweenDuration(1, 1)', 'getRunningSequenceName()', 'getDocumentCallbackNames()',
    'moveAnimationsFromNode(CCNode:create(), CCNode:create())', 'setBaseValue(CCNode:create(), CCNode:create(), "position")',
    'getContainerSize(CCNode:create())', 'debug()'},
  {'CCBReader', 'load("missing.ccbi")', 'getOwner()', 'getAnimationManager()', 'getOwnerCallbackNames()', 'readUTF8()'},
  {'CCCamera', 'restore()', 'locate()', 'setEyeXYZ(1, 2, 3)', 'getEyeXYZ()', 'isDirty()'},
  {'CCImage', 'hasAlpha()', 'getWidth()', 'getBitsPerComponent()', 'saveToFile(WRITABLE .. "image.png")',
    'initWithImageFile("missing.png")'},
  {'CCTMXLayerInfo', 'getProperties()'},
  {'CCTMXTilesetInfo', 'rectForGID(5)'},
  {'CCTMXMapInfo', 'getLayers()', 'getTilesets()', 'getProperties()', 'getTMXFileName()', 'parseXMLString("<map>")'},
  {'CCBool', args = {true}, 'getValue()'},
  {'CCInteger', args = {3}, 'getValue()'},
  {'CCFloat', args = {0.5}, 'getValue()'},
  {'CCDouble', args = {0.25}, 'getValue()'},
  {'AssetsManager', free = 'delete', 'getPackageUrl()', 'getStoragePath()', 'checkUpdate()', 'getConnectionTimeout()'},
}

local function use(name, object)
  for i = 2, #name do
    local call = assert(loadstring('local object, p, s = ... return object:' .. name[i]))
    local ok, err = pcall(call, object, p, s)
    if not ok then print('REFUSED ' .. name[1] .. ':' .. name[i] .. ' ' .. tostring(err)) end
  end
end

local scene = CCScene:create()
local corner = CCLayerColor:create(ccc4(255, 0, 0, 255), 8, 8)
scene:addChild(corner)
local made = {}
local frame = 0
scene:scheduleUpdateWithPriorityLua(function()
  frame = frame + 1
  if frame == 2 then
    for _, name in ipairs(nodes) do
      local node = _G[name[1]]:new()
      node:autorelease()
      node:setPosition(CCPoint(480, 320))
      scene:addChild(node)
      made[#made + 1] = node
    end
    -- Lua owns these two; the scene keeps the nodes when Lua lets go of them.
    scene:addChild(CCScrollView())
    scene:addChild(CCTableView:new_local())
  elseif frame == 3 then
    collectgarbage()
    collectgarbage()
  elseif frame == 4 then
    for i, name in ipairs(nodes) do
      use(name, made[i])
      print('CHECK ' .. name[1] .. ' used')
    end
    for _, name in ipairs(objects) do
      local object = _G[name[1]]:new(unpack(name.args or {}))
      use(name, object)
      object[name.free or 'release'](object)
      print('CHECK ' .. name[1] .. ' used')
    end
  end
end, 0)
CCDirector:sharedDirector():runWithScene(scene)
)";

// The script spreads its work over frames: it adds the nodes at frame 2, collects garbage at frame
// 3 and makes the calls at frame 4. Touches follow at frames 6 to 8, and the screenshot shows the
// last frame. The test then checks three things: that the process ended normally, that the log
// holds the expected lines, and that nothing but the red corner was drawn.
TEST(PlayerScriptConstructorsTest, ObjectsFromNewLiveInARunningSceneDrawNothingAndRefuseMisuse)
{
    GameFolder game;
    // WRITABLE has to be a global defined ahead of the script. The script compiles each call with
    // loadstring, and such a chunk sees globals but not the script's locals; that is also why
    // object, p and s are passed to it as arguments.
    game.write("scripts/main.lua", "WRITABLE = '" + game.writable() + "/'\n" + kMainScript);
    // The image goes beside the game folder, not into it.
    const std::string shot = game.scratch() + "shot.png";
    // A finger on the views, which were given touches at frame 4.
    game.write("events.txt", "6 touch down 1 480 320\n7 touch move 1 490 330\n8 touch up 1 490 330\n");
    // Eight frames let the touch that starts at frame 6 run through its move and its release at
    // frame 8. The touch begins at 480, 320, the position given to the nodes, so that it falls on
    // them.
    const PlayerRun run = runGame(game, 8, {"--screenshot", shot, "--events", game.path() + "events.txt"});
    // A crash would leave status -1, because the child then dies of a signal. The test stops here
    // in that case, since the later checks would only repeat the failure.
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.has("screenshot of frame 8 written to")) << run.output;
    // The calls on the objects run under pcall and print REFUSED when they fail, so they do not
    // produce this line. It would come from outside those calls: an error in the update function
    // itself, such as a constructor that fails or a call that does not compile and trips the
    // assert around loadstring.
    EXPECT_FALSE(run.has("[LUA ERROR]")) << run.output;
    // These are the 9 classes of the script's nodes table and the 12 of its objects table. The
    // list is kept by hand, so a class added to the script must be added here too, or its row runs
    // without being checked.
    for (const char* name : {"CCAtlasNode", "CCTileMapAtlas", "CCLabelTTF", "CCLabelBMFont", "CCTMXLayer",
                             "CCParticleSystemQuad", "CCScrollView", "CCTableView", "CCBProxy", "CCBAnimationManager", "CCBReader", "CCCamera",
                             "CCImage", "CCTMXLayerInfo", "CCTMXTilesetInfo", "CCTMXMapInfo", "CCBool", "CCInteger",
                             "CCFloat", "CCDouble", "AssetsManager"}) {
        // The script prints this line after the last call of a row, and for the objects table
        // after release or delete as well. Its presence therefore shows that the whole row ran
        // and, for those objects, that letting go of them returned.
        EXPECT_TRUE(run.has(std::string("CHECK ") + name + " used\n")) << name << "\n" << run.output;
    }
    // Misuse of an object that was never initialised is the script's error, with a reason.
    for (const char* refusal : {
             "REFUSED CCAtlasNode:setTexture(nil) ASSERT FAILED ON LUA EXECUTE: CCAtlasNode: not initialised; make "
             "it with create or an init first\n",
             "REFUSED CCTMXLayer:tileAt(p) ASSERT FAILED ON LUA EXECUTE: TMXLayer: invalid position\n",
             "REFUSED CCLabelBMFont:addChild(CCSprite:create()) ASSERT FAILED ON LUA EXECUTE: CCSprite is not using "
             "the same texture id\n",
             "REFUSED CCScrollView:setContainer(CCNode:create()) ASSERT FAILED ON LUA EXECUTE: "
             "CCScrollView::setContainer: not initialised; make it with create or initWithViewSize first\n",
             "REFUSED CCScrollView:setContentOffset(p) ASSERT FAILED ON LUA EXECUTE: "
             "CCScrollView::setContentOffset: not initialised; make it with create or initWithViewSize first\n",
             "REFUSED CCTableView:reloadData() ASSERT FAILED ON LUA EXECUTE: "
             "CCTableView::reloadData: not initialised; make it with create or initWithViewSize first\n",
         }) {
        // The script builds each line from the class, the call as written in the table and the
        // error. For example, the row of CCTMXLayer with 'tileAt(p)' gives "REFUSED
        // CCTMXLayer:tileAt(p) " and then the message. The text must match up to its newline, so
        // changing a call's spelling in the table means changing it here. Other refusals may
        // appear in the log without failing the test.
        EXPECT_TRUE(run.has(refusal)) << refusal << "\n" << run.output;
    }

    // Binary mode and a copy through the stream buffer keep the PNG's bytes exactly as written,
    // zero bytes and line ends included.
    std::ifstream file(shot, std::ios::binary);
    std::stringstream png;
    png << file.rdbuf();
    const std::string bytes = png.str();
    fennec::platform_image::DecodedImage image;
    // The loop below reads image.pixels, so the test must stop here if decoding fails.
    ASSERT_TRUE(fennec::platform_image::decodePng(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                                  image));
    size_t lit = 0;
    for (uint32_t y = 0; y < image.height; ++y) {
        for (uint32_t x = 0; x < image.width; ++x) {
            // Pixels take four bytes each, in rows without padding. In an image 100 pixels wide,
            // the pixel at x = 2, y = 1 starts at byte (1 * 100 + 2) * 4 = 408. The cast makes the
            // multiplication use size_t rather than 32 bits.
            const unsigned char* pixel = image.pixels.get() + (size_t(y) * image.width + x) * 4;
            // Adds 1 for a pixel with any colour in it: red gives 255 | 0 | 0, which is not zero,
            // while black gives 0. The fourth byte is left out, since an opaque black background
            // would otherwise count as drawn.
            lit += (pixel[0] | pixel[1] | pixel[2]) != 0;
        }
    }
    // The script's corner layer is 8 by 8, so 8 * 8 = 64 pixels are expected. A lower count means
    // the corner is missing or covered, for instance 0 if no frame was drawn; a higher one means
    // that one of the uninitialised nodes drew something.
    EXPECT_EQ(lit, 64u) << "only the 8x8 red corner is drawn";
}

} // namespace
