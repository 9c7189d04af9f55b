-- The throw creator's script: makeThrow turns what the throw creator's dialog
-- holds into the states of a throw, as text for the state file.
--
-- params: StateDef, P1AnimStart, P1Anim, P2Anim, XVelocity, YVelocity, BindCount
-- binds:  BindCount entries of X, Y (the victim's axis from the attacker's, in
--         local units) and SprPriority, one per frame of the thrown animation
--
-- Three states come out: StateDef, the grab (start animation, a throw HitDef);
-- StateDef + 1, the attacker throwing (binds the victim frame by frame);
-- StateDef + 2, the victim's thrown state, run with the attacker's states
-- (thrown animation, sprite priority per frame, released with the velocity).

-- A number as short as it can be written: 75, 12.5, -3.125.
local function num(value)
  local text = string.format("%.3f", value)
  text = text:gsub("0+$", ""):gsub("%.$", "")
  if text == "-0" then text = "0" end
  return text
end

local function section(lines, title, entries)
  lines[#lines + 1] = "[" .. title .. "]"
  for _, entry in ipairs(entries) do
    lines[#lines + 1] = entry
  end
  lines[#lines + 1] = ""
end

function makeThrow(params, binds)
  local grab = params.StateDef
  local throwing = grab + 1
  local thrown = grab + 2
  local lines = {}
  local n = params.BindCount

  lines[#lines + 1] = "; Throw: grab " .. grab .. ", throwing " .. throwing .. ", thrown " .. thrown
  lines[#lines + 1] = ""

  section(lines, "Statedef " .. grab, {
    "type = S", "movetype = A", "physics = S", "juggle = 0", "velset = 0, 0", "ctrl = 0",
    "anim = " .. params.P1AnimStart, "sprpriority = 2" })
  section(lines, "State " .. grab .. ", Grab", {
    "type = HitDef", "trigger1 = AnimElem = 1", "attr = S, NT", "hitflag = M-",
    "priority = 1, Miss", "sparkno = -1", "guard.dist = 0", "p1facing = 1", "p2facing = 1",
    "p1sprpriority = 1", "p2sprpriority = 0",
    "p1stateno = " .. throwing, "p2stateno = " .. thrown })
  section(lines, "State " .. grab .. ", Missed", {
    "type = ChangeState", "trigger1 = AnimTime = 0", "value = 0", "ctrl = 1" })

  section(lines, "Statedef " .. throwing, {
    "type = S", "movetype = A", "physics = N", "velset = 0, 0", "ctrl = 0",
    "anim = " .. params.P1Anim })
  for i = 1, n do
    local bind = binds[i]
    section(lines, "State " .. throwing .. ", Bind " .. i, {
      "type = TargetBind", "trigger1 = NumTarget",
      "trigger1 = Target, AnimElemNo(0) = " .. i,
      "pos = " .. num(bind.X) .. ", " .. num(bind.Y) })
  end
  section(lines, "State " .. throwing .. ", Release", {
    "type = TargetState", "trigger1 = NumTarget", "trigger1 = Target, AnimTime = 0",
    "value = " .. thrown })
  section(lines, "State " .. throwing .. ", End", {
    "type = ChangeState", "trigger1 = AnimTime = 0", "value = 0", "ctrl = 1" })

  section(lines, "Statedef " .. thrown, {
    "type = A", "movetype = H", "physics = N", "velset = 0, 0" })
  section(lines, "State " .. thrown .. ", Animation", {
    "type = ChangeAnim2", "trigger1 = Time = 0", "value = " .. params.P2Anim })
  for i = 1, n do
    section(lines, "State " .. thrown .. ", Priority " .. i, {
      "type = SprPriority", "trigger1 = AnimElemNo(0) = " .. i,
      "value = " .. binds[i].SprPriority })
  end
  -- Facing the attacker, the victim flies backwards and up.
  section(lines, "State " .. thrown .. ", Thrown", {
    "type = VelSet", "trigger1 = AnimTime = 0",
    "x = " .. num(-params.XVelocity), "y = " .. num(-params.YVelocity) })
  section(lines, "State " .. thrown .. ", Fall", {
    "type = SelfState", "trigger1 = AnimTime = 0", "value = 5050" })

  return table.concat(lines, "\n")
end
