-- Project template: a basic character that the engine loads as it is, to be
-- saved and grown. It stands, crouches, walks, jumps, guards and throws one
-- punch; the common states of the game do the rest.

local name = "basic"

local definition = [[
; Made from the Basic character template.
[Info]
name = "Basic"
displayname = "Basic"
versiondate = 01,01,2027
tarkoversion = 1.1
author = "You"
localcoord = 320,240

[Files]
cmd = basic.cmd
cns = basic.cns
st = basic.cns
stcommon = common.cns
sprite = basic.sff
anim = basic.air

[Arcade]
]]

local constants = [[
; Constants and states of the character.
[Data]
life = 1000
power = 3000
attack = 100
defence = 100
fall.defence_up = 50
liedown.time = 60
airjuggle = 15
sparkno = 2
guard.sparkno = 40
KO.echo = 0
volumescale = 100
IntPersistIndex = 60
FloatPersistIndex = 40

[Size]
xscale = 1
yscale = 1
ground.back = 15
ground.front = 16
air.back = 12
air.front = 12
height = 60
attack.dist = 160
proj.attack.dist = 90
proj.doscale = 0
head.pos = -5, -90
mid.pos = -5, -60
shadowoffset = 0
draw.offset = 0,0

[Velocity]
walk.fwd = 2.4
walk.back = -2.2
run.fwd = 4.6, 0
run.back = -4.5, -3.8
jump.neu = 0, -8.4
jump.back = -2.55
jump.fwd = 2.5
runjump.back = -2.55
runjump.fwd = 4, -8.1
airjump.neu = 0, -8.1
airjump.back = -2.55
airjump.fwd = 2.5

[Movement]
airjump.num = 1
airjump.height = 35
yaccel = 0.44
stand.friction = 0.85
crouch.friction = 0.82
stand.friction.threshold = 2
crouch.friction.threshold = 0.05

; Punch
[Statedef 200]
type = S
movetype = A
physics = S
juggle = 1
ctrl = 0
anim = 200
poweradd = 20

[State 200, hit]
type = HitDef
trigger1 = Time = 0
attr = S, NA
damage = 30
animtype = Light
guardflag = MA
hitflag = MAF
pausetime = 8, 8
sparkxy = -10, -70
ground.type = High
ground.slidetime = 8
ground.hittime = 10
ground.velocity = -4
air.velocity = -2, -3

[State 200, end]
type = ChangeState
trigger1 = AnimTime = 0
value = 0
ctrl = 1
]]

local commands = [[
; Commands of the character.
[Command]
name = "recovery"
command = x+y
time = 1

[Command]
name = "x"
command = x
time = 1

[Command]
name = "y"
command = y
time = 1

[Command]
name = "holdfwd"
command = /$F
time = 1

[Command]
name = "holdback"
command = /$B
time = 1

[Command]
name = "holdup"
command = /$U
time = 1

[Command]
name = "holddown"
command = /$D
time = 1

[Statedef -1]

[State -1, punch]
type = ChangeState
value = 200
triggerall = command = "x"
trigger1 = statetype = S
trigger1 = ctrl
]]

