-- What the game is set up with. A "config.json" in the writable directory may override any of
-- these (a news address, a score server, shorter rounds for a quick look).
local config = {
    -- Seconds the title waits for a tap before it starts a round by itself.
    attractSeconds = 2,
    levelSeconds = 30,
    bonusSeconds = 10,
    highScoreSeconds = 4,
    -- Seconds each transition lasts, and each title stays, when the options panel tries them all.
    tourSeconds = 0.5,
    -- Plain text shown on the title screen, fetched at start; "" for none.
    newsUrl = "",
    -- A WebSocket server that relays the scores of other players ("ws://host:port/path"); "" for none.
    scoreServer = "",
}

local path = CCFileUtils:sharedFileUtils():getWritablePath() .. "config.json"
local file = io.open(path, "rb")
if file then
    local ok, overrides = pcall(require("cjson").decode, file:read("*a"))
    file:close()
    if ok and type(overrides) == "table" then
        for key, value in pairs(overrides) do
            if config[key] ~= nil and type(value) == type(config[key]) then
                config[key] = value
            end
        end
    else
        print("sample: config.json is not a JSON object; the defaults stay")
    end
end

return config
