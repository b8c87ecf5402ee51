-- Star Catcher: the Fennec sample game. Stars fall from the sky; move the basket under them
-- with a finger (or the mouse), or tilt the device. Back (Escape) ends the game.
-- It uses only what the engine offers scripts; features the engine gains are added here.

function __G__TRACKBACK__(message)
    print("----------------------------------------")
    print("LUA ERROR: " .. tostring(message))
    print(debug.traceback())
    print("----------------------------------------")
end

local director = CCDirector:sharedDirector()
local winSize = director:getWinSize()
local W, H = winSize.width, winSize.height

-- The same stars every run: a game driven by a fixed frame step plays identically.
math.randomseed(20131214)

local game = {
    score = 0,
    missed = 0,
    stars = {},
    basketX = W / 2,
    targetX = W / 2,
    lastTouchTime = -10,
    time = 0,
    nextStar = 0,
    paused = false,
}

local hasLabels = CCLabelTTF ~= nil
local hasColourLayers = CCLayerColor ~= nil

local function log(text)
    print("sample: " .. text)
end

local function makeSprite(file)
    return CCSprite:create(file)
end

-- The scene: sky, the four-colour badge in the corner, the score, the basket and the stars.
local scene = CCScene:create()
local layer = CCLayer:create()
scene:addChild(layer)

if hasColourLayers then
    layer:addChild(CCLayerColor:create(ccc4(24, 34, 80, 255)), -2)
end
local sky = makeSprite("sky.png")
sky:setPosition(ccp(W / 2, H / 2))
sky:setScaleX(W / 8)
sky:setScaleY(H / 64)
layer:addChild(sky, -1)

local badge = makeSprite("four-colours.png")
-- Scaled up without smoothing, so the four colours keep their edges.
badge:getTexture():setAliasTexParameters()
badge:setScale(12)
badge:setPosition(ccp(W - 40, H - 40))
layer:addChild(badge, 5)
-- The badge breathes: an action that never ends.
badge:runAction(CCRepeatForever:create(CCSequence:createWithTwoActions(
    CCScaleTo:create(0.8, 13), CCScaleTo:create(0.8, 11))))

local scoreLabel = nil
if hasLabels then
    scoreLabel = CCLabelTTF:create("Score 0", "DejaVu Sans", 28)
    scoreLabel:setAnchorPoint(ccp(0, 0.5))
    scoreLabel:setPosition(ccp(20, H - 30))
    -- A soft shadow below and to the right keeps the score readable over the stars.
    scoreLabel:enableShadow(CCSizeMake(2, -2), 0.5, 2)
    layer:addChild(scoreLabel, 5)
end

-- The director's frame statistics (frame rate, seconds per frame, draw calls) in the
-- bottom-left corner, drawn as character-map labels.
director:setDisplayStats(true)

local basket = makeSprite("basket.png")
basket:setPosition(ccp(game.basketX, 40))
layer:addChild(basket, 2)

local function showScore()
    if scoreLabel then
        scoreLabel:setString(string.format("Score %d  Missed %d", game.score, game.missed))
    end
end

local function dropStar()
    local star = makeSprite("star.png")
    star:setPosition(ccp(math.random(20, W - 20), H + 20))
    layer:addChild(star, 1)
    table.insert(game.stars, { node = star, speed = math.random(120, 260) })
end

-- Without a finger on the screen for two seconds the basket steers itself to the lowest star,
-- so that an unattended run still plays.
local function autopilotTarget()
    local lowest = nil
    for _, star in ipairs(game.stars) do
        if lowest == nil or star.node:getPositionY() < lowest:getPositionY() then
            lowest = star.node
        end
    end
    return lowest and lowest:getPositionX() or W / 2
end

local function update(dt)
    if game.paused then
        return
    end
    game.time = game.time + dt
    if game.time >= game.nextStar then
        dropStar()
        game.nextStar = game.time + 0.6
    end
    if game.time - game.lastTouchTime > 2 then
        game.targetX = autopilotTarget()
    end
    local step = 600 * dt
    local dx = game.targetX - game.basketX
    game.basketX = game.basketX + math.max(-step, math.min(step, dx))
    basket:setPositionX(game.basketX)

    for i = #game.stars, 1, -1 do
        local star = game.stars[i]
        local y = star.node:getPositionY() - star.speed * dt
        star.node:setPositionY(y)
        star.node:setRotation(star.node:getRotation() + 90 * dt)
        local caught = y < 70 and y > 20 and math.abs(star.node:getPositionX() - game.basketX) < 34
        if caught or y < -20 then
            if caught then
                game.score = game.score + 1
            else
                game.missed = game.missed + 1
            end
            if caught then
                -- A caught star pops and then takes itself away.
                star.node:runAction(CCSequence:createWithTwoActions(
                    CCScaleTo:create(0.15, 2.5), CCRemoveSelf:create(true)))
            else
                star.node:removeFromParentAndCleanup(true)
            end
            table.remove(game.stars, i)
            showScore()
        end
    end
end

layer:scheduleUpdateWithPriorityLua(update, 0)

-- Input, as far as the engine lets scripts have it.
if layer.registerScriptTouchHandler then
    layer:registerScriptTouchHandler(function(phase, x, y)
        game.targetX = x
        game.lastTouchTime = game.time
        if phase == "began" then
            log(string.format("touch began at %.0f,%.0f", x, y))
        end
        return true
    end, false, 0, true)
    layer:setTouchEnabled(true)
end
if layer.registerScriptKeypadHandler then
    layer:registerScriptKeypadHandler(function(key)
        if key == "back" then
            log("back: the game ends")
            director:endToLua()
        end
    end)
    layer:setKeypadEnabled(true)
end
if layer.registerScriptAccelerateHandler then
    layer:registerScriptAccelerateHandler(function(x, y, z, timestamp)
        game.targetX = math.max(0, math.min(W, game.basketX + x * 400))
        game.lastTouchTime = game.time
    end)
    layer:setAccelerometerEnabled(true)
end

-- Going to the background and back.
local center = CCNotificationCenter:sharedNotificationCenter()
center:registerScriptObserver(scene, function()
    game.paused = true
    log("in the background: paused")
end, "APP_ENTER_BACKGROUND")
center:registerScriptObserver(scene, function()
    game.paused = false
    log("in the foreground again")
end, "APP_ENTER_FOREGROUND")

scene:registerScriptHandler(function(event)
    if event == "exit" then
        log(string.format("caught %d stars, missed %d", game.score, game.missed))
    end
end)

showScore()
director:runWithScene(scene)
log(string.format("running at %dx%d", W, H))
