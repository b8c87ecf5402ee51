// What scripts can reach: every name the engine offers to scripts, held in one table so that a
// name dropped from a binding declaration fails here, and the behaviour of the names that were
// bound last.
#include "CCDirector.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "lua/LuaTextureFixture.h"
#include "touch_dispatcher/CCTouchDispatcher.h"

// Checks the engine's Lua surface in two ways. One Lua chunk returns a table of names by class,
// and a second chunk receives that table and returns the names it cannot find in the live Lua
// state. The remaining tests run short scripts whose asserts compare results with values worked
// out by hand; runLua hands back the error text, so an empty string means that the script ran to
// its end. Where a script's effect shows only in the engine, the test reads the engine object from
// C++ before and after the script.
USING_NS_FN;

namespace fennec_test {
namespace {

// Class (or "_G" for globals) -> the names scripts call or read on it: functions, variables
// and constants, inherited ones included. `unbindable` lists the offered names that cannot be
// bound, with the reason.
const char kScriptNames[] = R"(
local ease = {"create"}
return {
  names = {
    _G = {"ccp", "CCPointMake", "CCSizeMake", "CCRectMake", "CCRectFromString", "CCPointFromString",
          "CCSizeFromString", "ccpNeg", "ccpAdd", "ccpSub", "ccpMult", "ccpMidpoint", "ccpDot", "ccpCross",
          "ccpPerp", "ccpRPerp", "ccpProject", "ccpRotate", "ccpUnrotate", "ccpLengthSQ", "ccpDistanceSQ",
          "ccpLength", "ccpDistance", "ccpNormalize", "ccpForAngle", "ccpToAngle", "clampf", "ccpClamp",
          "ccpFromSize", "ccpLerp", "ccpFuzzyEqual", "ccpCompMult", "ccpAngleSigned", "ccpAngle",
          "ccpRotateByAngle", "ccpLineIntersect", "ccpSegmentIntersect", "ccpIntersectPoint", "ccc3",
          "ccc3BEqual", "ccc4", "ccc4f", "ccc4FFromccc3B", "ccc4FFromccc4B", "ccc4BFromccc4F", "ccc4FEqual",
          "CCLuaLog", "CCMessageBox", "kResolutionExactFit", "kResolutionNoBorder", "kResolutionShowAll",
          "kResolutionFixedHeight", "kResolutionFixedWidth", "kResolutionUnKnown", "kCCTouchesAllAtOnce",
          "kCCTouchesOneByOne", "kTypeBackClicked", "kTypeMenuClicked", "kCCDirectorProjection2D",
          "kCCDirectorProjection3D", "kCCDirectorProjectionCustom", "kCCDirectorProjectionDefault",
          "kCCNodeOnEnter", "kCCNodeOnExit", "kLanguageEnglish", "kTargetLinux"},
    CCPoint = {"x", "y", "new", "new_local", "setPoint", "equals", "fuzzyEquals", "getLength", "getLengthSq",
               "getDistanceSq", "getDistance", "getAngle", "dot", "cross", "getPerp", "getRPerp", "project",
               "rotate", "unrotate", "normalize", "lerp", "rotateByAngle", "forAngle"},
    CCSize = {"width", "height", "new", "new_local", "setSize", "equals"},
    CCRect = {"origin", "size", "new", "new_local", "setRect", "getMinX", "getMidX", "getMaxX", "getMinY",
              "getMidY", "getMaxY", "equals", "containsPoint", "intersectsRect"},
    CCNode = {"getGrid", "setGrid", "addScriptEventListener", "removeScriptEventListener",
              "removeAllScriptEventListenersForEvent", "removeAllScriptEventListeners", "hasScriptEventListener"},
    CCArray = {"create", "createWithObject", "createWithCapacity", "createWithArray", "createWithContentsOfFile",
               "createWithContentsOfFileThreadSafe", "count", "capacity", "indexOfObject", "objectAtIndex",
               "lastObject", "randomObject", "containsObject", "isEqualToArray", "addObject", "addObjectsFromArray",
               "insertObject", "removeLastObject", "removeObject", "removeObjectAtIndex", "removeObjectsInArray",
               "removeAllObjects", "fastRemoveObject", "fastRemoveObjectAtIndex", "exchangeObject",
               "exchangeObjectAtIndex", "replaceObjectAtIndex", "reverseObjects", "reduceMemoryFootprint"},
    CCDictionary = {"count", "allKeys", "allKeysForObject", "objectForKey", "valueForKey", "setObject",
                    "removeObjectForKey", "removeObjectsForKeys", "removeAllObjects", "randomObject", "writeToFile",
                    "create", "createWithDictionary", "createWithContentsOfFile",
                    "createWithContentsOfFileThreadSafe"},
    CCSet = {"create", "copy", "mutableCopy", "count", "addObject", "removeObject", "removeAllObjects",
             "containsObject", "anyObject"},
    CCString = {"intValue", "uintValue", "floatValue", "doubleValue", "boolValue", "getCString", "length",
                "compare", "isEqual", "create", "createWithContentsOfFile"},
    CCInteger = {"create", "getValue", "new"},
    CCFloat = {"create", "getValue", "new"},
    CCDouble = {"create", "getValue", "new"},
    CCBool = {"create", "getValue", "new"},
    CCNotificationCenter = {"sharedNotificationCenter", "purgeNotificationCenter", "removeObserver",
                            "removeAllObservers", "registerScriptObserver", "unregisterScriptObserver",
                            "postNotification"},
    CCPointArray = {"create", "add", "insert", "replace", "get", "remove", "removeAll", "count", "reverse",
                    "reverseInline", "fetchPoints"},
    CCFileUtils = {"sharedFileUtils", "purgeCachedEntries", "getFileData", "getFileDataFromZip",
                   "fullPathForFilename", "loadFilenameLookupDictionaryFromFile", "setFilenameLookupDictionary",
                   "fullPathFromRelativeFile", "addSearchResolutionsOrder", "setSearchRootPath", "addSearchPath",
                   "getWritablePath", "getCachePath", "setWritablePath", "setCachePath", "isFileExist",
                   "isAbsolutePath", "setPopupNotify", "isPopupNotify"},
    CCUserDefault = {"sharedUserDefault", "purgeSharedUserDefault", "getBoolForKey", "getIntegerForKey",
                     "getFloatForKey", "getDoubleForKey", "getStringForKey", "setBoolForKey", "setIntegerForKey",
                     "setFloatForKey", "setDoubleForKey", "setStringForKey", "flush", "getXMLFilePath",
                     "isXMLFileExist"},
    CCConfiguration = {"sharedConfiguration", "getMaxTextureSize", "getMaxModelviewStackDepth",
                       "getMaxTextureUnits", "supportsNPOT", "supportsPVRTC", "supportsBGRA8888",
                       "supportsDiscardFramebuffer", "supportsShareableVAO", "checkForGLExtension", "getCString",
                       "getBool", "getNumber", "getObject", "setObject", "dumpInfo", "gatherGPUInfo",
                       "loadConfigFile"},
    CCEGLView = {"sharedOpenGLView", "getFrameSize", "setFrameSize", "getVisibleSize", "getVisibleOrigin",
                 "setDesignResolutionSize", "getDesignResolutionSize", "setViewPortInPoints",
                 "setScissorInPoints", "isScissorEnabled", "getScissorRect", "getViewPortRect", "getScaleX",
                 "getScaleY"},
    CCTouchDispatcher = {"removeAllDelegates"},
    CCKeypadDispatcher = {"dispatchKeypadMSG"},
    CCAccelerometer = {"setAccelerometerInterval"},
    CCLayer = {"setAccelerometerEnabled", "setAccelerometerInterval"},
    CursorTextField = {"create", "createWithPlaceHolder", "setColor", "getDesignedSize", "setDesignedSize",
                       "getMaxLength", "setMaxLength", "isPassword", "setPassword", "getRect", "setString"},
    CCApplication = {"sharedApplication", "setAnimationInterval", "getCurrentLanguage", "getTargetPlatform"},
    CCDevice = {"getDPI"},
    CCTime = {"gettimeofdayFennec", "timersubFennec"},
    cc_timeval = {"tv_sec", "tv_usec", "new"},
    CCComponent = {"create", "isEnabled", "setEnabled", "getName", "setOwner", "getOwner"},
    CCComponentContainer = {"get", "add", "remove", "removeAll", "visit", "isEmpty"},
    CCDirector = {"sharedDirector", "getRunningScene", "getAnimationInterval", "setAnimationInterval",
                  "isDisplayStats", "setDisplayStats", "getSecondsPerFrame", "getOpenGLView", "isNextDeltaTimeZero",
                  "setNextDeltaTimeZero", "isPaused", "getTotalFrames", "getProjection", "setProjection",
                  "getWinSize", "getWinSizeInPixels", "getVisibleSize", "getVisibleOrigin", "convertToGL",
                  "convertToUI", "runWithScene", "pushScene", "popScene", "popToRootScene", "popToSceneStackLevel",
                  "replaceScene", "endToLua", "pause", "resume", "stopAnimation", "startAnimation",
                  "purgeCachedData", "setGLDefaultValues", "setAlphaBlending", "setDepthTest",
                  "setContentScaleFactor", "getContentScaleFactor", "getScheduler", "getActionManager",
                  "getTouchDispatcher", "getKeypadDispatcher", "getAccelerometer", "getDeltaTime"},
    CCScheduler = {"getTimeScale", "setTimeScale", "scheduleUpdateForTarget", "unscheduleUpdateForTarget",
                   "unscheduleAllForTarget", "unscheduleAll", "unscheduleAllWithMinPriority", "scheduleScriptFunc",
                   "unscheduleScriptEntry", "pauseTarget", "resumeTarget", "isTargetPaused"},
    CCActionManager = {"addAction", "removeAllActions", "removeAllActionsFromTarget", "removeAction",
                       "removeActionByTag", "getActionByTag", "numberOfRunningActionsInTarget", "pauseTarget",
                       "resumeTarget", "pauseAllRunningActions", "resumeTargets"},
    CCCamera = {"new", "new_local", "delete", "init", "setDirty", "isDirty", "restore", "locate", "setEyeXYZ",
                "setCenterXYZ", "setUpXYZ", "getEyeXYZ", "getCenterXYZ", "getUpXYZ", "getZEye"},
    CCActionEase = ease, CCEaseExponentialIn = ease, CCEaseExponentialOut = ease, CCEaseExponentialInOut = ease,
    CCEaseSineIn = ease, CCEaseSineOut = ease, CCEaseSineInOut = ease, CCEaseBounceIn = ease,
    CCEaseBounceOut = ease, CCEaseBounceInOut = ease, CCEaseBackIn = ease, CCEaseBackOut = ease,
    CCEaseBackInOut = ease, CCEaseRateAction = ease, CCEaseIn = ease, CCEaseOut = ease, CCEaseInOut = ease,
    CCEaseElastic = ease, CCEaseElasticIn = ease, CCEaseElasticOut = ease, CCEaseElasticInOut = ease,
    CCCardinalSplineTo = {"create", "getPoints", "setPoints"},
    CCCardinalSplineBy = ease, CCCatmullRomTo = ease, CCCatmullRomBy = ease,
    CCActionCamera = {}, CCOrbitCamera = {"create", "sphericalRadius"},
    CCGridAction = {}, CCGrid3DAction = {}, CCTiledGrid3DAction = ease, CCAccelDeccelAmplitude = ease,
    CCAccelAmplitude = ease, CCDeccelAmplitude = ease, CCStopGrid = ease, CCReuseGrid = ease,
    CCWaves3D = ease, CCFlipX3D = ease, CCFlipY3D = ease, CCLens3D = ease, CCRipple3D = ease, CCShaky3D = ease,
    CCLiquid = ease, CCWaves = ease, CCTwirl = ease, CCPageTurn3D = ease,
    CCShakyTiles3D = ease, CCShatteredTiles3D = ease, CCShuffleTiles = ease, CCFadeOutTRTiles = ease,
    CCFadeOutBLTiles = ease, CCFadeOutUpTiles = ease, CCFadeOutDownTiles = ease, CCTurnOffTiles = ease,
    CCWavesTiles3D = ease, CCJumpTiles3D = ease, CCSplitRows = ease, CCSplitCols = ease,
    CCParticleSystemQuad = {"create", "createWithTotalParticles", "initWithTotalParticles", "initIndices",
                            "initTexCoordsWithRect", "setTextureWithRect", "setTexture", "setDisplayFrame",
                            "updateQuadWithParticle", "setTotalParticles", "setBatchNode"},
    CCParticleBatchNode = {"createWithTexture", "create", "addChild", "insertChild", "removeChild",
                           "removeAllChildrenWithCleanup", "reorderChild", "disableParticle", "getTexture",
                           "setTexture", "getBlendFunc", "setBlendFunc"},
    CCArmature = {"create", "addBone", "getBone", "changeBoneParent", "removeBone", "getBoneDic", "boundingBox",
                  "getBoneAtPoint", "getAnimation", "getBatchNode", "getName", "getTextureAtlas", "getParentBone",
                  "connectMovementEventSignal", "disconnectMovementEventSignal"},
    CCBone = {"create", "addDisplay", "removeDisplay", "changeDisplayByIndex", "addChildBone", "getParentBone",
              "removeFromParent", "removeChildBone", "setIgnoreMovementBoneData", "getIgnoreMovementBoneData",
              "getName"},
    CCProcessBase = {"play", "pause", "resume", "stop", "gotoFrame", "getCurrentFrameIndex", "getAnimationScale",
                     "setAnimationScale", "getIsPause", "setIsPause", "getIsComplete", "setIsComplete", "getIsPlaying",
                     "setIsPlaying", "getCurrentPercent", "setCurrentPercent", "getRawDuration", "setRawDuration",
                     "getLoopType", "setLoopType", "getTweenEasing", "setTweenEasing", "getAnimationInternal",
                     "setAnimationInternal"},
    CCArmatureAnimation = {"create", "setAnimationScale", "play", "playByIndex", "pause", "resume", "stop",
                           "getMovementCount", "getAnimationData", "setAnimationData", "gotoFrame",
                           "getCurrentFrameIndex"},
    CCBatchNode = {"create"},
    CCScrollView = {"new", "new_local", ".call", "delete", "create", "initWithViewSize"},
    CCTableView = {"new", "new_local", ".call", "delete", "create", "initWithViewSize"},
    CCControlUtils = {"HSVfromRGB", "RGBfromHSV", "CCRectUnion"},
    CCControlButton = {"create", "getCurrentTitle", "getCurrentTitleColor", "doesAdjustBackgroundImage",
                       "setAdjustBackgroundImage", "getTitleLabel", "getBackgroundSprite", "getPreferredSize",
                       "setPreferredSize", "getZoomOnTouchDown", "getLabelAnchorPoint", "isPushed",
                       "getVerticalMargin", "getHorizontalOrigin", "setMargins", "getTitleForState",
                       "setTitleForState", "getTitleColorForState", "setTitleColorForState",
                       "getTitleLabelForState", "setTitleLabelForState", "setTitleTTFForState",
                       "getTitleTTFForState", "setTitleTTFSizeForState", "getTitleTTFSizeForState",
                       "setTitleBMFontForState", "getTitleBMFontForState", "getBackgroundSpriteForState",
                       "setBackgroundSpriteForState", "setBackgroundSpriteFrameForState"},
    CCControlSlider = {"create", "getValue", "setValue", "getMinimumValue", "setMinimumValue", "getMaximumValue",
                       "setMaximumValue", "getMinimumAllowedValue", "setMinimumAllowedValue",
                       "getMaximumAllowedValue", "setMaximumAllowedValue"},
    CCControlStepper = {"create", "setWraps", "setMinimumValue", "setMaximumValue", "setValue", "getValue",
                        "setStepValue", "setValueWithSendingEvent", "isContinuous"},
    CCControlColourPicker = {"create", "setColor"},
    CCControlHuePicker = {"create", "getHue", "setHue", "getHuePercentage", "setHuePercentage"},
    CCControlSaturationBrightnessPicker = {"create", "getSaturation", "getBrightness"},
    CCControlSwitch = {"create", "setOn", "isOn", "hasMoved"},
    CCControlPotentiometer = {"create", "setValue", "getValue", "setMinimumValue", "getMinimumValue",
                              "setMaximumValue", "getMaximumValue"},
    CCBReader = {"readUTF8", "setResolutionScale"},
    CCBAnimationManager = {"new", "delete", "init", "moveAnimationsFromNode", "setAutoPlaySequenceId",
                           "getAutoPlaySequenceId", "setBaseValue", "addNode", "setRootNode", "getRootNode",
                           "getSequences", "setSequences", "getRootContainerSize", "setRootContainerSize",
                           "getContainerSize", "getDocumentControllerName", "setDocumentControllerName",
                           "addDocumentOutletName", "addDocumentOutletNode", "addDocumentCallbackName",
                           "addDocumentCallbackNode", "getKeyframeCallbacks", "getLastCompletedSequenceName",
                           "getRunningSequenceName", "runAnimationsForSequenceIdTweenDuration",
                           "runAnimationsForSequenceNamedTweenDuration", "runAnimationsForSequenceNamed", "debug",
                           "setCallFuncForLuaCallbackNamed"},
  },
  unbindable = {
    ["CCParticleSystemQuad.updateQuadWithParticle"] =
      "takes the emitter's own particle record by address; scripts cannot hold one, and a made-up record "
      .. "would name a quad outside the emitter's",
  },
}
)";

// Whether the name is held by the class table or a base's (functions, constants) or is one of
// their variables (their ".get" tables).
const char kReachable[] = R"(
local list = ...
local missing = {}
local function reachable(class, name)
  if class == "_G" then return _G[name] ~= nil end
  local t = _G[class]
  if type(t) ~= "table" then return false end
  local c = t
  while c do
    local get = rawget(c, ".get")
    if rawget(c, name) ~= nil or (get and get[name] ~= nil) then return true end
    c = getmetatable(c)
  end
  return false
end
for class, names in pairs(list.names) do
  if class ~= "_G" and type(_G[class]) ~= "table" then missing[#missing + 1] = class end
  for _, name in ipairs(names) do
    local key = class .. "." .. name
    if not list.unbindable[key] and not reachable(class, name) then missing[#missing + 1] = key end
  end
end
table.sort(missing)
return table.concat(missing, " ")
)";

// The body is empty because the Lua state L and runLua are inherited. Googletest constructs a new
// fixture object for each test, so a test must set up what it needs itself and cannot count on
// members left by another one.
class LuaScriptSurfaceTest : public LuaTextureFixture
{
};

// The lookup happens in Lua, on the same global tables scripts use, so inherited names are found
// by climbing from a class table through its metatables. To offer a new name, add it to the list
// of its class in kScriptNames. A name listed under unbindable is skipped before the lookup, so
// its entry has to go once the name is bound, or its later loss would go unnoticed. A class with
// an empty list, such as CCActionCamera, is still checked for having a table.
TEST_F(LuaScriptSurfaceTest, EveryOfferedNameIsReachable)
{
    // luaL_loadstring only compiles a chunk and pushes it as a function. The checker is pushed
    // first and stays at the bottom, because lua_pcall expects the function below its arguments:
    // the names chunk goes on top of it, runs, and leaves its table exactly where the checker's
    // argument belongs. Loading the two in the other order would run the checker first, without a
    // list, and it would fail on indexing nil.
    ASSERT_EQ(luaL_loadstring(L, kReachable), 0);
    // The names chunk is Lua source too, so a missing comma or brace in the table shows up here as
    // a non-zero load status, before any name is looked up. Its local ease is one table shared by
    // the many classes that are checked only for create; adding a name to it would demand that
    // name of all of them.
    ASSERT_EQ(luaL_loadstring(L, kScriptNames), 0);
    // Runs the names chunk with no arguments and one result, which replaces the function on the
    // stack with the table. If the call fails, the error message takes that place instead, and so
    // the top of the stack is what the assertion prints.
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
    // Passes the table as the checker's single argument, which it reads through the three dots.
    // The result is one string of missing keys. If CCDevice lost getDPI it would read
    // CCDevice.getDPI; if the whole class were gone it would read CCDevice CCDevice.getDPI, as the
    // class and each of its names are reported. The keys are sorted because pairs visits classes
    // in no fixed order, which would make the failure text change between runs. Globals are
    // compared with nil, so a constant that is 0 or false still counts as present.
    ASSERT_EQ(lua_pcall(L, 1, 1, 0), 0) << lua_tostring(L, -1);
    // An empty string means that nothing is missing; otherwise the failure prints the whole list,
    // so several lost names show up in one run. This is an EXPECT and not an ASSERT so that the
    // pop below also runs after a mismatch.
    EXPECT_STREQ(lua_tostring(L, -1), "");
    // Both calls consumed their functions and the second one consumed the table, so the result
    // string is the only value left to remove to bring the stack back to its starting height.
    lua_pop(L, 1);
}

// Each result is compared with a small hand-worked value, and each copy is changed and then
// compared with its source, which would show a copy that shares storage with the original. The
// helper named is allows a difference below 1e-5 because values such as 0.6 have no exact binary
// form, and the engine's rounding may differ from that of Lua's numbers.
TEST_F(LuaScriptSurfaceTest, PointSizeAndRectOperationsAndCopies)
{
    // With p = (3, 4), projecting on (2, 0) scales that vector by 6 / 4 = 1.5, giving (3, 0).
    // Rotating by (0, 1) is a quarter turn: (3*0 - 4*1, 3*1 + 4*0) = (-4, 3), and unrotating turns
    // the other way to (4, -3). The length is 5, so normalizing gives (0.6, 0.8); the zero vector
    // has no direction and comes back as (1, 0). A size built from a point takes x as width and y
    // as height. Moving rc to the origin leaves its height of 4, hence the top edge at 4.
    EXPECT_EQ(runLua("local p = CCPoint(3, 4)\n"
                     "local function is(q, x, y) return math.abs(q.x - x) < 1e-5 and math.abs(q.y - y) < 1e-5 end\n"
                     "assert(is(p:getPerp(), -4, 3) and is(p:getRPerp(), 4, -3))\n"
                     "assert(is(p:project(CCPoint(2, 0)), 3, 0))\n"
                     "assert(is(p:rotate(CCPoint(0, 1)), -4, 3) and is(p:unrotate(CCPoint(0, 1)), 4, -3))\n"
                     "assert(is(p:normalize(), 0.6, 0.8) and is(CCPoint(0, 0):normalize(), 1, 0))\n"
                     "local copy = CCPoint(p) copy.x = 9 assert(p.x == 3 and copy.y == 4)\n"
                     "local s = CCSize(5, 6) local sc = CCSize(s) sc.width = 1 assert(s.width == 5 and sc.height == 6)\n"
                     "local fromPoint = CCSize(p) assert(fromPoint.width == 3 and fromPoint.height == 4)\n"
                     "local r = CCRect(1, 2, 3, 4) local rc = CCRect(r) rc.origin = CCPoint(0, 0)\n"
                     "assert(r:getMinX() == 1 and rc:getMinX() == 0 and rc:getMaxY() == 4)"),
              "");
}

// The clock is read once and the second time is derived from the first, so the expected difference
// is exact and does not depend on how fast the test runs.
TEST_F(LuaScriptSurfaceTest, ScriptsTimeWithTimevals)
{
    // The two values are made in the two ways scripts have, through new and by calling the class,
    // and the one from new is deleted by the script at the end. A return of 0 from
    // gettimeofdayFennec goes with a filled-in value, whose seconds must be above the 0 it started
    // with. The stop time is 2 seconds later with equal microseconds, so the result 2000 shows
    // that the difference is in milliseconds and is the second argument minus the first. A nil
    // start gives 0 instead of an error.
    EXPECT_EQ(runLua("local start, stop = cc_timeval:new(), cc_timeval()\n"
                     "assert(start.tv_sec == 0 and start.tv_usec == 0)\n"
                     "assert(CCTime:gettimeofdayFennec(start) == 0 and start.tv_sec > 0)\n"
                     "stop.tv_sec, stop.tv_usec = start.tv_sec + 2, start.tv_usec\n"
                     "assert(CCTime:timersubFennec(start, stop) == 2000)\n"
                     "assert(CCTime:timersubFennec(nil, stop) == 0)\n"
                     "start:delete()"),
              "");
}

// The script prints and returns nothing that would show the removal, so the test asks the
// dispatcher itself for the handler of one known layer.
TEST_F(LuaScriptSurfaceTest, ScriptsClearTheTouchDispatcher)
{
    // This is the dispatcher of the shared director, the same object the script gets through its
    // own chain of calls; registering the layer on another dispatcher would prove nothing about
    // the binding.
    CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher();
    CCLayer* layer = CCLayer::create();
    // The layer is registered directly from C++, with priority 0 and touch swallowing on, so that
    // the script's only part in the test is the removal.
    dispatcher->addTargetedDelegate(layer, 0, true);
    // Without this check the last expectation could pass for the wrong reason: a layer that was
    // never registered has no handler either. It is an ASSERT because the rest of the test means
    // nothing in that case.
    ASSERT_NE(dispatcher->findHandler(layer), nullptr);
    EXPECT_EQ(runLua("CCDirector:sharedDirector():getTouchDispatcher():removeAllDelegates()"), "");
    // The layer serves here as the key of the lookup, and a null result means that its
    // registration is gone.
    EXPECT_EQ(dispatcher->findHandler(layer), nullptr);
}

// An emitter joins a batch node through the batch node's addChild, which makes room for its
// quads; a script that names a batch node the emitter is not in gets no shared atlas.
TEST_F(LuaScriptSurfaceTest, EmittersJoinAndLeaveBatchNodes)
{
    // The image has to exist before the script runs, because the batch node is created from this
    // file name and both emitters take their texture from the batch node.
    writeQuadPng("quad.png");
    // The batch node starts with room for 2 particles. The outsider has 50 and was not added as a
    // child, so setBatchNode leaves it with none; its quads would not fit the shared atlas. The
    // member's 5 particles also exceed 2, but addChild makes the room. Setting nil detaches the
    // member from the atlas without removing it as a child, which is why naming the same batch
    // node again is accepted. Both emitters get the batch node's texture first, since a batch
    // draws with one texture. The use of rawequal checks for the very same Lua value, bypassing
    // any equality metamethod.
    EXPECT_EQ(runLua("local batch = CCParticleBatchNode:create('quad.png', 2)\n"
                     "local texture = batch:getTexture()\n"
                     "local outsider = CCParticleSystemQuad:createWithTotalParticles(50)\n"
                     "outsider:setTexture(texture)\n"
                     "outsider:setBatchNode(batch)\n"
                     "assert(outsider:getBatchNode() == nil)\n"
                     "local member = CCParticleSystemQuad:createWithTotalParticles(5)\n"
                     "member:setTexture(texture)\n"
                     "batch:addChild(member)\n"
                     "assert(rawequal(member:getBatchNode(), batch))\n"
                     "member:setBatchNode(nil)\n"
                     "assert(member:getBatchNode() == nil)\n"
                     "member:setBatchNode(batch)\n"
                     "assert(rawequal(member:getBatchNode(), batch))"),
              "");
}

} // namespace
} // namespace fennec_test
