-- A round of Star Catcher: stars (twinkling, from the sprite sheet) fall through the night from
-- the spawn points of the level's tile map;
-- the basket catches them with a streak behind it, each catch bursts into an explosion. Without
-- a finger on the screen for two seconds the basket steers itself to the lowest star, so an
-- unattended round still plays. When the time is up a picture of the level is saved and the
-- high scores come next.
local audio = require("app.audio")
local backdrop = require("app.backdrop")
local config = require("app.config")
local effects = require("app.effects")
local feed = require("app.feed")
local hud = require("app.hud")
local levelmap = require("app.levelmap")
local quit = require("app.quit")
local util = require("app.util")

local level = {}

local function savePicture(scene, W, H)
    local picture = CCRenderTexture:create(W, H)
    picture:begin()
    scene:visit()
    picture:endToLua()
    local name = "level-1.png"
    if picture:saveToFile(name, kCCImageFormatPNG) then
        util.log("picture of the level saved to " .. name)
    else
        util.log("the picture of the level could not be saved")
    end
end

function level.new(onOver)
    local W, H = util.winSize()
    local map, spawns = levelmap.load("level.tmx")
    local basketY = spawns.basket and spawns.basket.y or 40
    local game = {
        score = 0, missed = 0, stars = {},
        basketX = W / 2, targetX = W / 2,
        lastTouchTime = -10, time = 0, nextStar = 0, over = false,
    }

    local scene, layer = util.screen()

    local back = backdrop.new(W, H)
    layer:addChild(back, -2)
    layer:addChild(map, -1)

    -- Stars and basket come from one sheet and are drawn in one batch.
    local sheet = CCSpriteBatchNode:create("sheet.png", 32)
    layer:addChild(sheet, 1)
    local twinkle = CCAnimationCache:sharedAnimationCache():animationByName("twinkle")

    local basket = util.frameSprite("basket")
    basket:setPosition(ccp(game.basketX, basketY))
    sheet:addChild(basket, 2)

    local streak = CCMotionStreak:create(0.35, 3, 30, ccc3(255, 220, 140), "streak.png")
    streak:setPosition(ccp(game.basketX, basketY))
    layer:addChild(streak, 0)

    local sparkle = effects.newSparkle()
    sparkle:setPosition(ccp(game.basketX, basketY + 10))
    layer:addChild(sparkle, 0)

    layer:addChild(effects.newBatch(), 3)

    local display = hud.new(W, H)
    layer:addChild(display, 5)
    display.setScore(0, 0)
    feed.watch(display.setFeed)

    -- A missed star shakes the sky. A miss while it still shakes does not start another shake.
    local kShakeTag = 7
    local function shake()
        if back:getActionByTag(kShakeTag) == nil then
            local action = CCSequence:createWithTwoActions(
                CCShakyTiles3D:create(0.3, CCSizeMake(8, 6), 4, false), CCStopGrid:create())
            action:setTag(kShakeTag)
            back:runAction(action)
        end
    end

    local function dropStar()
        local star = util.frameSprite("star-0")
        star:setScale(1.5)
        local spawn = spawns.stars[math.random(#spawns.stars)]
        star:setPosition(ccp(math.max(20, math.min(W - 20, spawn.x + math.random(-40, 40))), spawn.y + 20))
        star:runAction(CCRepeatForever:create(CCAnimate:create(twinkle)))
        sheet:addChild(star, 1)
        table.insert(game.stars, { node = star, speed = math.random(120, 260) })
    end

    local function autopilotTarget()
        local lowest = nil
        for _, star in ipairs(game.stars) do
            if lowest == nil or star.node:getPositionY() < lowest:getPositionY() then
                lowest = star.node
            end
        end
        return lowest and lowest:getPositionX() or W / 2
    end

    local function finish()
        game.over = true
        util.log(string.format("round over: caught %d, missed %d", game.score, game.missed))
        savePicture(scene, W, H)
        onOver(game.score)
    end

    local function update(dt)
        if util.paused or game.over then
            return
        end
        game.time = game.time + dt
        back.scroll(dt)
        display.setProgress(game.time / config.levelSeconds)
        if game.time >= game.nextStar then
            dropStar()
            game.nextStar = game.time + 0.6
        end
        if game.time - game.lastTouchTime > 2 then
            game.targetX = autopilotTarget()
        end
        local step = 600 * dt
        game.basketX = game.basketX + math.max(-step, math.min(step, game.targetX - game.basketX))
        basket:setPositionX(game.basketX)
        streak:setPosition(ccp(game.basketX, basketY))
        sparkle:setPosition(ccp(game.basketX, basketY + 10))
        display.setBasket(game.basketX / W)

        for i = #game.stars, 1, -1 do
            local star = game.stars[i]
            local x = star.node:getPositionX()
            local y = star.node:getPositionY() - star.speed * dt
            star.node:setPositionY(y)
            local caught = y < basketY + 30 and y > basketY - 20 and math.abs(x - game.basketX) < 34
            if caught then
                game.score = game.score + 1
                audio.effect("catch.wav")
                effects.explode(x, y)
                star.node:removeFromParentAndCleanup(true)
            elseif y < -20 then
                game.missed = game.missed + 1
                audio.effect("boom.wav")
                shake()
                star.node:removeFromParentAndCleanup(true)
            end
            if caught or y < -20 then
                table.remove(game.stars, i)
                display.setScore(game.score, game.missed)
            end
        end
        if game.time >= config.levelSeconds then
            finish()
        end
    end
    layer:scheduleUpdateWithPriorityLua(update, 0)

    layer:registerScriptTouchHandler(function(phase, x, y)
        game.targetX = x
        game.lastTouchTime = game.time
        if phase == "began" then
            util.log(string.format("touch began at %.0f,%.0f", x, y))
        end
        return true
    end, false, 0, true)
    layer:setTouchEnabled(true)
    layer:registerScriptAccelerateHandler(function(x)
        game.targetX = math.max(0, math.min(W, game.basketX + x * 400))
        game.lastTouchTime = game.time
    end)
    layer:setAccelerometerEnabled(true)
    quit.watch(layer)

    scene:registerScriptHandler(function(event)
        if event == "exit" then
            feed.watch(nil)
            util.log(string.format("caught %d stars, missed %d", game.score, game.missed))
        end
    end)
    return scene
end

return level
