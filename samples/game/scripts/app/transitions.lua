-- Every kind of scene hand-over the engine has, by name, for the options panel to try. Each entry
-- makes its transition with `make(seconds, scene)`.
local transitions = {}

local function simple(class)
    return function(seconds, scene) return class:create(seconds, scene) end
end

local function oriented(class, orientation)
    return function(seconds, scene) return class:create(seconds, scene, orientation) end
end

local kinds = {
    { "Fade", simple(CCTransitionFade) },
    { "Fade through white", function(seconds, scene) return CCTransitionFade:create(seconds, scene, ccc3(255, 255, 255)) end },
    { "Cross-fade", simple(CCTransitionCrossFade) },
    { "Roto-zoom", simple(CCTransitionRotoZoom) },
    { "Jump zoom", simple(CCTransitionJumpZoom) },
    { "Move in from the left", simple(CCTransitionMoveInL) },
    { "Move in from the right", simple(CCTransitionMoveInR) },
    { "Move in from the top", simple(CCTransitionMoveInT) },
    { "Move in from the bottom", simple(CCTransitionMoveInB) },
    { "Slide in from the left", simple(CCTransitionSlideInL) },
    { "Slide in from the right", simple(CCTransitionSlideInR) },
    { "Slide in from the top", simple(CCTransitionSlideInT) },
    { "Slide in from the bottom", simple(CCTransitionSlideInB) },
    { "Shrink and grow", simple(CCTransitionShrinkGrow) },
    { "Flip about x", oriented(CCTransitionFlipX, kCCTransitionOrientationRightOver) },
    { "Flip about y", oriented(CCTransitionFlipY, kCCTransitionOrientationUpOver) },
    { "Flip at an angle", oriented(CCTransitionFlipAngular, kCCTransitionOrientationLeftOver) },
    { "Zoom and flip about x", oriented(CCTransitionZoomFlipX, kCCTransitionOrientationLeftOver) },
    { "Zoom and flip about y", oriented(CCTransitionZoomFlipY, kCCTransitionOrientationDownOver) },
    { "Zoom and flip at an angle", oriented(CCTransitionZoomFlipAngular, kCCTransitionOrientationRightOver) },
    { "Turn off tiles", simple(CCTransitionTurnOffTiles) },
    { "Split columns", simple(CCTransitionSplitCols) },
    { "Split rows", simple(CCTransitionSplitRows) },
    { "Fade tiles to the top right", simple(CCTransitionFadeTR) },
    { "Fade tiles to the bottom left", simple(CCTransitionFadeBL) },
    { "Fade rows upwards", simple(CCTransitionFadeUp) },
    { "Fade rows downwards", simple(CCTransitionFadeDown) },
    { "Page turn", function(seconds, scene) return CCTransitionPageTurn:create(seconds, scene, false) end },
    { "Page turn backwards", function(seconds, scene) return CCTransitionPageTurn:create(seconds, scene, true) end },
    { "Radial wipe, anticlockwise", simple(CCTransitionProgressRadialCCW) },
    { "Radial wipe, clockwise", simple(CCTransitionProgressRadialCW) },
    { "Horizontal wipe", simple(CCTransitionProgressHorizontal) },
    { "Vertical wipe", simple(CCTransitionProgressVertical) },
    { "Wipe from the middle out", simple(CCTransitionProgressInOut) },
    { "Wipe from the edges in", simple(CCTransitionProgressOutIn) },
}

function transitions.count()
    return #kinds
end

-- The name of kind `index` (from 1).
function transitions.name(index)
    return kinds[index][1]
end

-- `scene` wrapped in kind `index`, lasting `seconds`.
function transitions.make(index, seconds, scene)
    return kinds[index][2](seconds, scene)
end

return transitions
