-- The player's own settings (sound on or off, the volume, the name typed last), kept as JSON in the
-- writable directory.
local cjson = require("cjson")

local settings = { sound = true, volume = 1, name = "" }
local path = CCFileUtils:sharedFileUtils():getWritablePath() .. "settings.json"

local function load()
    local file = io.open(path, "rb")
    if not file then
        return
    end
    local ok, saved = pcall(cjson.decode, file:read("*a"))
    file:close()
    if ok and type(saved) == "table" then
        if type(saved.sound) == "boolean" then settings.sound = saved.sound end
        if type(saved.name) == "string" then settings.name = saved.name end
        if type(saved.volume) == "number" and saved.volume >= 0 and saved.volume <= 1 then
            settings.volume = saved.volume
        end
    end
end

function settings.save()
    local file = io.open(path, "wb")
    if file then
        file:write(cjson.encode({ sound = settings.sound, volume = settings.volume, name = settings.name }))
        file:close()
    end
end

load()
return settings
