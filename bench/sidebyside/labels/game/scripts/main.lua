-- Labels: `count` CCLabelTTF labels (DejaVu Sans, 12 pixels, white) in a grid, each given new
-- text every frame: label i shows (frame * 7 + i * step) % 100000. With step 1 a number comes
-- back the next frame in the next label but seven; with step 13 no label has shown it for 13
-- frames (13,000 numbers in turn). workload.txt beside scripts/ sets `count`, `step`, `warmup`
-- (frames before the timing starts) and `seconds` (the least wall time timed); the game then
-- prints "fps <value>" and ends.
local bench = require("benchmark_game")
local settings = bench.readSettings("workload.txt", { count = 1000, step = 1, warmup = 60, seconds = 4 })

local count = settings.count
local step = settings.step
local scene = CCScene:create()
local labels = {}
local columns = 20
for i = 1, count do
    local label = CCLabelTTF:create(tostring(i), "DejaVu Sans", 12)
    label:setAnchorPoint(ccp(0, 1))
    local column, row = (i - 1) % columns, math.floor((i - 1) / columns)
    label:setPosition(column * 48, 640 - row * 12.8)
    scene:addChild(label)
    labels[i] = label
end

local timer = bench.frameTimer(settings.warmup, settings.seconds)
local frame = 0
scene:scheduleUpdateWithPriorityLua(function()
    frame = frame + 1
    for i = 1, count do
        labels[i]:setString(tostring((frame * 7 + i * step) % 100000))
    end
    timer()
end, 0)
print(string.format("labels: %d, step %d", count, step))
CCDirector:sharedDirector():runWithScene(scene)
