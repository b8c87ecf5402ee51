-- Particles: one emitter of `count` particles (16-pixel dots, one second of life, emitted at
-- `count` a second, so the system stays full) in the middle of the screen, drawn every frame.
-- workload.txt beside scripts/ sets `count`, `warmup` (frames before the timing starts) and
-- `seconds` (the least wall time timed); the game then prints "fps <value>" and ends.
local settings = { count = 10000, warmup = 60, seconds = 4 }
local file = io.open(CCFileUtils:sharedFileUtils():fullPathForFilename("workload.txt"), "r")
if file then
    for line in file:lines() do
        local name, value = line:match("^%s*(%w+)%s+(%S+)")
        if settings[name] then
            settings[name] = tonumber(value)
        end
    end
    file:close()
end

-- Wall-clock frame timing, the same in every workload and in its peer.
local function frameTimer(warmup, seconds)
    local clock = cc_timeval:new()
    local function now()
        CCTime:gettimeofdayFennec(clock)
        return clock.tv_sec + clock.tv_usec / 1e6
    end
    local frame, started = 0, nil
    return function()
        frame = frame + 1
        if frame == warmup then
            started = now()
        elseif started then
            local elapsed = now() - started
            if elapsed >= seconds and frame - warmup >= 10 then
                print(string.format("fps %.2f", (frame - warmup) / elapsed))
                started = nil
                CCDirector:sharedDirector():endToLua()
            end
        end
    end
end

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

scene:scheduleUpdateWithPriorityLua(frameTimer(settings.warmup, settings.seconds), 0)
print(string.format("particles: %d", count))
CCDirector:sharedDirector():runWithScene(scene)
