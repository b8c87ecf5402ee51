-- The smallest Fennec game: a scene, a sprite, a label and a touch handler.
local director = CCDirector:sharedDirector()
local size = director:getWinSize()

local scene = CCScene:create()
local layer = CCLayer:create()
scene:addChild(layer)

local fox = CCSprite:create("fox.png")
fox:setPosition(ccp(size.width / 2, size.height / 2))
layer:addChild(fox)

local label = CCLabelTTF:create("Tap anywhere", "Arial", 32)
label:setPosition(ccp(size.width / 2, size.height - 60))
layer:addChild(label)

-- One finger: the handler gets "began", "moved", "ended" or "cancelled" and the point in
-- design coordinates; returning true on "began" claims the touch.
local taps = 0
layer:registerScriptTouchHandler(function(event, x, y)
    if event == "began" then
        taps = taps + 1
        label:setString("Taps: " .. taps)
        fox:runAction(CCMoveTo:create(0.3, ccp(x, y)))
        print(string.format("tap %d at %.0f, %.0f", taps, x, y))
    end
    return true
end)
layer:setTouchEnabled(true)

director:runWithScene(scene)
