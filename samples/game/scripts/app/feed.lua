-- The live score feed: other players' scores relayed by a WebSocket server that the
-- configuration names. With no server named nothing is shown; a server that cannot be reached
-- leaves the feed empty.
local config = require("app.config")
local util = require("app.util")

local feed = { lines = {}, listener = nil, socket = nil }

local function add(line)
    table.insert(feed.lines, 1, line)
    while #feed.lines > 3 do
        table.remove(feed.lines)
    end
    if feed.listener then
        feed.listener(feed.lines)
    end
end

function feed.connect()
    if config.scoreServer == "" or feed.socket then
        return
    end
    local socket = WebSocket:create(config.scoreServer)
    if not socket then
        util.log("live feed unavailable")
        return
    end
    feed.socket = socket
    socket:registerScriptHandler(function()
        util.log("live feed connected")
    end, kWebSocketScriptHandlerOpen)
    socket:registerScriptHandler(function(message)
        add(message)
    end, kWebSocketScriptHandlerMessage)
    socket:registerScriptHandler(function(code)
        util.log("live feed unavailable (error " .. tostring(code) .. ")")
    end, kWebSocketScriptHandlerError)
    socket:registerScriptHandler(function()
        util.log("live feed closed")
    end, kWebSocketScriptHandlerClose)
end

-- Tells the server about a finished round, when connected.
function feed.publish(name, score)
    if feed.socket and feed.socket:getReadyState() == kStateOpen then
        feed.socket:sendTextMsg(string.format("%s caught %d", name, score))
    end
end

-- `listener(lines)` is called with the newest lines first; nil stops it.
function feed.watch(listener)
    feed.listener = listener
    if listener then
        listener(feed.lines)
    end
end

return feed
