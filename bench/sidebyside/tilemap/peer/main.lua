-- The tile-map workload in the peer engine: the 200x200 map of make_files.py (the same tile at
-- each place) in one static SpriteBatch of quads of res/tiles.png, drawn at an offset that
-- moves as tilemap/game/scripts/main.lua moves its map. `love peer WARMUP SECONDS`: after
-- WARMUP frames it times at least SECONDS of frames and prints "fps <value>".
function love.run()
    local args = love.arg.parseGameArguments(arg)
    local warmup = tonumber(args[1]) or 60
    local seconds = tonumber(args[2]) or 4

    local side, tile, kinds = 200, 32, 8
    local image = love.graphics.newImage("res/tiles.png")
    local quads = {}
    for k = 1, kinds do
        quads[k] = love.graphics.newQuad((k - 1) * tile, 0, tile, tile, image:getDimensions())
    end
    local batch = love.graphics.newSpriteBatch(image, side * side, "static")
    -- Row 0 of the map is its top row, as in the map file.
    for y = 0, side - 1 do
        for x = 0, side - 1 do
            batch:add(quads[(x * 7 + y * 13) % kinds + 1], x * tile, y * tile)
        end
    end
    local rangeX, rangeY = side * tile - 960, side * tile - 640

    local timer = require("peer_timer")(warmup, seconds)
    local frame = 0
    return function()
        love.event.pump()
        for name in love.event.poll() do
            if name == "quit" then
                return 0
            end
        end
        local step = frame + 1
        local x, y = (step * 4) % (2 * rangeX), (step * 3) % (2 * rangeY)
        if x > rangeX then x = 2 * rangeX - x end
        if y > rangeY then y = 2 * rangeY - y end
        love.graphics.clear(0, 0, 0)
        -- The player's map moves up by y from its bottom row; here the top row starts at
        -- the bottom of the window and moves down the same way.
        love.graphics.draw(batch, -x, 640 - side * tile + y)
        love.graphics.present()
        frame = frame + 1
        if timer() then
            return 0
        end
    end
end
