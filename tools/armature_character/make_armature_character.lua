-- Writes the sample character "hero": its armature data in both formats (hero.xml, hero.ExportJson),
-- its sprite sheet (hero.plist, format 2) and the sheet image (hero.png, 64 x 64 RGBA), all from the
-- description below. Runs in plain LuaJIT and in the engine's Lua state.
--
-- Usage: luajit make_armature_character.lua OUTPUT_DIR
--
-- The description gives every key frame in its parent bone's space (y up, angles in degrees
-- counter-clockwise). The JSON file stores that as it is; the XML file stores what the exporter
-- writes: every frame in armature space, y down, skews in degrees, and pivots in pixels.

local bit = require("bit")

local outputDir = (arg and arg[1]) or "."
if outputDir:sub(-1) ~= "/" then
    outputDir = outputDir .. "/"
end

-- ------------------------------------------------------------------ description

local hero = {
    name = "hero",
    image = "hero.png",
    imageSize = { 64, 64 },
    -- Sub-textures: name, rectangle in the image (x, y from the top left, w, h), pivot as fractions
    -- from the bottom left, colour.
    textures = {
        { name = "hero/body", x = 0, y = 0, w = 24, h = 32, px = 0.5, py = 0.25, colour = { 60, 110, 200, 255 } },
        { name = "hero/head", x = 24, y = 0, w = 24, h = 24, px = 0.5, py = 0.125, colour = { 240, 200, 160, 255 } },
        { name = "hero/arm", x = 48, y = 0, w = 8, h = 24, px = 0.5, py = 0.875, colour = { 220, 80, 60, 255 } },
        { name = "hero/leg", x = 56, y = 0, w = 8, h = 32, px = 0.5, py = 0.875, colour = { 40, 40, 60, 255 } },
    },
    -- Bones in parent-before-child order: name, parent, display, z order.
    bones = {
        { name = "body", display = "hero/body.png", z = 3 },
        { name = "legL", parent = "body", display = "hero/leg.png", z = 1 },
        { name = "legR", parent = "body", display = "hero/leg.png", z = 2 },
        { name = "armL", parent = "body", display = "hero/arm.png", z = 0 },
        { name = "head", parent = "body", display = "hero/head.png", z = 4 },
        { name = "armR", parent = "body", display = "hero/arm.png", z = 5 },
    },
    -- Rest pose of each bone in its parent's space.
    rest = {
        body = { 0, 36, 0 },
        legL = { -5, -2, 0 },
        legR = { 5, -2, 0 },
        armL = { -10, 22, 0 },
        head = { 0, 28, 0 },
        armR = { 10, 22, 0 },
    },
    -- Movements: every track shares the movement's frame durations; `pose` gives, per key frame, the
    -- change from the rest pose (dx, dy, degrees) of the bones that move. `event` names a frame event.
    movements = {
        {
            name = "stand", loop = true, to = 6, durations = { 20, 20 },
            pose = { { body = { 0, 0, 0 } }, { body = { 0, 1, 0 }, head = { 0, 0, 4 } } },
        },
        {
            name = "walk", loop = true, to = 4, durations = { 6, 6, 6, 6 },
            pose = {
                { legL = { 0, 0, 25 }, legR = { 0, 0, -25 }, armL = { 0, 0, -20 }, armR = { 0, 0, 20 } },
                { body = { 0, 2, 0 } },
                { legL = { 0, 0, -25 }, legR = { 0, 0, 25 }, armL = { 0, 0, 20 }, armR = { 0, 0, -20 } },
                { body = { 0, 2, 0 } },
            },
        },
        {
            name = "jump", loop = false, to = 2, durations = { 6, 14 }, event = { [2] = "takeoff" },
            pose = {
                { body = { 0, -6, 0 }, legL = { 0, 3, 30 }, legR = { 0, 3, -30 } },
                { body = { 0, 10, 0 }, armL = { 0, 0, -150 }, armR = { 0, 0, 150 } },
            },
        },
        {
            name = "land", loop = false, to = 2, durations = { 4, 8 }, event = { [1] = "landed" },
            pose = { { body = { 0, -8, 0 }, head = { 0, -2, 0 } }, { body = { 0, 0, 0 } } },
        },
    },
}

