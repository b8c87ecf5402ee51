-- Star Catcher: the Fennec sample game. Stars fall from the sky; move the basket under them
-- with a finger (or the mouse), or tilt the device. Back (Escape) asks before the game ends.
-- The title leads to a round, the round to the high scores, those to a physics bonus level,
-- and that back to the title. Each screen lives in scripts/app/.

function __G__TRACKBACK__(message)
    print("----------------------------------------")
    print("LUA ERROR: " .. tostring(message))
    print(debug.traceback())
    print("----------------------------------------")
end

-- The same stars every run: a game driven by a fixed frame step plays identically.
math.randomseed(20131214)

local director = CCDirector:sharedDirector()
CCSpriteFrameCache:sharedSpriteFrameCache():addSpriteFramesWithFile("sheet.plist")
CCAnimationCache:sharedAnimationCache():addAnimationsWithFile("animations.plist")

local audio = require("app.audio")
local bonus = require("app.bonus")
local feed = require("app.feed")
local highscores = require("app.highscores")
local level = require("app.level")
local news = require("app.news")
local title = require("app.title")
local util = require("app.util")

-- The director's frame statistics (frame rate, seconds per frame, draw calls) in the
-- bottom-left corner.
director:setDisplayStats(true)

local showTitle
local function showBonus()
    util.show(bonus.new(function() showTitle() end), util.radial)
end
local function showLevel()
    util.show(level.new(function(score)
        util.show(highscores.new(score, showBonus), util.slideIn)
    end), util.fade)
end
function showTitle()
    -- The first title starts the director; coming back from the bonus level it fades in.
    util.show(title.new(function(what)
        if what == "bonus" then
            showBonus()
        else
            showLevel()
        end
    end), util.fade)
end

-- Going to the background and back pauses the game. The observers are filed under the
-- director, which lives as long as the game does.
local center = CCNotificationCenter:sharedNotificationCenter()
center:registerScriptObserver(director, function()
    util.paused = true
    util.log("in the background: paused")
end, "APP_ENTER_BACKGROUND")
center:registerScriptObserver(director, function()
    util.paused = false
    util.log("in the foreground again")
end, "APP_ENTER_FOREGROUND")

audio.startMusic()
news.fetch()
feed.connect()
showTitle()
local W, H = util.winSize()
util.log(string.format("running at %dx%d", W, H))
