-- Project template: an empty stage, a plain sky over a plain floor, with the
-- groups the engine reads and nothing else to draw.

local definition = [[
; Made from the Empty stage template.
[Info]
name = "Empty"
displayname = "Empty"
versiondate = 01,01,2027
tarkoversion = 1.1
author = "You"

[Camera]
startx = 0
starty = 0
boundleft = -150
boundright = 150
boundhigh = -25
boundlow = 0
tension = 50
verticalfollow = 0.2
floortension = 0

[PlayerInfo]
p1startx = -70
p1starty = 0
p1facing = 1
p2startx = 70
p2starty = 0
p2facing = -1
leftbound = -1000
rightbound = 1000

[Bound]
screenleft = 15
screenright = 15

[StageInfo]
zoffset = 210
localcoord = 320,240
autoturn = 1
resetbg = 1

[Shadow]
intensity = 96
color = 0,0,0
yscale = 0.4

[Reflection]
intensity = 0

[Music]
bgmusic =
bgmvolume = 100

[BGdef]
spr = empty.sff
debugbg = 0

[BG Sky]
type = normal
spriteno = 0,0
layerno = 0
start = 0,0
delta = 0.5,0.5
mask = 0
tile = 1,0
]]

function template(project)
  project.type = Project.Stage
  project.definitions:insertText(definition)
  local sprites = project.sprites
  local sky = SpriteImage(64, 240, SpriteImage.Indexed)
  sky.palette = {0xFF000000, 0xFF5080C0, 0xFF6A9AD8, 0xFF507040}
  sky:fill(1)
  for y = 0, 239 do
    for x = 0, 63 do
      if y >= 210 then sky:setPixel(x, y, 3) elseif y >= 120 then sky:setPixel(x, y, 2) end
    end
  end
  local sprite = sprites:add()
  sprite.palette = sprites:addPalette(sky.palette, false, 1, 1)
  sprite:setImage(sky, Sprite.NoShare, false, Sprite.Ignore, 1, 1)
  sprite.offsetX = 32
  return true
end
