-- Particles: one emitter of `count` particles (16-pixel dots, one second of life, emitted at
-- `count` a second, so the system stays full) in the middle of the screen, drawn every frame.
-- workload.txt beside scripts/ sets `count`, `warmup` (frames before the timing starts) and
-- `seconds` (the least wall time timed); the game then prints "fps <value>" and ends.
local bench = require("benchmark_game")
local settings = bench.readSettings("workload.txt", { count = 10000, warmup = 60, seconds = 4 })

local count = settings.count
local scene = CCScene:create()
local emitter = CCParticleSystemQuad:createWithTotalParticles(count)
emitter:setTexture(CCTextureCache:sharedTextureCache():addImage("dot.png"))
emitter:setEmitterMode(kCCParticleModeGravity)
emitter:setDuration(kCCParticleDurationInfinity)
emitter:setLife(1)
emitter:setLifeVar(0)
emitter:setEmissionRate(count)
emitter:setAngle(90)
emitter:setAngleVar(180)
emitter:setSpeed(150)
emitter:setSpeedVar(50)
emitter:setGravity(ccp(0, -100))
emitter:setPosVar(ccp(0, 0))
emitter:setStartSize(16)
emitter:setStartSizeVar(0)
emitter:setEndSize(kCCParticleStartSizeEqualToEndSize)
emitter:setStartColor(ccc4f(1, 0.6, 0.2, 1))
emitter:setStartColorVar(ccc4f(0, 0, 0, 0))
emitter:setEndColor(ccc4f(1, 0.2, 0.1, 0))
emitter:setEndColorVar(ccc4f(0, 0, 0, 0))
emitter:setPosition(480, 320)
scene:addChild(emitter)

scene:scheduleUpdateWithPriorityLua(bench.frameTimer(settings.warmup, settings.seconds), 0)
print(string.format("particles: %d", count))
CCDirector:sharedDirector():runWithScene(scene)
