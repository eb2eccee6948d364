-- Small helpers every game script may use; required before main.
systool = {}

-- The design size as two numbers, whatever shape the binding answers in.
function systool.winSize()
    local a, b = FrameDriver.shared():winSize()
    if type(a) == "table" then
        return a.width or a.w or a[1] or 960, a.height or a.h or a[2] or 640
    end
    return a or 960, b or 640
end

function systool.lerp(from, to, t)
    return from + (to - from) * t
end

-- A colour layer of the given size where the binding can size one; otherwise a
-- full-size layer, which still shows as a block once its parent is moved.
function systool.colorBlock(r, g, b, a, width, height)
    local layer = ColorLayer.create(r, g, b, a)
    if layer.setContentSize then layer:setContentSize(width, height) end
    return layer
end