-- The actions the engine enters by number: {action, body, frames}, each frame
-- {sprite group, sprite index, time}. The common states wait for the end of the
-- actions that take a while (turning, crouching down and up, the jump's start
-- and landing, guarding, the round's intro, falling down and getting up), so
-- those have times; a time of -1 holds the last frame until the state changes.
local actions = {
  {0, "stand", {{0, 0, -1}}}, {5, "stand", {{0, 0, 6}}}, {6, "crouch", {{10, 0, 6}}},
  {10, "crouch", {{10, 0, 4}}}, {11, "crouch", {{10, 0, -1}}}, {12, "crouch", {{10, 0, 4}}},
  {20, "stand", {{20, 0, -1}}}, {21, "stand", {{20, 0, -1}}},
  {40, "air", {{40, 0, 3}}}, {41, "air", {{40, 0, -1}}}, {42, "air", {{40, 0, -1}}},
  {43, "air", {{40, 0, -1}}}, {44, "air", {{40, 0, -1}}}, {45, "air", {{40, 0, -1}}},
  {47, "stand", {{0, 0, 4}}}, {100, "stand", {{20, 0, -1}}}, {105, "air", {{40, 0, -1}}},
  {120, "stand", {{120, 0, 3}}}, {121, "crouch", {{10, 0, 3}}}, {122, "air", {{40, 0, 3}}},
  {130, "stand", {{120, 0, -1}}}, {131, "crouch", {{10, 0, -1}}}, {132, "air", {{40, 0, -1}}},
  {140, "stand", {{120, 0, 3}}}, {141, "crouch", {{10, 0, 3}}}, {142, "air", {{40, 0, 3}}},
  {150, "stand", {{120, 0, -1}}}, {151, "crouch", {{10, 0, -1}}}, {152, "air", {{40, 0, -1}}},
  -- lose, draw, win (it plays over and over until the round ends) and the intro
  {170, "stand", {{0, 0, -1}}}, {175, "stand", {{0, 0, -1}}}, {180, "stand", {{0, 0, 30}}},
  {190, "stand", {{0, 0, 30}}},
  -- getting hit standing (high, low) and crouching, light, medium and hard, and the
  -- recovery from each
  {5000, "stand", {{5000, 0, 3}, {5000, 10, -1}}}, {5001, "stand", {{5001, 0, 3}, {5001, 10, -1}}},
  {5002, "stand", {{5002, 0, 3}, {5002, 10, -1}}},
  {5005, "stand", {{5000, 10, 4}, {5000, 20, 6}, {0, 0, -1}}},
  {5006, "stand", {{5001, 10, 4}, {5001, 20, 6}, {0, 0, -1}}},
  {5007, "stand", {{5002, 10, 4}, {5002, 20, 6}, {0, 0, -1}}},
  {5010, "stand", {{5010, 0, 3}, {5010, 10, -1}}}, {5011, "stand", {{5011, 0, 3}, {5011, 10, -1}}},
  {5012, "stand", {{5012, 0, 3}, {5012, 10, -1}}},
  {5015, "stand", {{5010, 10, 4}, {5010, 20, 6}, {0, 0, -1}}},
  {5016, "stand", {{5011, 10, 4}, {5011, 20, 6}, {0, 0, -1}}},
  {5017, "stand", {{5012, 10, 4}, {5012, 20, 6}, {0, 0, -1}}},
  {5020, "crouch", {{5020, 0, 3}, {5020, 10, -1}}}, {5021, "crouch", {{5020, 0, 3}, {5020, 10, -1}}},
  {5022, "crouch", {{5020, 0, 3}, {5020, 10, -1}}},
  {5025, "crouch", {{5020, 10, 4}, {5020, 20, 6}, {10, 0, -1}}},
  {5026, "crouch", {{5020, 10, 4}, {5020, 20, 6}, {10, 0, -1}}},
  {5027, "crouch", {{5020, 10, 4}, {5020, 20, 6}, {10, 0, -1}}},
  -- in the air, falling, tripped; down, bouncing, lying and getting up
  {5030, "air", {{5030, 0, 4}, {5030, 10, 4}, {5030, 20, -1}}}, {5035, "air", {{5030, 30, 4}, {5030, 40, -1}}},
  {5040, "air", {{5040, 0, -1}}}, {5050, "air", {{5030, 50, 4}, {5040, 0, 4}, {5040, 10, -1}}},
  {5060, "air", {{5040, 20, -1}}}, {5070, "air", {{5070, 0, 4}, {5070, 10, 4}, {5070, 20, -1}}},
  {5080, "lying", {{5060, 0, -1}}}, {5090, "lying", {{5060, 10, -1}}},
  {5100, "lying", {{5060, 0, 3}, {5060, 10, 3}}}, {5110, "lying", {{5060, 10, -1}}},
  {5120, "crouch", {{5071, 0, 6}, {5071, 10, 6}, {5071, 20, 6}, {5072, 20, 4}}},
  {5160, "lying", {{5061, 0, 3}, {5061, 10, -1}}}, {5170, "lying", {{5062, 0, -1}}},
  -- recovering in the air, and dizzy
  {5200, "air", {{40, 0, -1}}}, {5210, "air", {{40, 0, -1}}}, {5300, "stand", {{5000, 0, -1}}},
}
-- The get-hit pictures by group and index: {groups, indexes}.
local gethit = {
  {{5000, 5001, 5002, 5010, 5011, 5012, 5020}, {0, 10, 20}},
  {{5030, 5031, 5032}, {0, 10, 20, 30, 40, 50}},
  {{5040, 5041, 5042}, {0, 10, 20}},
  {{5060, 5061, 5062}, {0, 10}},
  {{5070, 5071, 5072}, {0, 10, 20}},
}
local bodies = {
  stand = Rect(-15, -80, 31, 81), crouch = Rect(-15, -50, 31, 51), air = Rect(-15, -70, 31, 61),
  lying = Rect(-40, -20, 71, 21),
}

-- The character's palette: colour 0, black, is the one the game leaves
-- transparent; 1 to 3 colour the template's figure. The rest give a picture
-- drawn elsewhere and adapted to the palette a colour near each of its own:
-- every mix of six steps of red, green and blue, then a ramp of greys.
local function characterColors()
  local colors = {0xFF000000, 0xFF3060C0, 0xFFE0B090, 0xFFE0E0E0}
  for r = 0, 5 do
    for g = 0, 5 do
      for b = 0, 5 do colors[#colors + 1] = 0xFF000000 + r * 51 * 65536 + g * 51 * 256 + b * 51 end
    end
  end
  for i = 1, 256 - #colors do
    local v = math.floor(i * 255 / 37)
    colors[#colors + 1] = 0xFF000000 + v * 65536 + v * 256 + v
  end
  return colors
end

-- One picture: a figure of `height` pixels on a canvas of 40 x 90, feet on the bottom line.
local function figure(height, reach, colors)
  local image = SpriteImage(40 + reach, 90, SpriteImage.Indexed)
  image.palette = colors
  image:fill(0)
  local top = 90 - height
  for y = top, 89 do
    for x = 12, 27 do image:setPixel(x, y, y < top + 14 and 2 or 1) end
  end
  for y = top + 20, top + 26 do
    for x = 28, 27 + reach do image:setPixel(x, y, 3) end
  end
  return image
end

function template(project)
  project.type = Project.Character
  project.definitions:insertText(definition)
  project.commands:insertText(commands)
  project:addState(name .. ".cns"):insertText(constants)

  local sprites = project.sprites
  local colors = characterColors()
  local pal = sprites:addPalette(colors, false, 1, 1)
  local pictures = {
    {0, figure(80, 0, colors)}, {10, figure(50, 0, colors)}, {20, figure(80, 0, colors)}, {40, figure(70, 0, colors)},
    {120, figure(78, 0, colors)}, {200, figure(80, 14, colors)}, {5000, figure(76, 0, colors)},
  }
  local function addSprite(group, index, image, share)
    local sprite = sprites:add()
    sprite.itemGroup = group
    sprite.itemIndex = index
    sprite.palette = pal
    sprite:setImage(image, share, false, Sprite.Ignore, 1, 1)
    sprite.offsetX = 20
    sprite.offsetY = 90
  end
  for _, picture in ipairs(pictures) do
    addSprite(picture[1], 0, picture[2], Sprite.NoShare)
  end
  -- The rest of the get-hit pictures a character is expected to have, all one
  -- picture shared with 5000,0 until they are drawn.
  local hit = figure(76, 0, colors)
  for _, set in ipairs(gethit) do
    for _, group in ipairs(set[1]) do
      for _, index in ipairs(set[2]) do
        if group ~= 5000 or index ~= 0 then addSprite(group, index, hit, Sprite.Share) end
      end
    end
  end

  local animations = project.animations
  for _, a in ipairs(actions) do
    local action = animations:add(a[1])
    for i, f in ipairs(a[3]) do
      local frame = action:frameAdd()
      frame.spriteGroup = f[1]
      frame.spriteIndex = f[2]
      frame.time = f[3]
      if i == 1 then frame:insertBox(HitBoxes.CollisionDefault, bodies[a[2]]) end
    end
  end
  local punch = animations:add(200)
  for i, time in ipairs({3, 4, 5}) do
    local frame = punch:frameAdd()
    frame.spriteGroup = i == 2 and 200 or 0
    frame.spriteIndex = 0
    frame.time = time
    frame:insertBox(HitBoxes.Collision, bodies.stand)
    if i == 2 then frame:insertBox(HitBoxes.Attack, Rect(12, -70, 22, 10)) end
  end
  return true
end
