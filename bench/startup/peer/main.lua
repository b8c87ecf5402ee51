-- The start-up benchmark's scene in the peer engine: one label in its default font, drawn once;
-- the program ends after its first presented frame.
function love.draw()
    love.graphics.print("Hello, start-up", 400, 300)
end

function love.run()
    return function()
        love.event.pump()
        love.graphics.clear(0, 0, 0)
        love.draw()
        love.graphics.present()
        return 0
    end
end
