-- Music and sound effects, silent while the player has switched sound off.
local settings = require("app.settings")

local audio = {}
local engine = SimpleAudioEngine:sharedEngine()

local effects = { "catch.wav", "bump.wav", "boom.wav" }
for _, file in ipairs(effects) do
    engine:preloadEffect(file)
end

-- Music and effects share one volume, from 0 to 1.
function audio.setVolume(volume)
    settings.volume = volume
    engine:setBackgroundMusicVolume(volume)
    engine:setEffectsVolume(volume)
end

function audio.startMusic()
    audio.setVolume(settings.volume)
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
