-- The level's particle effects. Every explosion is a preset drawn through one particle batch
-- node (one draw call however many are alive); the sparkle that follows the basket is read from
-- the game's own property list, its image embedded in it.
local util = require("app.util")

local effects = {}

-- A node for the explosions; `effects.explode` adds them to the last one made.
function effects.newBatch()
    -- The presets share their built-in texture: the batch is made on it. The emitter made to
    -- find it is taken off the scheduler again, or the scheduler would keep it.
    local probe = CCParticleExplosion:createWithTotalParticles(1)
    local texture = probe:getTexture()
    probe:cleanup()
    effects.batch = CCParticleBatchNode:createWithTexture(texture, 400)
    effects.explosions = 0
    return effects.batch
end

function effects.explode(x, y)
    local explosion = CCParticleExplosion:createWithTotalParticles(60)
    explosion:setPosition(ccp(x, y))
    explosion:setLife(0.7)
    explosion:setLifeVar(0.3)
    explosion:setSpeed(120)
    explosion:setStartColor(ccc4f(1, 0.85, 0.3, 1))
    explosion:setEndColor(ccc4f(1, 0.3, 0.1, 0))
    -- Gone, with its slice of the batch, once its last particle has died.
    explosion:setAutoRemoveOnFinish(true)
    effects.batch:addChild(explosion)
    effects.explosions = effects.explosions + 1
    if effects.explosions == 1 then
        util.log(string.format("explosions drawn through one batch node (%d quads reserved)",
            explosion:getTotalParticles()))
    end
end

function effects.newSparkle()
    local sparkle = CCParticleSystemQuad:create("sparkle.plist")
    sparkle:setPositionType(kCCPositionTypeFree)
    return sparkle
end

return effects
