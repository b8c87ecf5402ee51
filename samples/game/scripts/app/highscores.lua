-- After a round: the name field and the best scores. The score is kept under the name typed
-- (or the one typed last time) when the player taps Save, or by itself after a few seconds.
local config = require("app.config")
local feed = require("app.feed")
local quit = require("app.quit")
local scores = require("app.scores")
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

    local list = util.label("", 26, W / 2, H / 2 - 40)
    layer:addChild(list)
    local function showBest()
        local lines = { "Best scores" }
        for i, entry in ipairs(scores.best(5)) do
            lines[#lines + 1] = string.format("%d. %s  %d", i, entry.name, entry.score)
        end
        list:setString(table.concat(lines, "\n"))
    end
    showBest()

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
        showBest()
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
