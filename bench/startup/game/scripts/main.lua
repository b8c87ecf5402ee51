-- The start-up benchmark's game: one scene with one label in a system font.
local scene = CCScene:create()
local size = CCDirector:sharedDirector():getWinSize()
local label = CCLabelTTF:create("Hello, start-up", "Arial", 32)
label:setPosition(size.width / 2, size.height / 2)
scene:addChild(label)
CCDirector:sharedDirector():runWithScene(scene)
