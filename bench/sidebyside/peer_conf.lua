-- The peer engine's window for the side-by-side workloads: the player's size, no vertical sync,
-- no sound. bench/sidebyside/run.sh copies it into each peer's folder as conf.lua.
function love.conf(t)
    t.identity = "fennec-sidebyside-peer"
    t.window.width = 960
    t.window.height = 640
    t.window.vsync = 0
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
    t.modules.physics = false
    t.modules.video = false
end
