-- The demo game: a game scene over a small map (grass, sand, a stone slab and
-- a pond) with a hero (a packed sprite played by its walk animation) walking to and fro along the map's way with an outline and a
-- trail behind it, damage numbers rising from its head, the camera following
-- it; the outlined title and the subtitle come from the language file, and the
-- server's greeting shows as a badge, both fixed on screen. The game ends
-- itself after a few seconds.
local RUN_SECONDS = 3
local demo = {}
local net = require("net")
local field = require("field")
-- Places in design points from the bottom-left of the 960 x 640 design.
local HERO_AT, BADGE_AT = { 480, 280 }, { 816, 512 }
local TITLE, SUBTITLE = { 255, 220, 120 }, { 200, 210, 255 }
-- The hero's outline, in a colour nothing else on the stage has, and the title's.
local HERO_OUTLINE, TITLE_OUTLINE = { 0, 255, 255 }, { 90, 40, 0 }
-- The hero walks the map's way at this many points a second.
local WALK_SPEED = 240
local DIGITS = "/res/sprites/digits.csprite"

-- A damage number rises from the hero's head; the one before it goes.
local function showDamage(amount)
    if demo.lastHit then demo.lastHit:removeFromParent() end
    local hit = CCSpriteSpecialFont:create()
    hit:AddContent(tostring(amount), "D")
    hit:RegisterTo(demo.overlay, DIGITS, HERO_AT[1], HERO_AT[2] + 40, Actions.moveBy(0.8, 0, 40))
    demo.lastHit = hit
end

function Start()
    local width, height = systool.winSize()
    demo.width, demo.height = width, height
    demo.startedAt = Status.NowTime

    local scene = field.create(width, height)
    -- Above the hero: the damage numbers.
    demo.overlay = Node.create()
    field.addWorld(demo.overlay, 5)

    -- The title and subtitle come from the language file.
    local title = CCLabelFTC:create("", "wqy-microhei", 40)
    title:setFontFillColor(TITLE[1], TITLE[2], TITLE[3])
    title:setPosition(width * 0.35, height * 0.85)
    field.addFixed(title, 6)
    local subtitle = CCLabelFTC:create("", "DejaVuSans", 20)
    subtitle:setFontFillColor(SUBTITLE[1], SUBTITLE[2], SUBTITLE[3])
    subtitle:setPosition(width * 0.35, height * 0.85 - 34)
    field.addFixed(subtitle, 6)
    local lm = CCLanguageManager:sharedInstance()
    lm:loadLanguageFile("/res/lang/demo.xml", function(ok)
        loginfo("demo: language file", tostring(ok))
        title:setString(lm:getStringByKey("demo_title") or "")
        title:enableStroke(TITLE_OUTLINE[1], TITLE_OUTLINE[2], TITLE_OUTLINE[3], 2)
        subtitle:setString(lm:getStringByKey("demo_subtitle") or "")
    end)

    -- The hero's animation loops over four frames while Update walks it to and
    -- fro; it wears an outline and leaves fading copies behind.
    demo.hero = CCSpriteUI:create()
    demo.hero:setPosition(field.walk(0))
    field.addWorld(demo.hero, 3)
    demo.hero:runAction(CCResSpriteAnimate:create("/res/sprites/hero.csprite", "walk"))
    local outline = CCActionStroke:create(demo.hero)
    outline:setStrokeColor(HERO_OUTLINE[1], HERO_OUTLINE[2], HERO_OUTLINE[3], 255)
    outline:setStrokeWidth(2)
    demo.hero:runAction(outline)
    local trail = CCActionTrail:create(demo.hero)
    trail:SetTrailInterval(0.1)
    trail:SetTrailNumber(4)
    demo.hero:runAction(trail)

    FrameDriver.shared():replaceScene(scene)
    loginfo("demo: started", width, height)
    demo.hits = 0
    showDamage(17)

    -- The server's greeting shows as a badge on the stage's corner, once a
    -- one-shot burst of sparks has played there.
    net.start("demo", function(greeting)
        local badge = CCSpriteUI:createWithResCSpriteLoader("/res/sprites/badge.csprite", "badge")
        badge:setPosition(BADGE_AT[1], BADGE_AT[2])
        field.addFixed(badge, 2)
        demo.greeting = greeting
        demo.burst(badge, scene:getRenderGroup(100))
    end)
end

-- Hides the badge until a burst beside it, on its parent, has ended; without
-- the effect the badge shows at once.
function demo.burst(badge, parent)
    local burst = CCMyParticleSystem:ParticleWithFile("res/effect/script/demo_burst.xml", nil)
    if not burst then
        loginfo("demo: no burst effect")
        return
    end
    demo.bursting = true
    badge:setVisible(false)
    burst:setPosition(BADGE_AT[1], BADGE_AT[2])
    burst:AddToCustomCCNode(parent)
    burst:SetForceDrawFromPs(true)
    burst:SetCycle(false)
    burst:SetTimeOut(0.4)
    burst:SetPlayEndListener(function()
        badge:setVisible(true)
        demo.bursting = false
        loginfo("demo: burst ended")
        burst:removeFromParent()
    end)
end

function Update(now, elapse)
    net.update()
    local t = now - demo.startedAt
    -- To and fro along the way at a steady pace, from when the map has loaded;
    -- the damage numbers and the camera go with the hero.
    if field.way and not demo.walkingSince then demo.walkingSince = now end
    local hx, hy = field.walk(demo.walkingSince and (now - demo.walkingSince) * WALK_SPEED or 0)
    demo.hero:setPosition(hx, hy)
    demo.overlay:setPosition(hx - HERO_AT[1], hy - HERO_AT[2])
    field.follow(hx, hy)
    -- Once a second another damage number.
    if math.floor(t) > demo.hits then
        demo.hits = math.floor(t)
        showDamage(17 + demo.hits * 24)
    end
    -- Where the hero is drawn, in frame pixels from the top-left, and where the camera looks.
    local frame = FrameDriver.shared():getTotalFrames()
    local fx, fy = field.toFrame(hx, hy)
    local hw, hh = demo.hero:getContentSize()
    loginfo(string.format("demo: hero box %d %d %d %d %d", frame, fx - hw / 2, fy - hh / 2, fx + hw / 2, fy + hh / 2))
    loginfo(string.format("demo: camera %d %d %d", frame, field.cx, field.cy))
    if t >= RUN_SECONDS and not demo.bursting and not demo.exiting then
        demo.exiting = true
        loginfo("demo: " .. (LanguageTable and LanguageTable.GOODBYE or "bye"))
        ExitGame()
    end
end

function Stop()
    net.stop()
    field.release()
    loginfo("demo: stopped")
end

function Deactive()
    loginfo("demo: paused")
end

function BeforeActive()
    loginfo("demo: resumed")
end