-- ------------------------------------------------------------------ poses

local function bonePose(movement, frameIndex, boneName)
    local rest = hero.rest[boneName]
    local change = movement.pose[frameIndex][boneName] or { 0, 0, 0 }
    return { x = rest[1] + change[1], y = rest[2] + change[2], angle = rest[3] + change[3] }
end

local function boneNamed(name)
    for _, bone in ipairs(hero.bones) do
        if bone.name == name then
            return bone
        end
    end
end

-- The pose in armature space: the parent's rotation turns the child's position.
local function armaturePose(movement, frameIndex, boneName)
    local pose = bonePose(movement, frameIndex, boneName)
    local parent = boneNamed(boneName).parent
    if not parent then
        return pose
    end
    local p = armaturePose(movement, frameIndex, parent)
    local radians = math.rad(p.angle)
    local c, s = math.cos(radians), math.sin(radians)
    return {
        x = p.x + c * pose.x - s * pose.y,
        y = p.y + s * pose.x + c * pose.y,
        angle = p.angle + pose.angle,
    }
end

local function number(value)
    local text = string.format("%.6f", value)
    text = text:gsub("0+$", ""):gsub("%.$", "")
    if text == "-0" then
        text = "0"
    end
    return text
end

local function totalDuration(movement)
    local total = 0
    for _, d in ipairs(movement.durations) do
        total = total + d
    end
    return total
end

-- ------------------------------------------------------------------ XML

