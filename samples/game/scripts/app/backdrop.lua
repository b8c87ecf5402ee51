-- Behind the level: the night sky (an RGB565 PVR image) and two rows of hills that scroll at
-- different speeds through a parallax node.
local backdrop = {}

local kHillWidth = 512   -- each hill image drawn twice its size
-- After this much scrolling both rows look as they did at the start (0.25 and 0.6 of it are
-- whole numbers of hill widths), so the scroll can wrap without a jump.
local kScrollPeriod = 10240

local function hillRow(file, count, y)
    local row = CCSpriteBatchNode:create(file, count)
    for i = 0, count - 1 do
        local hill = CCSprite:createWithTexture(row:getTexture())
        hill:setAnchorPoint(ccp(0, 0))
        hill:setScale(2)
        hill:setPosition(ccp(i * kHillWidth, y))
        row:addChild(hill)
    end
    return row
end

function backdrop.new(W, H)
    local node = CCNode:create()
    local sky = CCSprite:create("night-sky.pvr")
    sky:setAnchorPoint(ccp(0, 0))
    sky:setScaleX(W / sky:getContentSize().width)
    sky:setScaleY(H / sky:getContentSize().height)
    node:addChild(sky)

    local parallax = CCParallaxNode:create()
    parallax:addChild(hillRow("hills-far.png", 8, 0), 1, ccp(0.25, 0), ccp(0, 40))
    parallax:addChild(hillRow("hills-near.png", 15, 0), 2, ccp(0.6, 0), ccp(0, 0))
    node:addChild(parallax)

    local scrolled = 0
    function node.scroll(dt)
        scrolled = (scrolled + 40 * dt) % kScrollPeriod
        parallax:setPosition(ccp(-scrolled, 0))
    end
    return node
end

return backdrop
