-- The peers' frame timing, the same as the Fennec games' (benchmark_game.lua): the returned
-- function is called once a frame; after `warmup` frames it times at least `seconds` of frames
-- (and 10 at the least), prints "fps <value>" and returns true when the peer should end.
-- bench/sidebyside/run.sh copies this file into each peer's folder.
return function(warmup, seconds)
    local frame, started = 0, nil
    return function()
        frame = frame + 1
        if frame == warmup then
            started = love.timer.getTime()
        elseif started then
            local elapsed = love.timer.getTime() - started
            if elapsed >= seconds and frame - warmup >= 10 then
                print(string.format("fps %.2f", (frame - warmup) / elapsed))
                io.stdout:flush()
                return true
            end
        end
        return false
    end
end
