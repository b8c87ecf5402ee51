-- The level's heads-up display: a panel drawn with a draw node and shapes, the score, a
-- progress bar for the round, the live feed, and a round minimap (a tile map atlas seen through
-- a clipping node) with a dot where the basket is.
local util = require("app.util")

local hud = {}

local kMapScale = 0.5
local kMapRadius = 52

local function minimap(x, y)
    local window = CCNode:create()
    window:setPosition(ccp(x, y))

    -- The lens image's clear corners are left out of the stencil by the alpha test.
    local stencil = CCSprite:create("lens.png")
    stencil:setScale(kMapRadius * 2 / stencil:getContentSize().width)
    local clip = CCClippingNode:create(stencil)
    clip:setAlphaThreshold(0.5)
    window:addChild(clip)

    local backing = CCLayerColor:create(ccc4(10, 14, 40, 220), kMapRadius * 2, kMapRadius * 2)
    backing:setPosition(ccp(-kMapRadius, -kMapRadius))
    clip:addChild(backing)

    local map = CCTileMapAtlas:create("minimap-tiles.png", "minimap.tga", 8, 8)
    map:setScale(kMapScale)
    local mapSize = map:getContentSize()
    map:setPosition(ccp(-mapSize.width * kMapScale / 2, -mapSize.height * kMapScale / 2))
    clip:addChild(map)

    local marker = CCDrawNode:create()
    marker:drawDot(ccp(0, 0), 4, ccc4f(1, 0.3, 0.3, 1))
    clip:addChild(marker)

    local ring = CCCircleShape:create(kMapRadius)
    ring:setLineColor(ccc4f(0.9, 0.9, 1, 1))
    ring:setLineWidth(3)
    window:addChild(ring)
    return window, marker, mapSize.width * kMapScale
end

function hud.new(W, H)
    local node = CCNode:create()

    local panel = CCDrawNode:create()
    panel:drawSegment(ccp(12, H - 30), ccp(W - 12, H - 30), 22, ccc4f(0, 0, 0, 0.45))
    node:addChild(panel)

    local score = util.label("Score 0", 28, 24, H - 30, 0)
    score:enableShadow(CCSizeMake(2, -2), 0.5, 2)
    node:addChild(score)

    local bar = CCProgressTimer:create(CCSprite:create("progress.png"))
    bar:setType(kCCProgressTimerTypeBar)
    bar:setMidpoint(ccp(0, 0.5))
    bar:setBarChangeRate(ccp(1, 0))
    bar:setPercentage(0)
    bar:setPosition(ccp(W / 2, H - 30))
    node:addChild(bar)
    local frame = CCRectShape:create(CCSizeMake(246, 20))
    frame:setLineColor(ccc4f(1, 1, 1, 0.9))
    frame:setLineWidth(2)
    frame:setPosition(ccp(W / 2, H - 30))
    node:addChild(frame)

    local feedLabel = util.label("", 18, W - 20, H - 80, 1)
    node:addChild(feedLabel)

    local map, marker, mapWidth = minimap(W - 80, H - 150)
    node:addChild(map)

    function node.setScore(caught, missed)
        score:setString(string.format("Score %d  Missed %d", caught, missed))
    end
    function node.setProgress(fraction)
        bar:setPercentage(math.min(100, fraction * 100))
    end
    function node.setBasket(fractionX)
        marker:setPosition(ccp((fractionX - 0.5) * mapWidth, 0))
    end
    function node.setFeed(lines)
        feedLabel:setString(table.concat(lines, "\n"))
    end
    node.bar = bar
    node.minimap = map
    return node
end

return hud
