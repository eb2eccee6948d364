-- The demo game: a dark blue stage with an amber block (and a pale block riding
-- on it) that sweeps left and right and bobs up and down, and a hero walking in
-- place (a packed sprite played by its animation); the server's greeting shows
-- as a badge. The game ends itself after a few seconds.
local RUN_SECONDS = 3
local STAGE, AMBER, PALE = { 20, 30, 80 }, { 240, 170, 40 }, { 250, 240, 200 }
local demo = {}
local net = require("net")
-- Places in design points from the bottom-left of the 960 x 640 design.
local HERO_AT, BADGE_AT = { 480, 280 }, { 816, 512 }

function Start()
    local width, height = systool.winSize()
    demo.width, demo.height = width, height
    demo.startedAt = Status.NowTime

    local scene = Scene.create()
    scene:addChild(ColorLayer.create(STAGE[1], STAGE[2], STAGE[3], 255), 0)

    local bw, bh = width / 4, height / 4
    local rider = systool.colorRect(PALE, bw / 3, bh / 3, AMBER)
    demo.mover = systool.colorRect(AMBER, bw, bh, STAGE, { { rider, bw / 2, bh / 2 } })
    scene:addChild(demo.mover, 1, 7)

    -- The hero walks in place: its animation loops over four frames.
    demo.hero = CCSpriteUI:create()
    demo.hero:setPosition(HERO_AT[1], HERO_AT[2])
    scene:addChild(demo.hero, 3)
    demo.hero:runAction(CCResSpriteAnimate:create("/res/sprites/hero.csprite", "walk"))

    FrameDriver.shared():replaceScene(scene)
    loginfo("demo: started", width, height)

    -- The server's greeting shows as a badge on the stage's corner.
    net.start("demo", function(greeting)
        local badge = CCSpriteUI:createWithResCSpriteLoader("/res/sprites/badge.csprite", "badge")
        badge:setPosition(BADGE_AT[1], BADGE_AT[2])
        scene:addChild(badge, 2)
        demo.greeting = greeting
    end)
end

function Update(now, elapse)
    net.update()
    local t = now - demo.startedAt
    local x = systool.lerp(demo.width * 0.05, demo.width * 0.7, (math.sin(t * 2) + 1) / 2)
    local y = demo.height * 0.4 + math.cos(t * 3) * demo.height * 0.2
    demo.mover:setPosition(x, y)
    -- Where the hero is drawn, in frame pixels from the top-left (the frame is the design size).
    local hx, hy = demo.hero:getPosition()
    local hw, hh = demo.hero:getContentSize()
    loginfo(string.format("demo: hero box %d %d %d %d %d", FrameDriver.shared():getTotalFrames(),
        hx - hw / 2, demo.height - (hy + hh / 2), hx + hw / 2, demo.height - (hy - hh / 2)))
    if t >= RUN_SECONDS and not demo.exiting then
        demo.exiting = true
        loginfo("demo: " .. (LanguageTable and LanguageTable.GOODBYE or "bye"))
        ExitGame()
    end
end

function Stop()
    net.stop()
    loginfo("demo: stopped")
end

function Deactive()
    loginfo("demo: paused")
end

function BeforeActive()
    loginfo("demo: resumed")
end
