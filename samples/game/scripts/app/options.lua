-- The options panel over the title: a volume slider for music and effects together, a sound
-- switch and a Done button, all GUI controls on a nine-slice frame. The title's own touches and
-- menu are off while it is open, so only the panel answers.
local audio = require("app.audio")
local settings = require("app.settings")
local util = require("app.util")

local options = {}

local function nineSlice(file, insets, width, height)
    local sprite = CCScale9Sprite:createWithInsets(insets, file)
    sprite:setPreferredSize(CCSizeMake(width, height))
    return sprite
end

-- Opens the panel on `scene`; `onClose` runs once it is gone.
function options.open(scene, onClose)
    local W, H = util.winSize()
    local panel = CCLayerColor:create(ccc4(0, 0, 0, 120))
    scene:addChild(panel, 10)

    local frame = nineSlice("panel.png", CCRectMake(16, 16, 32, 32), 460, 320)
    frame:setPosition(ccp(W / 2, H / 2))
    panel:addChild(frame)
    panel:addChild(util.label("Options", 36, W / 2, H / 2 + 120))

    panel:addChild(util.label("Volume", 26, W / 2 - 190, H / 2 + 50, 0))
    local slider = CCControlSlider:create("slider-track.png", "slider-progress.png", "slider-thumb.png")
    slider:setMinimumValue(0)
    slider:setMaximumValue(1)
    slider:setValue(settings.volume)
    slider:setAnchorPoint(ccp(0, 0.5))
    slider:setPosition(ccp(W / 2 - 80, H / 2 + 50))
    slider:addHandleOfControlEvent(function()
        audio.setVolume(slider:getValue())
    end, CCControlEventValueChanged)
    panel:addChild(slider)

    panel:addChild(util.label("Sound", 26, W / 2 - 190, H / 2 - 20, 0))
    local switch = CCControlSwitch:create(CCSprite:create("switch-mask.png"), CCSprite:create("switch-on.png"),
        CCSprite:create("switch-off.png"), CCSprite:create("switch-thumb.png"))
    switch:setOn(settings.sound, false)
    switch:setPosition(ccp(W / 2 + 150, H / 2 - 20))
    switch:addHandleOfControlEvent(function()
        audio.setSound(switch:isOn())
        util.log("sound " .. (settings.sound and "on" or "off"))
    end, CCControlEventValueChanged)
    panel:addChild(switch)

    local done = CCControlButton:create(util.label("Done", 28, 0, 0),
        nineSlice("button.png", CCRectMake(14, 14, 192, 28), 160, 56))
    done:setBackgroundSpriteForState(nineSlice("button-pressed.png", CCRectMake(14, 14, 192, 28), 160, 56),
        CCControlStateHighlighted)
    done:setPreferredSize(CCSizeMake(160, 56))
    done:setPosition(ccp(W / 2, H / 2 - 110))
    done:addHandleOfControlEvent(function()
        settings.save()
        util.log(string.format("options closed: sound %s, volume %.2f", settings.sound and "on" or "off",
            settings.volume))
        panel:removeFromParentAndCleanup(true)
        onClose()
    end, CCControlEventTouchUpInside)
    panel:addChild(done)
    util.log("options")
end

return options
