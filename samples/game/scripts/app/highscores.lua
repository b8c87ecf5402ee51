-- After a round: the name field and the best scores in a scrolling list. The score is kept under
-- the name typed (or the one typed last time) when the player taps Save, or by itself after a
-- few seconds; the list then glides to it.
local config = require("app.config")
local feed = require("app.feed")
local quit = require("app.quit")
local scores = require("app.scores")
local scoretable = require("app.scoretable")
local settings = require("app.settings")
local util = require("app.util")

local highscores = {}

function highscores.new(score, onDone)
    local W, H = util.winSize()
    local scene, layer = util.screen(ccc4(40, 20, 60, 255), ccc4(10, 10, 30, 255))
    layer:addChild(util.label(string.format("You caught %d stars", score), 40, W / 2, H - 80))
    layer:addChild(util.label("Your name:", 26, W / 2 - 140, H - 160, 1))

    local field = CCTextFieldTTF:textFieldWithPlaceHolder("type your name", "DejaVu Sans", 30)
    field:setAnchorPoint(ccp(0, 0.5))
    field:setPosition(ccp(W / 2 - 120, H - 160))
    field:setString(settings.name)
    layer:addChild(field)
    -- While the keyboard is up it takes every touch; Return puts it away.
    layer:addChild(util.label("Return when done", 18, W / 2 - 120, H - 195, 0))

    layer:addChild(util.label("Best scores", 26, W / 2, H / 2 + 55))
    local list = scoretable.new(440, 216)
    list:setPosition(ccp(W / 2 - 220, H / 2 - 180))
    layer:addChild(list)

    local saved = false
    local cancelTimer = nil
    local function save()
        if saved then
            return
        end
        saved = true
        if cancelTimer then
            cancelTimer()
        end
        field:detachWithIME()
        local name = field:getString()
        if name == "" then
            name = "Player"
        end
        settings.name = name
        settings.save()
        local rank = scores.add(name, score)
        util.log(string.format("high score %d by %s saved, rank %s", score, name, tostring(rank)))
        feed.publish(name, score)
        list.reload(rank)
        util.after(1.5, onDone)
    end

    local saveItem = CCMenuItemImage:create("button.png", "button-pressed.png")
    saveItem:addChild(util.label("Save", 26, 110, 28))
    saveItem:registerScriptTapHandler(save)
    local menu = CCMenu:createWithItem(saveItem)
    menu:setPosition(ccp(W / 2, 90))
    layer:addChild(menu)

    quit.watch(layer)
    scene:registerScriptHandler(function(event)
        if event == "enter" then
            field:attachWithIME()
            cancelTimer = util.after(config.highScoreSeconds, function()
                cancelTimer = nil
                save()
            end)
        elseif event == "exit" and cancelTimer then
            cancelTimer()
        end
    end)
    return scene
end

return highscores
