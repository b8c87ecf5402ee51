-- Tile map: a 200x200 map of 32-pixel tiles (res/map.tmx, one layer, generated) scrolled by
-- moving the map node every frame, back and forth across the whole map. workload.txt beside
-- scripts/ sets `warmup` (frames before the timing starts) and `seconds` (the least wall time
-- timed); the game then prints "fps <value>" and ends.
local bench = require("benchmark_game")
local settings = bench.readSettings("workload.txt", { warmup = 60, seconds = 4 })

local scene = CCScene:create()
local map = CCTMXTiledMap:create("map.tmx")
scene:addChild(map)
-- The map is 6400 pixels a side: the view travels 5440 x 5760 pixels, 4 x 3 pixels a frame.
local rangeX, rangeY = 6400 - 960, 6400 - 640

local timer = bench.frameTimer(settings.warmup, settings.seconds)
local frame = 0
scene:scheduleUpdateWithPriorityLua(function()
    frame = frame + 1
    local x, y = (frame * 4) % (2 * rangeX), (frame * 3) % (2 * rangeY)
    if x > rangeX then x = 2 * rangeX - x end
    if y > rangeY then y = 2 * rangeY - y end
    map:setPosition(-x, -y)
    timer()
end, 0)
print("tilemap: 200x200")
CCDirector:sharedDirector():runWithScene(scene)
