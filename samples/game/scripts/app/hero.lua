-- The hero: a skeletal character (res/hero/, made by tools/armature_character) who strolls along
-- the bottom of the title. His movements drive each other through the armature's movement
-- events: a few strides of "walk", then "jump", "land" when the jump is over, and walking again.
local util = require("app.util")

local hero = {}

CCArmatureDataManager:sharedArmatureDataManager():addArmatureFileInfo("hero/hero.png", "hero/hero.plist",
    "hero/hero.xml")

local kSpeed = 70          -- points a second, walking and in the air
local kStridesBeforeJump = 3
local kJumpHeight = 46

-- A node that walks from left to right across `width` at height `y` and comes round again.
function hero.new(width, y)
    local holder = CCNode:create()
    holder:setPosition(ccp(-40, y))
    -- The armature hops inside the holder, so the hop and the walk do not fight over the position.
    local body = CCArmature:create("hero")
    body:setScale(1.2)
    holder:addChild(body)
    local animation = body:getAnimation()

    local moving = true
    local strides = 0
    body:connectMovementEventSignal(function(kind, movement)
        if kind == START then
            util.log("hero " .. movement)
        elseif kind == LOOP_COMPLETE and movement == "walk" then
            strides = strides + 1
            if strides == kStridesBeforeJump then
                strides = 0
                animation:play("jump")
                -- The jump movement lasts a third of a second; the hop lasts as long.
                body:runAction(CCJumpBy:create(20 / 60, ccp(0, 0), kJumpHeight, 1))
            end
        elseif kind == COMPLETE and movement == "jump" then
            moving = false
            animation:play("land")
        elseif kind == COMPLETE and movement == "land" then
            moving = true
            animation:play("walk")
        end
    end)
    animation:play("walk")

    holder:scheduleUpdateWithPriorityLua(function(dt)
        if not moving then
            return
        end
        local x = holder:getPositionX() + kSpeed * dt
        if x > width + 40 then
            x = -40
        end
        holder:setPositionX(x)
    end, 0)

    -- The screen calls this when it goes: nothing of the hero runs on after it.
    function holder.stop()
        body:stopAllActions()
        body:disconnectMovementEventSignal()
        animation:stop()
        holder:unscheduleUpdate()
    end
    return holder
end

return hero
