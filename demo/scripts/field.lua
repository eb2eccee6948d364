-- The demo's field: a game scene over /map/demo/field.map (grass, a sand patch,
-- a stone clearing and a pond), a hero walking to and fro along the map's
-- FindWay points, and a scene camera that follows it at half its pace, so the
-- hero still moves across the screen. Content fixed on screen goes into group
-- 100, whose camera looks at the design centre: there it keeps the positions it
-- had on a plain scene.
local field = {}

local MAP = "/map/demo/field.map"
local MAP_HEIGHT, LOGIC = 1536, 32
-- The walk: logic cells (counted from the top, as the map's walk grid is) of
-- one row, passing below the pond.
local WALK_FROM, WALK_TO = { 18, 33 }, { 29, 33 }
-- The camera is half-way between this point and the hero.
local ANCHOR = { 768, 544 }
local WORLD_GROUP, UI_GROUP = 50, 100

local function cellToWorld(cx, cy)
    return cx * LOGIC + LOGIC / 2, MAP_HEIGHT - (cy * LOGIC + LOGIC / 2)
end

-- The points of the way as world pixels, and the way's length.
local function wayOf(points)
    local way, length = {}, 0
    for i = 1, #points - 1, 2 do
        local x, y = cellToWorld(points[i], points[i + 1])
        local last = way[#way]
        if last then length = length + math.sqrt((x - last[1]) ^ 2 + (y - last[2]) ^ 2) end
        way[#way + 1] = { x, y, length }
    end
    return way, length
end

function field.create(width, height)
    field.width, field.height = width, height
    local scene = CCGameScene:create()
    field.scene = scene
    local E = FrameDriver.shared():getEyeDistance()
    local ui = scene:getRenderGroup(UI_GROUP):getCustomCamera()
    ui:setEye(width / 2, height / 2, E)
    ui:setCenter(width / 2, height / 2, 0)

    local water = CCWaterEffectManager:SharedWaterEffectMgr()
    water:InitWaterPath("/res/sprites", "/map/demo/water_mask.png", 512, 512)
    -- A package run without the published content has no map: the hero stands.
    if not ResService:sharedResService():IsFileExist(MAP) then
        loginfo("demo: no map", MAP)
        field.follow(cellToWorld(WALK_FROM[1], WALK_FROM[2]))
        return scene
    end
    field.map = CCMapInstance:create(scene, FrameDriver.shared():getScheduler())
    field.map:retain()
    field.map:AsyncLoadTerrianFile(MAP, function()
        local points = field.map:FindWay(WALK_FROM[1], WALK_FROM[2], WALK_TO[1], WALK_TO[2], 0)
        field.way, field.length = wayOf(points or {})
        loginfo("demo: map loaded", field.map:GetSceneWidth(), #field.way)
    end, nil, function(ok)
        loginfo("demo: map resources", tostring(ok))
    end, nil)
    field.follow(cellToWorld(WALK_FROM[1], WALK_FROM[2]))
    return scene
end

-- Adds a node fixed on screen, placed in design points from the bottom-left.
function field.addFixed(node, z, tag)
    field.scene:addToRenderGroup(node, UI_GROUP, z or 0, tag or 0)
end

-- Adds a node of the world, over the terrain.
function field.addWorld(node, z)
    field.scene:addToRenderGroup(node, WORLD_GROUP, z or 0, 0)
end

-- Where the hero stands after walking this far to and fro along the way.
function field.walk(walked)
    local way, length = field.way, field.length
    if not way or #way == 0 then return cellToWorld(WALK_FROM[1], WALK_FROM[2]) end
    if #way == 1 or length <= 0 then return way[1][1], way[1][2] end
    local d = walked % (2 * length)
    if d > length then d = 2 * length - d end
    for i = 2, #way do
        local a, b = way[i - 1], way[i]
        if d <= b[3] then
            local f = (d - a[3]) / (b[3] - a[3])
            return a[1] + (b[1] - a[1]) * f, a[2] + (b[2] - a[2]) * f
        end
    end
    return way[#way][1], way[#way][2]
end

-- The scene camera follows the world point (x, y) at half its distance from the anchor.
function field.follow(x, y)
    local cx, cy = (ANCHOR[1] + x) / 2, (ANCHOR[2] + y) / 2
    local E = FrameDriver.shared():getEyeDistance()
    local camera = field.scene:getCamera()
    camera:setEye(cx, cy, E)
    camera:setCenter(cx, cy, 0)
    field.cx, field.cy = cx, cy
end

-- A world point as a frame pixel from the top-left (the frame is the design size).
function field.toFrame(x, y)
    return x - field.cx + field.width / 2, field.height / 2 - (y - field.cy)
end

function field.release()
    if field.map then field.map:release() end
    field.map = nil
end

return field
