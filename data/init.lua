-- init.lua: run once when the engine's Lua state is created, from the game folder.
--
-- Defines the script-side vector type that the engine hands out and reads back (camera and
-- player positions, velocities, character constants). A vector is a plain table with the
-- fields x, y, z (components), unitsize (the coordinate scale the components are expressed
-- in: a component times unitsize is the value in the engine's reference units) and
-- dimensions (1, 2 or 3). The engine makes vectors through Vector:vec1, Vector:vec2 and
-- Vector:new and reads every one of those five fields back, so they stay plain fields.

Vector = {}
Vector.__index = Vector

-- A vector of dimensions 3 (x, y, z); unitsize defaults to 1.
function Vector:new(x, y, z, unitsize)
  local v = { x = x or 0, y = y or 0, z = z or 0, unitsize = unitsize or 1, dimensions = 3 }
  return setmetatable(v, Vector)
end

-- A vector of dimensions 1 (x only).
function Vector:vec1(x, unitsize)
  local v = Vector:new(x, 0, 0, unitsize)
  v.dimensions = 1
  return v
end

-- A vector of dimensions 2 (x, y).
function Vector:vec2(x, y, unitsize)
  local v = Vector:new(x, y, 0, unitsize)
  v.dimensions = 2
  return v
end

-- The same vector expressed in another unit size (components times old / new).
function Vector:rescale(unitsize)
  local f = self.unitsize / unitsize
  local v = Vector:new(self.x * f, self.y * f, self.z * f, unitsize)
  v.dimensions = self.dimensions
  return v
end

-- Sum and difference: the right vector is first expressed in the left one's unit size.
function Vector.__add(a, b)
  local c = b:rescale(a.unitsize)
  local v = Vector:new(a.x + c.x, a.y + c.y, a.z + c.z, a.unitsize)
  v.dimensions = math.max(a.dimensions, b.dimensions)
  return v
end

function Vector.__sub(a, b)
  return a + Vector.__mul(b, -1)
end

-- Scaling by a number, on either side.
function Vector.__mul(a, b)
  if type(a) == "number" then a, b = b, a end
  local v = Vector:new(a.x * b, a.y * b, a.z * b, a.unitsize)
  v.dimensions = a.dimensions
  return v
end

function Vector.__tostring(v)
  if v.dimensions == 1 then
    return string.format("(%g) @%g", v.x, v.unitsize)
  elseif v.dimensions == 2 then
    return string.format("(%g, %g) @%g", v.x, v.y, v.unitsize)
  end
  return string.format("(%g, %g, %g) @%g", v.x, v.y, v.z, v.unitsize)
end
