-- What every benchmark game shares (the side-by-side workloads and the bunnymark): its
-- settings file and the wall-clock frame timing. The scripts that run a benchmark copy this
-- file into the game's scripts/ folder; the games `require("benchmark_game")`.
local M = {}

-- Reads "name value" lines of the file beside scripts/ into `settings`, for the names it
-- already holds: a number where the default is a number, the text otherwise. Returns it.
function M.readSettings(fileName, settings)
    local file = io.open(CCFileUtils:sharedFileUtils():fullPathForFilename(fileName), "r")
    if not file then
        return settings
    end
    for line in file:lines() do
        local name, value = line:match("^%s*(%w+)%s+(%S+)")
        if settings[name] ~= nil then
            settings[name] = type(settings[name]) == "number" and tonumber(value) or value
        end
    end
    file:close()
    return settings
end

-- Returns when every frame handed to GL so far is drawn: a pixel cleared off-screen and read
-- back waits for all the drawing before it, as a glFinish would.
local finishTarget
local function finishFrames()
    if not finishTarget then
        finishTarget = CCRenderTexture:create(1, 1)
        finishTarget:retain()
    end
    finishTarget:beginWithClear(0, 0, 0, 0)
    finishTarget:endToLua()
    finishTarget:newCCImage(false)
end

-- A function to call once a frame: after `warmup` frames it times at least `seconds` of
-- frames (and 10 at the least), prints "fps <value>" and ends the game. The peers time the
-- same way (peer_timer.lua). The clock is read once the frames before are drawn, at the start
-- and at the end (the peers read a frame back for it; the player's present alone waits only
-- for the frame before the one presented).
function M.frameTimer(warmup, seconds)
    local clock = cc_timeval:new()
    local function now()
        CCTime:gettimeofdayFennec(clock)
        return clock.tv_sec + clock.tv_usec / 1e6
    end
    local frame, started = 0, nil
    return function()
        frame = frame + 1
        if frame == warmup then
            finishFrames()
            started = now()
        elseif started and now() - started >= seconds and frame - warmup >= 10 then
            finishFrames()
            local elapsed = now() - started
            print(string.format("fps %.2f", (frame - warmup) / elapsed))
            started = nil
            CCDirector:sharedDirector():endToLua()
        end
    end
end

return M
