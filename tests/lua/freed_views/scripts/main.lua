-- A table view and a scroll view kept only in Lua variables: the autorelease pool frees them
-- at the end of the first frame. Later frames call three of their hand-written methods, each
-- call a script error that the player logs before the game goes on.
local tableView = CCTableView:create(CCSize(100, 100))
local scrollView = CCScrollView:create(CCSize(100, 100))

local calls = {
    [3] = function() tableView:setDataSource() end,
    [4] = function() tableView:registerScriptHandler(function() return 1 end, kNumberOfCellsInTableView) end,
    [5] = function() scrollView:registerScriptHandler(function() end, kScrollViewScroll) end,
}

local scene = CCScene:create()
local updates = 0
scene:scheduleUpdateWithPriorityLua(function()
    updates = updates + 1
    if updates == 3 then
        print("CHECK both views freed: " .. tostring(tolua.isnull(tableView) and tolua.isnull(scrollView)))
    end
    if calls[updates] then
        calls[updates]()
    end
    if updates == 8 then
        print("CHECK the game goes on after the calls")
    end
end, 0)
CCDirector:sharedDirector():runWithScene(scene)
