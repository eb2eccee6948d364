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

-- A width x height rectangle of colour at the node's origin. Colour layers
-- always span the whole design area, so the rectangle is one such layer with
-- two more in the surrounding colour laid over its right and its top.
-- inner: optional list of { node, x, y } drawn inside, under those covers.
function systool.colorRect(colour, width, height, surround, inner)
    local rect = Node.create()
    rect:addChild(ColorLayer.create(colour[1], colour[2], colour[3], 255), 0)
    for _, child in ipairs(inner or {}) do
        child[1]:setPosition(child[2], child[3])
        rect:addChild(child[1], 1)
    end
    local right = ColorLayer.create(surround[1], surround[2], surround[3], 255)
    right:setPosition(width, 0)
    rect:addChild(right, 2)
    local top = ColorLayer.create(surround[1], surround[2], surround[3], 255)
    top:setPosition(0, height)
    rect:addChild(top, 2)
    return rect
end
