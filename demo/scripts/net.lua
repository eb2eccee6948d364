-- The demo's conversation with its game server: when the launcher left a
-- "gameserver.port" file in the working directory (the resource root), log
-- in, keep the connection updated every frame and hand the greeting on.
local net = {}

local LOGIN, LOGIN_RESULT, TICK = 1, 2, 5

local function readPort()
    local file = io.open("gameserver.port", "r")
    if not file then return nil end
    local port = tonumber(file:read("*l") or "")
    file:close()
    return port
end

-- onGreeting(text) runs once the server has accepted the login.
function net.start(account, onGreeting)
    local port = readPort()
    if not port then
        loginfo("demo: no game server, playing offline")
        return
    end
    net.onGreeting = onGreeting
    net.manager = CCNetManager:sharedNetManager()
    net.manager:Start()
    net.conn = net.manager:Connect("127.0.0.1", port, 3000)
    if net.conn == 4294967295 then
        loginfo("demo: game server on port " .. port .. " refused the connection")
        net.conn = nil
        return
    end
    Protocal.WriteBegin(LOGIN)
    Protocal.WriteString(account, 32)
    Protocal.Send(net.conn)
    loginfo("demo: logging in as " .. account)
end

function net.update()
    if net.manager then net.manager:Update() end
end

function net.stop()
    if not net.manager then return end
    if net.conn then net.manager:Disconnect(net.conn) end
    net.manager:Stop()
    net.manager:DeleteMe()
    net.manager, net.conn = nil, nil
end

function OnNetRecv(kind, id)
    if kind == LOGIN_RESULT then
        local result = Protocal.ReadInt()
        local greeting = Protocal.ReadString(32)
        loginfo("demo: login result " .. result .. ", server says: " .. greeting)
        if result == 0 and net.onGreeting then net.onGreeting(greeting) end
    elseif kind == TICK then
        net.ticks = (net.ticks or 0) + 1
    end
end

function OnNetDisconnect(id)
    loginfo("demo: game server closed the connection")
    if id == net.conn then net.conn = nil end
end

return net
