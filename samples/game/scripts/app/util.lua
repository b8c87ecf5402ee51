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

-- A nine-slice sprite of `file` stretched to `width` x `height`, its corners `insets` kept whole.
function util.nineSlice(file, insets, width, height)
    local sprite = CCScale9Sprite:createWithInsets(insets, file)
    sprite:setPreferredSize(CCSizeMake(width, height))
    return sprite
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

-- Shows a scene: the first one starts the director, later ones replace the running one, through
-- `transition` (a function that wraps the incoming scene, see util.fade and friends) when given.
function util.show(scene, transition)
    if director:getRunningScene() then
        director:replaceScene(transition and transition(scene) or scene)
    else
        director:runWithScene(scene)
    end
end

-- The hand-overs between screens. Short, so a scripted run reaches the next screen soon after
-- the one before ends.
util.transitionSeconds = 0.4

function util.fade(scene)
    return CCTransitionFade:create(util.transitionSeconds, scene)
end

function util.slideIn(scene)
    return CCTransitionSlideInR:create(util.transitionSeconds, scene)
end

function util.radial(scene)
    return CCTransitionProgressRadialCW:create(util.transitionSeconds, scene)
end

return util
