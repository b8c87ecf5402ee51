-- The options panel over the title: a volume slider for music and effects together, a sound
-- switch and a Done button, all GUI controls on a nine-slice frame, and a transition chooser:
-- tap its name for the next kind, Try shows the title again through it, Try all through every
-- kind in turn. The title's own touches and menu are off while it is open, so only the panel
-- answers.
local audio = require("app.audio")
local settings = require("app.settings")
local transitions = require("app.transitions")
local util = require("app.util")

local options = {}

-- The transition kind chosen last, kept while the game runs.
local chosen = 1

-- Opens the panel on `scene`; `onClose` runs once it is gone. `onTry(kind, all)` shows the
-- title again through transition `kind` (from 1), and every kind after it when `all` is true.
function options.open(scene, onClose, onTry)
    local W, H = util.winSize()
    local panel = CCLayerColor:create(ccc4(0, 0, 0, 120))
    scene:addChild(panel, 10)

    local frame = util.nineSlice("panel.png", CCRectMake(16, 16, 32, 32), 460, 400)
    frame:setPosition(ccp(W / 2, H / 2 + 20))
    panel:addChild(frame)
    panel:addChild(util.label("Options", 36, W / 2, H / 2 + 170))

    panel:addChild(util.label("Transition", 26, W / 2 - 190, H / 2 + 115, 0))
    local kindName = util.label(transitions.name(chosen), 22, 0, 0)
    local nextKind = CCMenuItemLabel:create(kindName)
    nextKind:registerScriptTapHandler(function()
        chosen = chosen % transitions.count() + 1
        kindName:setString(transitions.name(chosen))
        util.log("transition chosen: " .. transitions.name(chosen))
    end)
    nextKind:setPosition(ccp(W / 2 + 90, H / 2 + 115))

    local function try(all)
        settings.save()
        util.log(all and "trying every transition" or "trying transition " .. transitions.name(chosen))
        onTry(all and 1 or chosen, all)
    end
    local tryOne = CCMenuItemLabel:create(util.label("Try", 26, 0, 0))
    tryOne:registerScriptTapHandler(function() try(false) end)
    tryOne:setPosition(ccp(W / 2 - 170, H / 2 - 110))
    local tryAll = CCMenuItemLabel:create(util.label("Try all", 26, 0, 0))
    tryAll:registerScriptTapHandler(function() try(true) end)
    tryAll:setPosition(ccp(W / 2 + 170, H / 2 - 110))

    local items = CCArray:create()
    items:addObject(nextKind)
    items:addObject(tryOne)
    items:addObject(tryAll)
    local menu = CCMenu:createWithArray(items)
    menu:setPosition(ccp(0, 0))
    panel:addChild(menu)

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
        util.nineSlice("button.png", CCRectMake(14, 14, 192, 28), 160, 56))
    done:setBackgroundSpriteForState(util.nineSlice("button-pressed.png", CCRectMake(14, 14, 192, 28), 160, 56),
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
