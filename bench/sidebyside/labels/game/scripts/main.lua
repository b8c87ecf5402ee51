-- Labels: `count` CCLabelTTF labels (DejaVu Sans, 12 pixels, white) in a grid, each given new
-- text every frame. workload.txt beside scripts/ sets `count`, `warmup` (frames before the
-- timing starts) and `seconds` (the least wall time timed); the game then prints
-- "fps <value>" and ends.
local settings = { count = 1000, warmup = 60, seconds = 4 }
local file = io.open(CCFileUtils:sharedFileUtils():fullPathForFilename("workload.txt"), "r")
if file then
    for line in file:lines() do
        local name, value = line:match("^%s*(%w+)%s+(%S+)")
        if settings[name] then
            settings[name] = tonumber(value)
        end
    end
    file:close()
end

-- Wall-clock frame timing, the same in every workload and in its peer.
local function frameTimer(warmup, seconds)
    local clock = cc_timeval:new()
    local function now()
        CCTime:gettimeofdayFennec(clock)
        return clock.tv_sec + clock.tv_usec / 1e6
    end
    local frame, started = 0, nil
    return function()
        frame = frame + 1
        if frame == warmup then
            started = now()
        elseif started then
            local elapsed = now() - started
            if elapsed >= seconds and frame - warmup >= 10 then
                print(string.format("fps %.2f", (frame - warmup) / elapsed))
                started = nil
                CCDirector:sharedDirector():endToLua()
            end
        end
    end
end

local count = settings.count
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

local timer = frameTimer(settings.warmup, settings.seconds)
local frame = 0
scene:scheduleUpdateWithPriorityLua(function()
    frame = frame + 1
    for i = 1, count do
        labels[i]:setString(tostring(frame * 7 + i))
    end
    timer()
end, 0)
print(string.format("labels: %d", count))
CCDirector:sharedDirector():runWithScene(scene)
