-- The particles workload in the peer engine: one ParticleSystem of COUNT 16-pixel dots set up as
-- particles/game/scripts/main.lua sets its emitter, updated by a fixed 1/60 s as the player's
-- --fixed-dt does. `love peer COUNT WARMUP SECONDS`: after WARMUP frames it times at least
-- SECONDS of frames and prints "fps <value>".
function love.run()
    local args = love.arg.parseGameArguments(arg)
    local count = tonumber(args[1]) or 10000
    local warmup = tonumber(args[2]) or 60
    local seconds = tonumber(args[3]) or 4

    local system = love.graphics.newParticleSystem(love.graphics.newImage("res/dot.png"), count)
    system:setEmitterLifetime(-1)
    system:setParticleLifetime(1, 1)
    system:setEmissionRate(count)
    system:setDirection(-math.pi / 2)
    system:setSpread(2 * math.pi)
    system:setSpeed(100, 200)
    system:setLinearAcceleration(0, 100, 0, 100)
    system:setSizes(1)
    system:setColors(1, 0.6, 0.2, 1, 1, 0.2, 0.1, 0)
    system:start()

    local timer = require("peer_timer")(warmup, seconds)
    return function()
        love.event.pump()
        for name in love.event.poll() do
            if name == "quit" then
                return 0
            end
        end
        system:update(1 / 60)
        love.graphics.clear(0, 0, 0)
        love.graphics.draw(system, 480, 320)
        love.graphics.present()
        if timer() then
            return 0
        end
    end
end
