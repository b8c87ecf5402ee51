-- The bonus level: a physics world with a stack of crates and a ball thrown at them; a tap
-- throws another ball from the left toward the finger. Every hit of a ball on a crate thumps.
local audio = require("app.audio")
local config = require("app.config")
local quit = require("app.quit")
local util = require("app.util")

local bonus = {}

local kBall, kCrate = 1, 2

function bonus.new(onDone)
    local W, H = util.winSize()
    local scene, layer = util.screen(ccc4(20, 40, 90, 255), ccc4(140, 180, 220, 255))
    layer:addChild(util.label("Bonus: knock the crates down!", 32, W / 2, H - 50))

    local world = CCPhysicsWorld:create(0, -600)
    layer:addChild(world)

    local ground = world:createBoxBody(0, W, 20)
    ground:setPosition(W / 2, 10)
    ground:setFriction(0.8)
    local floor = CCDrawNode:create()
    floor:drawSegment(ccp(0, 10), ccp(W, 10), 10, ccc4f(0.2, 0.5, 0.2, 1))
    layer:addChild(floor)

    local sheet = CCSpriteBatchNode:create("sheet.png", 32)
    layer:addChild(sheet)
    for row = 0, 3 do
        for column = 0, 3 - row do
            local crate = util.frameSprite("crate")
            sheet:addChild(crate)
            local body = world:createBoxBody(1, 32, 32)
            body:setPosition(W * 0.65 + column * 34 + row * 17, 37 + row * 33)
            body:setCollisionType(kCrate)
            body:setFriction(0.6)
            body:bind(crate)
        end
    end

    local impacts = 0
    world:addCollisionScriptListener(function(phase, event)
        if phase == "begin" and event:isFirstContact() then
            impacts = impacts + 1
            audio.effect("bump.wav")
        end
        return true
    end, kBall, kCrate)

    local function throw(towardX, towardY)
        local ball = util.frameSprite("ball")
        sheet:addChild(ball)
        local body = world:createCircleBody(3, 12)
        body:setPosition(60, 120)
        body:setCollisionType(kBall)
        body:setElasticity(0.4)
        body:bind(ball)
        local dx, dy = towardX - 60, towardY - 120
        local length = math.max(1, math.sqrt(dx * dx + dy * dy))
        body:setVelocity(dx / length * 900, dy / length * 900 + 200)
    end

    layer:registerScriptTouchHandler(function(phase, x, y)
        if phase == "began" then
            throw(x, y)
        end
        return true
    end, false, 0, true)
    layer:setTouchEnabled(true)
    quit.watch(layer)

    local elapsed, nextThrow = 0, 0.3
    layer:scheduleUpdateWithPriorityLua(function(dt)
        if util.paused then
            return
        end
        elapsed = elapsed + dt
        if elapsed >= nextThrow then
            throw(W * 0.7, 80 + math.random(0, 60))
            nextThrow = elapsed + 3
        end
        if elapsed >= config.bonusSeconds and onDone then
            local done = onDone
            onDone = nil
            util.log(string.format("bonus level over: %d impacts", impacts))
            done()
        end
    end, 0)

    scene:registerScriptHandler(function(event)
        if event == "enter" then
            util.log("bonus level")
            world:start()
        elseif event == "exit" then
            world:stop()
        end
    end)
    return scene
end

return bonus
