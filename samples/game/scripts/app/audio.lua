-- Music and sound effects, silent while the player has switched sound off.
local settings = require("app.settings")

local audio = {}
local engine = SimpleAudioEngine:sharedEngine()

local effects = { "catch.wav", "bump.wav", "boom.wav" }
for _, file in ipairs(effects) do
    engine:preloadEffect(file)
end

function audio.startMusic()
    if settings.sound then
        engine:playBackgroundMusic("music.wav", true)
    end
end

function audio.setSound(on)
    settings.sound = on
    settings.save()
    if on then
        engine:playBackgroundMusic("music.wav", true)
    else
        engine:stopBackgroundMusic()
    end
end

function audio.effect(file)
    if settings.sound then
        engine:playEffect(file)
    end
end

return audio
