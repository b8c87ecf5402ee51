-- The back key asks before it ends the game.
local util = require("app.util")

local quit = { asking = false }

local function ask()
    if quit.asking then
        return
    end
    quit.asking = true
    CCNative:createAlert("Star Catcher", "Leave the game?", "Stay")
    CCNative:addAlertButton("Quit")
    CCNative:showAlert(function(event)
        quit.asking = false
        if event.buttonIndex == 2 then
            util.log("back: the game ends")
            CCDirector:sharedDirector():endToLua()
        else
            util.log("back: staying")
        end
    end)
end

-- Lets the back key of this layer's scene ask.
function quit.watch(layer)
    layer:registerScriptKeypadHandler(function(key)
        if key == "back" then
            ask()
        end
    end)
    layer:setKeypadEnabled(true)
end

return quit
