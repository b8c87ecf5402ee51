-- The bunnymark's scene in the peer engine: N sprites of one image in one SpriteBatch, each
-- moved every frame the way bench/bunnymark/game/scripts/main.lua moves them, with the same
-- generated image. `love peer N SIZE [FRAMES [WARMUP [SECONDS [MOVE]]]]`: after WARMUP frames
-- (default 30) it times FRAMES frames (default 300), and at least SECONDS of them when given,
-- and prints "fps <value>" (peer_timer.lua of bench/sidebyside, copied beside it by the scripts
-- that run it). MOVE "no" leaves the sprites where they were put.
local count, size, frames, warmUp, seconds = 10000, 2, 300, 30, 0

local function image(side)
    -- The pixels of make_images.py: a light square, with a darker border when it has room.
    local data = love.image.newImageData(side, side)
    for y = 0, side - 1 do
        for x = 0, side - 1 do
            local edge = (x == 0 or y == 0 or x == side - 1 or y == side - 1) and side > 2
            if edge then
                data:setPixel(x, y, 120 / 255, 80 / 255, 40 / 255, 1)
            else
                data:setPixel(x, y, 240 / 255, 200 / 255, 160 / 255, 1)
            end
        end
    end
    return love.graphics.newImage(data)
end

function love.run()
    local args = love.arg.parseGameArguments(arg)
    count = tonumber(args[1]) or count
    size = tonumber(args[2]) or size
    frames = tonumber(args[3]) or frames
    warmUp = tonumber(args[4]) or warmUp
    seconds = tonumber(args[5]) or seconds
    local move = args[6] ~= "no"

    local width, height = love.graphics.getDimensions()
    local gravity = 0.5
    local half = size / 2
    local batch = love.graphics.newSpriteBatch(image(size), count, "stream")
    local xs, ys, vxs, vys = {}, {}, {}, {}
    math.randomseed(1)
    for i = 1, count do
        xs[i] = math.random() * width
        ys[i] = math.random() * height
        vxs[i] = math.random() * 10 - 5
        vys[i] = math.random() * 10 - 5
        batch:add(xs[i], ys[i], 0, 1, 1, half, half)
    end

    local function step()
        for i = 1, count do
            local x, y = xs[i] + vxs[i], ys[i] + vys[i]
            local vy = vys[i] + gravity
            if x > width then
                x = width
                vxs[i] = -vxs[i]
            elseif x < 0 then
                x = 0
                vxs[i] = -vxs[i]
            end
            if y > height then
                y = height
                vy = -vy * 0.85
            elseif y < 0 then
                y = 0
                vy = 0
            end
            xs[i], ys[i], vys[i] = x, y, vy
            batch:set(i, x, y, 0, 1, 1, half, half)
        end
    end

    local timer = require("peer_timer")(warmUp, seconds, frames)
    return function()
        love.event.pump()
        for name in love.event.poll() do
            if name == "quit" then
                return 0
            end
        end
        if move then
            step()
        end
        love.graphics.clear(0, 0, 0)
        love.graphics.draw(batch)
        love.graphics.present()
        if timer() then
            return 0
        end
    end
end
