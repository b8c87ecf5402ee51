-- The labels workload in the peer engine: COUNT texts in its default font (Vera Sans, 12
-- pixels) in the grid of labels/game/scripts/main.lua, each with new text every frame (the
-- game's numbers: (frame * 7 + i * STEP) % 100000), drawn with love.graphics.print.
-- `love peer COUNT WARMUP SECONDS [STEP]`: after WARMUP frames it times at least SECONDS of
-- frames and prints "fps <value>".
function love.run()
    local args = love.arg.parseGameArguments(arg)
    local count = tonumber(args[1]) or 1000
    local warmup = tonumber(args[2]) or 60
    local seconds = tonumber(args[3]) or 4
    local step = tonumber(args[4]) or 1

    love.graphics.setFont(love.graphics.newFont(12))
    local columns = 20
    local xs, ys = {}, {}
    for i = 1, count do
        xs[i] = ((i - 1) % columns) * 48
        ys[i] = math.floor((i - 1) / columns) * 12.8
    end

    local timer = require("peer_timer")(warmup, seconds)
    local frame = 0
    return function()
        love.event.pump()
        for name in love.event.poll() do
            if name == "quit" then
                return 0
            end
        end
        love.graphics.clear(0, 0, 0)
        for i = 1, count do
            love.graphics.print(tostring(((frame + 1) * 7 + i * step) % 100000), xs[i], ys[i])
        end
        love.graphics.present()
        frame = frame + 1
        if timer() then
            return 0
        end
    end
end
