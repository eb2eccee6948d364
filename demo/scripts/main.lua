-- The demo game: a dark blue stage with an amber block that sweeps left and
-- right and bobs up and down, then the game ends itself after a few seconds.
local RUN_SECONDS = 3
local demo = {}

function Start()
    local width, height = systool.winSize()
    demo.width, demo.height = width, height
    demo.startedAt = Status.NowTime

    local scene = Scene.create()
    scene:addChild(ColorLayer.create(20, 30, 80, 255), 0)

    demo.mover = Node.create()
    demo.mover:addChild(systool.colorBlock(240, 170, 40, 255, width / 4, height / 4), 0)
    -- A second, brighter block rides on the first one's corner.
    local rider = Node.create()
    rider:addChild(systool.colorBlock(250, 240, 200, 255, width / 12, height / 12), 0)
    rider:setPosition(width / 8, height / 8)
    demo.mover:addChild(rider, 1)
    scene:addChild(demo.mover, 1, 7)

    FrameDriver.shared():replaceScene(scene)
    loginfo("demo: started", width, height)
end

function Update(now, elapse)
    local t = now - demo.startedAt
    local x = systool.lerp(demo.width * 0.1, demo.width * 0.6, (math.sin(t * 2) + 1) / 2)
    local y = demo.height * 0.4 + math.cos(t * 3) * demo.height * 0.15
    demo.mover:setPosition(x, y)
    if t >= RUN_SECONDS and not demo.exiting then
        demo.exiting = true
        loginfo("demo: " .. (LanguageTable and LanguageTable.GOODBYE or "bye"))
        ExitGame()
    end
end

function Stop()
    loginfo("demo: stopped")
end

function Deactive()
    loginfo("demo: paused")
end

function BeforeActive()
    loginfo("demo: resumed")
end
