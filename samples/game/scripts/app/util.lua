-- Small helpers every screen of the game shares.
local util = {}

function util.log(text)
    print("sample: " .. text)
end

local director = CCDirector:sharedDirector()

function util.winSize()
    local size = director:getWinSize()
    return size.width, size.height
end

function util.label(text, size, x, y, anchorX)
    local label = CCLabelTTF:create(text, "DejaVu Sans", size)
    label:setAnchorPoint(ccp(anchorX or 0.5, 0.5))
    label:setPosition(ccp(x, y))
    return label
end

-- A sprite from the sprite sheet's frames ("basket", "star-0", "crate", ...).
function util.frameSprite(name)
    return CCSprite:createWithSpriteFrameName(name)
end

-- A one-shot timer on the director's scheduler that a screen can cancel when it goes away.
function util.after(seconds, callback)
    local scheduler = director:getScheduler()
    local id
    id = scheduler:scheduleScriptFunc(function()
        scheduler:unscheduleScriptEntry(id)
        callback()
    end, seconds, false)
    return function() scheduler:unscheduleScriptEntry(id) end
end

-- A new screen: a scene with one layer, over a sky that runs from `top` to `bottom` colour when
-- they are given. The layer takes the screen's touches, keys and updates.
function util.screen(top, bottom)
    local scene = CCScene:create()
    local layer = CCLayer:create()
    scene:addChild(layer)
    if top then
        layer:addChild(CCLayerGradient:create(top, bottom), -1)
    end
    return scene, layer
end

-- Shows a scene: the first one starts the director, later ones replace the running one.
function util.show(scene)
    if director:getRunningScene() then
        director:replaceScene(scene)
    else
        director:runWithScene(scene)
    end
end

return util
