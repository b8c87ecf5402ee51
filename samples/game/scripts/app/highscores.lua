-- After a round: the name box and the best scores in a scrolling list. Tapping the box opens the
-- keyboard; Done or a touch anywhere else closes it and keeps the name. The score is kept under
-- that name (or the one kept last time) when the player taps Save, or by itself a few seconds
-- after the keyboard was last put away; the list then glides to it.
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

    local frame = util.nineSlice("panel.png", CCRectMake(16, 16, 32, 32), 260, 44)
    local box = CCEditBox:create(CCSizeMake(260, 44), frame)
    box:setAnchorPoint(ccp(0, 0.5))
    box:setPosition(ccp(W / 2 - 120, H - 160))
    box:setFont("DejaVu Sans", 26)
    box:setPlaceHolder("name")
    box:setMaxLength(12)
    box:setReturnType(kKeyboardReturnTypeDone)
    box:setText(settings.name)
    layer:addChild(box)

    layer:addChild(util.label("Best scores", 26, W / 2, H / 2 + 55))
    local list = scoretable.new(440, 216)
    list:setPosition(ccp(W / 2 - 220, H / 2 - 180))
    layer:addChild(list)

    local saved = false
    local cancelTimer = nil
    local save
    local function stopCountdown()
        if cancelTimer then
            cancelTimer()
            cancelTimer = nil
        end
    end
    local function startCountdown()
        stopCountdown()
        cancelTimer = util.after(config.highScoreSeconds, function()
            cancelTimer = nil
            save()
        end)
    end

    save = function()
        if saved then
            return
        end
        saved = true
        stopCountdown()
        box:setEnabled(false)
        local name = box:getText()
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

    -- No score is kept under a half-typed name: the countdown waits while the keyboard is up.
    box:registerScriptEditBoxHandler(function(event)
        util.log(string.format("name box %s: %s", event, box:getText()))
        if event == "began" then
            stopCountdown()
        elseif event == "ended" then
            if box:getText() ~= "" then
                settings.name = box:getText()
                settings.save()
            end
            if not saved then
                startCountdown()
            end
        end
    end)

    quit.watch(layer)
    scene:registerScriptHandler(function(event)
        if event == "enter" then
            startCountdown()
        elseif event == "exit" then
            stopCountdown()
        end
    end)
    return scene
end

return highscores
