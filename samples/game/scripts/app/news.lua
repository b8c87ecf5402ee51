-- The news line of the title screen, fetched over HTTP when the configuration names an address.
-- Without a network (or a server) the title says so and the game goes on.
local config = require("app.config")
local util = require("app.util")

local news = { text = nil, listeners = {} }

local function tell(text)
    news.text = text
    for _, listener in ipairs(news.listeners) do
        listener(text)
    end
end

-- Calls `listener` with the news text now if it is there, and whenever it arrives.
function news.watch(listener)
    news.listeners[#news.listeners + 1] = listener
    if news.text then
        listener(news.text)
    end
end

function news.unwatch(listener)
    for i, l in ipairs(news.listeners) do
        if l == listener then
            table.remove(news.listeners, i)
            return
        end
    end
end

function news.fetch()
    if config.newsUrl == "" then
        return
    end
    local request = CCNetwork:createHTTPRequest(function(event)
        local request = event.request
        if event.name == "completed" and request:getResponseStatusCode() == 200 then
            local text = request:getResponseString():gsub("%s+$", "")
            util.log("news: " .. text)
            tell(text)
        elseif event.name ~= "progress" then
            util.log("news unavailable (" .. event.name .. ")")
            tell("News: offline")
        end
    end, config.newsUrl, kCCHTTPRequestMethodGET)
    if not request then
        util.log("news unavailable (no request)")
        tell("News: offline")
    end
end

return news