local function xmlDocument()
    local out = {}
    local function add(line)
        out[#out + 1] = line
    end
    add('<?xml version="1.0" encoding="UTF-8"?>')
    add('<skeleton name="' .. hero.name .. '" version="2.0">')
    add('  <armatures>')
    add('    <armature name="' .. hero.name .. '">')
    for _, bone in ipairs(hero.bones) do
        local parent = bone.parent and (' parent="' .. bone.parent .. '"') or ""
        add('      <b name="' .. bone.name .. '"' .. parent .. '>')
        add('        <d name="' .. bone.display .. '"/>')
        add('      </b>')
    end
    add('    </armature>')
    add('  </armatures>')
    add('  <animations>')
    add('    <animation name="' .. hero.name .. '">')
    for _, movement in ipairs(hero.movements) do
        local total = totalDuration(movement)
        add(string.format('      <mov name="%s" dr="%d" to="%d" drTW="%d" lp="%d">', movement.name, total,
            movement.to, total, movement.loop and 1 or 0))
        for _, bone in ipairs(hero.bones) do
            add('        <b name="' .. bone.name .. '" sc="1" dl="0">')
            for i, duration in ipairs(movement.durations) do
                local pose = armaturePose(movement, i, bone.name)
                -- Record skews are (-angle, angle); the file keeps kX = deg(skewX), kY = -deg(skewY).
                local event = (movement.event and movement.event[i] and bone.name == "body")
                    and (' evt="' .. movement.event[i] .. '"') or ""
                add(string.format('          <f fennec_x="%s" fennec_y="%s" kX="%s" kY="%s" cX="1" cY="1" z="%d" dI="0" dr="%d"%s/>',
                    number(pose.x), number(-pose.y), number(-pose.angle), number(-pose.angle), bone.z, duration, event))
            end
            add('        </b>')
        end
        add('      </mov>')
    end
    add('    </animation>')
    add('  </animations>')
    add('  <TextureAtlas name="' .. hero.name .. '" width="' .. hero.imageSize[1] .. '" height="' .. hero.imageSize[2] .. '">')
    for _, t in ipairs(hero.textures) do
        add(string.format('    <SubTexture name="%s" x="%d" y="%d" width="%d" height="%d" fennec_pX="%s" fennec_pY="%s"/>',
            t.name, t.x, t.y, t.w, t.h, number(t.px * t.w), number((1 - t.py) * t.h)))
    end
    add('  </TextureAtlas>')
    add('</skeleton>')
    return table.concat(out, "\n") .. "\n"
end

-- ------------------------------------------------------------------ JSON

local function jsonDocument()
    local armature = {}
    for _, bone in ipairs(hero.bones) do
        -- The frames carry the whole pose. A bone's own transform is where its skin sits on
        -- it, which the XML form has no place for: zero here, so both files draw alike.
        armature[#armature + 1] = string.format(
            '{"name": "%s", "parent": "%s", "x": 0, "y": 0, "z": %d, "kX": 0, "kY": 0, "cX": 1, "cY": 1, '
                .. '"display_data": [{"displayType": 0, "name": "%s"}]}',
            bone.name, bone.parent or "", bone.z, bone.display)
    end

    local movements = {}
    for _, movement in ipairs(hero.movements) do
        local tracks = {}
        for _, bone in ipairs(hero.bones) do
            local frames = {}
            for i, duration in ipairs(movement.durations) do
                local pose = bonePose(movement, i, bone.name)
                local radians = math.rad(pose.angle)
                local event = (movement.event and movement.event[i] and bone.name == "body")
                    and (', "evt": "' .. movement.event[i] .. '"') or ""
                frames[#frames + 1] = string.format(
                    '{"x": %s, "y": %s, "kX": %s, "kY": %s, "cX": 1, "cY": 1, "z": %d, "dI": 0, "dr": %d%s}',
                    number(pose.x), number(pose.y), number(-radians), number(radians), bone.z, duration, event)
            end
            tracks[#tracks + 1] = string.format('{"name": "%s", "dl": 0, "sc": 1, "frame_data": [\n        %s]}',
                bone.name, table.concat(frames, ",\n        "))
        end
        local total = totalDuration(movement)
        movements[#movements + 1] = string.format(
            '{"name": "%s", "dr": %d, "to": %d, "drTW": %d, "lp": %s, "twE": 0, "mov_bone_data": [\n      %s]}',
            movement.name, total, movement.to, total, tostring(movement.loop), table.concat(tracks, ",\n      "))
    end

    local textures = {}
    for _, t in ipairs(hero.textures) do
        textures[#textures + 1] = string.format('{"name": "%s", "width": %d, "height": %d, "pX": %s, "pY": %s}',
            t.name, t.w, t.h, number(t.px), number(t.py))
    end

    return "{\n"
        .. '  "armature_data": [{"name": "' .. hero.name .. '", "bone_data": [\n    '
        .. table.concat(armature, ",\n    ") .. "]}],\n"
        .. '  "animation_data": [{"name": "' .. hero.name .. '", "mov_data": [\n    '
        .. table.concat(movements, ",\n    ") .. "]}],\n"
        .. '  "texture_data": [\n    ' .. table.concat(textures, ",\n    ") .. "]\n"
        .. "}\n"
end

-- ------------------------------------------------------------------ sprite sheet

local function plistDocument()
    local frames = {}
    for _, t in ipairs(hero.textures) do
        frames[#frames + 1] = string.format(
            "      <key>%s.png</key>\n      <dict>\n"
                .. "        <key>frame</key><string>{{%d,%d},{%d,%d}}</string>\n"
                .. "        <key>offset</key><string>{0,0}</string>\n"
                .. "        <key>rotated</key><false/>\n"
                .. "        <key>sourceSize</key><string>{%d,%d}</string>\n"
                .. "      </dict>",
            t.name, t.x, t.y, t.w, t.h, t.w, t.h)
    end
    return '<?xml version="1.0" encoding="UTF-8"?>\n'
        .. '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n'
        .. '<plist version="1.0">\n  <dict>\n    <key>frames</key>\n    <dict>\n'
        .. table.concat(frames, "\n") .. "\n    </dict>\n"
        .. "    <key>metadata</key>\n    <dict>\n"
        .. "      <key>format</key><integer>2</integer>\n"
        .. "      <key>textureFileName</key><string>" .. hero.image .. "</string>\n"
        .. string.format("      <key>size</key><string>{%d,%d}</string>\n", hero.imageSize[1], hero.imageSize[2])
        .. "    </dict>\n  </dict>\n</plist>\n"
end

-- A PNG with one stored (uncompressed) deflate stream: no compression library needed.
local crcTable = {}
for n = 0, 255 do
    local c = n
    for _ = 1, 8 do
        if bit.band(c, 1) ~= 0 then
            c = bit.bxor(0xEDB88320, bit.rshift(c, 1))
        else
            c = bit.rshift(c, 1)
        end
    end
    crcTable[n] = c
end

local function crc32(text)
    local c = 0xFFFFFFFF
    for i = 1, #text do
        c = bit.bxor(crcTable[bit.band(bit.bxor(c, text:byte(i)), 0xFF)], bit.rshift(c, 8))
    end
    return bit.bxor(c, 0xFFFFFFFF)
end

local function adler32(text)
    local a, b = 1, 0
    for i = 1, #text do
        a = (a + text:byte(i)) % 65521
        b = (b + a) % 65521
    end
    return b * 65536 + a
end

local function be32(value)
    value = value % 4294967296
    return string.char(math.floor(value / 16777216) % 256, math.floor(value / 65536) % 256,
        math.floor(value / 256) % 256, value % 256)
end

local function le16(value)
    return string.char(value % 256, math.floor(value / 256) % 256)
end

local function chunk(kind, data)
    return be32(#data) .. kind .. data .. be32(crc32(kind .. data))
end

local function pixelAt(x, y)
    for _, t in ipairs(hero.textures) do
        if x >= t.x and x < t.x + t.w and y >= t.y and y < t.y + t.h then
            local c = t.colour
            -- A darker one-pixel rim shows each part's outline.
            if x == t.x or x == t.x + t.w - 1 or y == t.y or y == t.y + t.h - 1 then
                return string.char(math.floor(c[1] / 2), math.floor(c[2] / 2), math.floor(c[3] / 2), c[4])
            end
            return string.char(c[1], c[2], c[3], c[4])
        end
    end
    return string.char(0, 0, 0, 0)
end

local function pngImage()
    local width, height = hero.imageSize[1], hero.imageSize[2]
    local rows = {}
    for y = 0, height - 1 do
        local row = { "\0" }
        for x = 0, width - 1 do
            row[#row + 1] = pixelAt(x, y)
        end
        rows[#rows + 1] = table.concat(row)
    end
    local raw = table.concat(rows)

    local blocks = {}
    local position = 1
    repeat
        local piece = raw:sub(position, position + 65534)
        position = position + #piece
        local final = position > #raw and 1 or 0
        blocks[#blocks + 1] = string.char(final) .. le16(#piece) .. le16(65535 - #piece) .. piece
    until position > #raw
    local zlib = "\120\1" .. table.concat(blocks) .. be32(adler32(raw))

    local header = be32(width) .. be32(height) .. string.char(8, 6, 0, 0, 0)
    return "\137PNG\r\n\26\n" .. chunk("IHDR", header) .. chunk("IDAT", zlib) .. chunk("IEND", "")
end

-- ------------------------------------------------------------------ output

local function write(name, content)
    local file = assert(io.open(outputDir .. name, "wb"))
    file:write(content)
    file:close()
end

os.execute('mkdir -p "' .. outputDir .. '"')
write("hero.xml", xmlDocument())
write("hero.ExportJson", jsonDocument())
write("hero.plist", plistDocument())
write("hero.png", pngImage())
