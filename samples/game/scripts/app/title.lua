-- The title screen: a gradient sky, the menu (play, the options panel, the bonus level), the
-- levels with the locked ones in grey, the hero strolling along the bottom, the best score and
-- the news line. Left untouched it starts a round by itself after a moment. The options panel
-- can show the title again through any kind of transition, or through every kind in turn.
local config = require("app.config")
local hero = require("app.hero")
local news = require("app.news")
local options = require("app.options")
local quit = require("app.quit")
local scores = require("app.scores")
local transitions = require("app.transitions")
local util = require("app.util")

local title = {}

-- `start(what)` is called with "level" or "bonus". `arrival`, when given, is how this title came
-- in from the options panel: { kind = transition index, tour = true while trying every kind }.
function title.new(start, arrival)
    local W, H = util.winSize()
    local scene, layer = util.screen()

    -- The sky, the name and the comet come from the title's scene file, whose "intro" timeline
    -- drops the name in as the screen opens. The proxy reads it and tells when the intro is
    -- over; on the scene it lives exactly as long as the title.
    local proxy = LuaProxy:create()
    scene:addChild(proxy)
    local backdrop = proxy:readCCBFromFile("title.ccbi")
    layer:addChild(backdrop, -1)
    util.log("title from title.ccbi")
    local timeline = tolua.cast(backdrop:getUserObject(), "CCBAnimationManager")
    proxy:handleAnimationComplate(timeline, function(_, sequence)
        util.log("title " .. sequence .. " over")
    end)

    local name = tolua.cast(backdrop:getChildByTag(1), "CCLabelTTF")
    name:enableShadow(CCSizeMake(3, -3), 0.6, 2)

    -- A comet loops round the name on a smooth path through a few points.
    local comet = backdrop:getChildByTag(2)
    local path = CCPointArray:create(5)
    path:add(ccp(0, 0))
    path:add(ccp(260, 70))
    path:add(ccp(520, 0))
    path:add(ccp(260, -60))
    path:add(ccp(0, 0))
    comet:runAction(CCRepeatForever:create(CCCatmullRomBy:create(4, path)))

    -- The sky and everything on it ripple for a few seconds, then settle. One effect, not a
    -- repeated one: every start of a grid effect makes a new window-sized grid.
    -- On a tour of the transitions the title stays still: the hand-overs are what is on show.
    if not (arrival and arrival.tour) then
        layer:runAction(CCSequence:createWithTwoActions(
            CCWaves:create(4, CCSizeMake(16, 12), 2, 4, true, false), CCStopGrid:create()))
    end

    local started = false
    local cancelAttract = nil
    -- Someone is there: the title waits for them instead of starting a round by itself.
    local function stopAttract()
        if cancelAttract then
            cancelAttract()
            cancelAttract = nil
        end
    end
    local function go(what)
        if started then
            return
        end
        started = true
        stopAttract()
        start(what)
    end

    local play = CCMenuItemLabel:create(util.label("Play", 44, 0, 0))
    play:registerScriptTapHandler(function() go("level") end)

    -- The title again, through transition `kind`; on a tour the next kind follows by itself.
    local function showAgain(kind, tour)
        started = true
        stopAttract()
        local seconds = tour and config.tourSeconds or util.transitionSeconds
        util.show(title.new(start, { kind = kind, tour = tour }), function(incoming)
            return transitions.make(kind, seconds, incoming)
        end)
    end

    local menu
    local function showOptions()
        stopAttract()
        -- Only the panel answers while it is open.
        menu:setEnabled(false)
        layer:setTouchEnabled(false)
        options.open(scene, function()
            menu:setEnabled(true)
            layer:setTouchEnabled(true)
        end, showAgain)
    end
    local openOptions = CCMenuItemFont:create("Options")
    openOptions:registerScriptTapHandler(showOptions)

    local bonus = CCMenuItemImage:create("button.png", "button-pressed.png")
    bonus:addChild(util.label("Bonus level", 26, 110, 28))
    bonus:registerScriptTapHandler(function() go("bonus") end)

    local items = CCArray:create()
    items:addObject(play)
    items:addObject(openOptions)
    items:addObject(bonus)
    menu = CCMenu:createWithArray(items)
    menu:alignItemsVerticallyWithPadding(18)
    menu:setPosition(ccp(W / 2, H / 2 - 20))
    layer:addChild(menu)

    -- Level 1 is open; the others stay grey until there are more levels.
    for i = 1, 3 do
        local icon = i == 1 and util.frameSprite("level") or CCGraySprite:createWithSpriteFrameName("level")
        icon:setScale(1.5)
        icon:setPosition(ccp(W / 2 + (i - 2) * 80, 120))
        layer:addChild(icon)
        layer:addChild(util.label(tostring(i), 22, W / 2 + (i - 2) * 80, 120))
    end

    local walker = hero.new(W, 6)
    layer:addChild(walker)

    local best = scores.best(1)[1]
    if best then
        layer:addChild(util.label(string.format("Best: %s %d", best.name, best.score), 24, W / 2, 60))
    end

    local newsLabel = util.label("", 20, 20, 24, 0)
    layer:addChild(newsLabel)
    local function showNews(text)
        newsLabel:setString(text)
    end
    news.watch(showNews)

    if arrival then
        layer:addChild(util.label(string.format("%s (%d of %d)", transitions.name(arrival.kind), arrival.kind,
            transitions.count()), 24, W / 2, H - 190))
    end

    -- Touches the menu does not take.
    layer:registerScriptTouchHandler(function(phase)
        if phase == "began" then
            stopAttract()
        end
        return true
    end, false, 0, true)
    layer:setTouchEnabled(true)

    quit.watch(layer)
    local cancelNext = nil
    scene:registerScriptHandler(function(event)
        if event == "enter" then
            util.log("title")
            -- Someone chose this transition: no round starts by itself.
            if not arrival then
                cancelAttract = util.after(config.attractSeconds, function()
                    cancelAttract = nil
                    go("level")
                end)
            end
        elseif event == "enterTransitionFinish" and arrival then
            util.log("transition tried: " .. transitions.name(arrival.kind))
            if not arrival.tour then
                showOptions()
            elseif arrival.kind < transitions.count() then
                -- A moment on each title, so every hand-over is seen whole.
                cancelNext = util.after(config.tourSeconds, function()
                    cancelNext = nil
                    showAgain(arrival.kind + 1, true)
                end)
            else
                util.log(string.format("every transition tried (%d)", transitions.count()))
                showOptions()
            end
        elseif event == "exit" then
            -- Actions still running when the title goes by a transition would keep it alive.
            layer:stopAllActions()
            comet:stopAllActions()
            name:stopAllActions()
            backdrop:stopAllActions()
            walker.stop()
            if cancelNext then
                cancelNext()
            end
            news.unwatch(showNews)
            stopAttract()
        end
    end)
    return scene
end

return title
