-- The peers' frame timing, the same as the Fennec games' (benchmark_game.lua): the returned
-- function is called once a frame, after the frame's present; after `warmup` frames it times
-- at least `seconds` of frames (and `least` frames, 10 when not given), prints "fps <value>"
-- and returns true when the peer should end. bench/sidebyside/run.sh and
-- bench/bunnymark/compare.sh copy this file into each peer's folder.
--
-- LÖVE's present does not wait for the frame to be drawn. In a window the swap does; on SDL's
-- offscreen driver (an EGL pbuffer, whose swap does nothing) frames pile up in the driver, and
-- a timing by the clock alone counted frames that were drawn only after it ended (50,000
-- particles left two seconds of drawing for after "fps" was printed). So the timing starts
-- and ends on a screenshot: reading a frame back waits for it and every frame before it. The
-- screenshot is read in the next frame's present, which calls the callback.
return function(warmup, seconds, least)
    least = least or 10
    local frame, start, stop = 0, nil, nil
    -- Asks for the next frame to be read back and `mark` to hold when that was done.
    local function readBack(mark)
        love.graphics.captureScreenshot(function()
            mark.frame = frame + 1
            mark.time = love.timer.getTime()
        end)
        return mark
    end
    return function()
        frame = frame + 1
        if frame == warmup then
            start = readBack({})
        elseif stop then
            if stop.time then
                print(string.format("fps %.2f", (stop.frame - start.frame) / (stop.time - start.time)))
                io.stdout:flush()
                return true
            end
        elseif start and start.time then
            if love.timer.getTime() - start.time >= seconds and frame - start.frame >= least then
                stop = readBack({})
            end
        end
        return false
    end
end
