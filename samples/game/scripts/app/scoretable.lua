-- The best scores as a scrolling list: a table view whose rows come from Lua functions and are
-- reused as they scroll out of sight. Rows alternate their shade; the score saved on this visit
-- is gold. A tapped row is read out in the log.
local scores = require("app.scores")
local util = require("app.util")

local scoretable = {}

local kRows = 50           -- scores kept on the list
local kRowHeight = 36
local kBackTag, kRankTag, kNameTag, kScoreTag = 1, 2, 3, 4

local kShades = { ccc3(40, 44, 90), ccc3(28, 30, 66) }
local kGold = ccc3(200, 150, 30)

local function child(cell, tag, class)
    return tolua.cast(cell:getChildByTag(tag), class)
end

-- A table view `width` x `height` points; `list.reload(highlightRank)` reads the scores again.
function scoretable.new(width, height)
    local best = scores.best(kRows)
    local highlight = nil
    local view = CCTableView:create(CCSizeMake(width, height))
    view:setDirection(kCCScrollViewDirectionVertical)
    view:setVerticalFillOrder(kCCTableViewFillTopDown)

    local function newCell()
        local cell = CCTableViewCell:new()
        local back = CCLayerColor:create(ccc4(0, 0, 0, 255), width, kRowHeight - 2)
        cell:addChild(back, 0, kBackTag)
        cell:addChild(util.label("", 22, 16, kRowHeight / 2, 0), 1, kRankTag)
        cell:addChild(util.label("", 22, 70, kRowHeight / 2, 0), 1, kNameTag)
        cell:addChild(util.label("", 22, width - 16, kRowHeight / 2, 1), 1, kScoreTag)
        return cell
    end

    view:registerScriptHandler(function() return #best end, kNumberOfCellsInTableView)
    view:registerScriptHandler(function() return width, kRowHeight end, kTableCellSizeForIndex)
    view:registerScriptHandler(function(tableView, index)
        local cell = tableView:dequeueCell() or newCell()
        local entry = best[index + 1]
        local rank = index + 1
        child(cell, kBackTag, "CCLayerColor"):setColor(rank == highlight and kGold or kShades[rank % 2 + 1])
        child(cell, kRankTag, "CCLabelTTF"):setString(tostring(rank) .. ".")
        child(cell, kNameTag, "CCLabelTTF"):setString(entry.name)
        child(cell, kScoreTag, "CCLabelTTF"):setString(tostring(entry.score))
        return cell
    end, kTableCellSizeAtIndex)
    view:registerScriptHandler(function(_, cell)
        local entry = best[cell:getIdx() + 1]
        util.log(string.format("score row %d touched: %s %d", cell:getIdx() + 1, entry.name, entry.score))
    end, kTableCellTouched)

    -- The row at the top of the view, logged as it changes while the list scrolls.
    local topRow = 1
    view:registerScriptHandler(function(tableView)
        local hidden = tableView:getContainer():getContentSize().height - height + tableView:getContentOffset().y
        local row = math.max(0, math.floor(hidden / kRowHeight + 0.5)) + 1
        if row ~= topRow then
            topRow = row
            util.log(string.format("high scores from row %d", row))
        end
    end, kTableViewScroll)

    function view.reload(highlightRank)
        best = scores.best(kRows)
        highlight = highlightRank
        view:reloadData()
        -- Bring the new score into sight, gliding down the list to it.
        if highlight and highlight <= #best then
            local rowsShown = math.floor(height / kRowHeight)
            local first = math.max(0, math.min(#best - rowsShown, highlight - math.ceil(rowsShown / 2)))
            local top = view:minContainerOffset().y
            view:setContentOffsetInDuration(ccp(0, top + first * kRowHeight), 0.6)
        end
    end

    view:reloadData()
    util.log(string.format("high score list: %d rows", #best))
    return view
end

return scoretable
