-- Bunnymark: N sprites of one texture bounce in the window; every frame the script moves each
-- one with setPosition(x, y). The settings come from bunnymark.txt beside scripts/:
--   count  N           sprites
--   size   2 | 32      the generated image res/bunny<size>.png
--   mode   batch | scene   under one CCSpriteBatchNode, or added to the scene directly
--   warmup W, seconds S    (both optional) after W frames, time at least S seconds of frames,
--                          print "fps <value>" and end the game
--   move   yes | no        no: the sprites stay where they were put (only the drawing is left)
--   heap   yes | no        yes: print "lua heap <KiB>" once a second (bench/bunnymark/memory.sh)
local bench = require("benchmark_game")
local settings = bench.readSettings("bunnymark.txt",
    { count = 10000, size = 32, mode = "batch", move = "yes", warmup = 60, seconds = 0, heap = "no" })

local count = settings.count
local image = "bunny" .. settings.size .. ".png"
local winSize = CCDirector:sharedDirector():getWinSize()
local width, height = winSize.width, winSize.height
local gravity = -0.5

local scene = CCScene:create()
local parent = scene
if settings.mode == "batch" then
    parent = CCSpriteBatchNode:create(image, count)
    scene:addChild(parent)
end

-- Positions and speeds live in plain Lua arrays: the frame loop makes no tables or strings.
local sprites, xs, ys, vxs, vys = {}, {}, {}, {}, {}
math.randomseed(1)
for i = 1, count do
    local sprite = CCSprite:create(image)
    parent:addChild(sprite)
    sprites[i] = sprite
    xs[i] = math.random() * width
    ys[i] = math.random() * height
    vxs[i] = math.random() * 10 - 5
    vys[i] = math.random() * 10 - 5
    sprite:setPosition(xs[i], ys[i])
end

local function step(dt)
    if settings.move == "no" then
        return
    end
    for i = 1, count do
        local x, y = xs[i] + vxs[i], ys[i] + vys[i]
        local vy = vys[i] + gravity
        if x > width then
            x = width
            vxs[i] = -vxs[i]
        elseif x < 0 then
            x = 0
            vxs[i] = -vxs[i]
        end
        if y < 0 then
            y = 0
            vy = -vy * 0.85
        elseif y > height then
            y = height
            vy = 0
        end
        xs[i], ys[i], vys[i] = x, y, vy
        sprites[i]:setPosition(x, y)
    end
end

if settings.seconds > 0 then
    local timer = bench.frameTimer(settings.warmup, settings.seconds)
    scene:scheduleUpdateWithPriorityLua(function(dt)
        step(dt)
        timer()
    end, 0)
else
    scene:scheduleUpdateWithPriorityLua(step, 0)
end
-- Once a second of wall time (the game's own clock runs 1/60 s a frame with --fixed-dt).
if settings.heap == "yes" then
    local printedAt = 0
    CCDirector:sharedDirector():getScheduler():scheduleScriptFunc(function()
        if os.time() ~= printedAt then
            printedAt = os.time()
            print(string.format("lua heap %.0f", collectgarbage("count")))
        end
    end, 0, false)
end
print(string.format("bunnymark: %d sprites of %d pixels, %s", count, settings.size, settings.mode))
CCDirector:sharedDirector():runWithScene(scene)
