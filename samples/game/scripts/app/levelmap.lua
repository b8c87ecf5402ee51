-- The round's tile map, res/level.tmx (made by tools/sample_resources): the ground and the clouds
-- are its tile layers, and its "spawns" object group says where the stars fall from and where
-- the basket starts.
local util = require("app.util")

local levelmap = {}

local function number(object, key)
    return tonumber(tolua.cast(object:objectForKey(key), "CCString"):getCString())
end

-- Returns the map node and { stars = { {x, y}, ... }, basket = {x, y} } in map points.
function levelmap.load(file)
    local map = CCTMXTiledMap:create(file)
    local spawns = { stars = {} }
    local objects = map:objectGroupNamed("spawns"):getObjects()
    for i = 0, objects:count() - 1 do
        local object = tolua.cast(objects:objectAtIndex(i), "CCDictionary")
        local name = tolua.cast(object:objectForKey("name"), "CCString"):getCString()
        local point = { x = number(object, "x"), y = number(object, "y") }
        if name == "star" then
            spawns.stars[#spawns.stars + 1] = point
        elseif name == "basket" then
            spawns.basket = point
        end
    end
    local size = map:getMapSize()
    util.log(string.format("level map %s: %dx%d tiles, %d star spawns", file, size.width, size.height,
        #spawns.stars))
    return map, spawns
end

return levelmap
