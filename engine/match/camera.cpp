// Camera and player references.
#include "engine/match/camera.h"

#include <cmath>

#include "engine/scene/satint.h"
#include "engine/match/stage.h"
#include "engine/characters/player.h"
#include "engine/characters/playerdraw.h"

namespace {

// A player's own factor: game width / its character's local width (320 when unknown).
double OwnFactor(double screenWidth, const PlayerRec *p) {
    // A character without a positive local width counts as 320 wide. On a 640 wide screen that
    // gives 2, while a character made for 1280 gets 0.5.
    double local = p->chr && p->chr->localcoordW > 0 ? p->chr->localcoordW : 320.0;
    return screenWidth / local;
}

// Ground width of the player on one side, in game units, rounded to a whole unit.
double GroundWidth(double screenWidth, const PlayerRec *p, bool front) {
    // The constant is in the character's own units, so it has to pass through OwnFactor before it
    // can be added to a position in game units.
    int w = p->consts.v[front ? CONST_SIZE_GROUND_FRONT : CONST_SIZE_GROUND_BACK].i;
    // Adding 0.5 before the floor rounds halves up: a width of 15 at factor 1.5 is 22.5 and
    // becomes 23.
    return std::floor(w * OwnFactor(screenWidth, p) + 0.5);
}

// Left edge x - w (w the front width when facing left, else the back width) and right edge.
double LeftEdge(const CameraScene &cs, const PlayerRec *p) {
    return p->pos.x - GroundWidth(Host_ScreenWidth(cs.host), p, p->facing < 0);
}
double RightEdge(const CameraScene &cs, const PlayerRec *p) {
    // Mirror of LeftEdge: the front width lies on the right when facing is positive. A facing of 0
    // takes the back width on both sides.
    return p->pos.x + GroundWidth(Host_ScreenWidth(cs.host), p, p->facing > 0);
}

// Camera_Update runs this at both ends: first so that the follow code works on current players,
// then again because the view has changed by that time.
void RebuildDrawParams(const CameraScene &cs) {
    PlayerTable_ForActive(cs.players, [](PlayerRec *p) { Player_UpdateDrawParams(p, 1); });
}

// Returns 0 at 0, so an edge that already sits on its target gets no constant step.
double Sign(double v) {
    return v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0;
}

// Moves an edge by its step without passing its target; it snaps to the target when closer
// than its step, and jumps there in round tick 2.
double MoveEdge(double edge, double target, double step, bool jump) {
    // The caller gives the step the direction of the target; the sign isn't checked here. A step
    // of 0 leaves the edge where it is unless jump is set.
    if (jump || std::fabs(target - edge) <= std::fabs(step)) return target;
    return edge + step;
}

} // namespace

// Writes live values and targets together, so the next update finds no gap to ease across. The
// zoom must be set beforehand, since the view's width comes from it.
void Camera_SetPos(const CameraScene &cs, float x, float y) {
    CameraVars &c = *cs.camera;
    c.x = x;
    c.y = c.targetY = y;
    // At width 320 and zoom 2 the half width is 80, so x = 0 gives the edges -80 and 80. Zoom 0
    // would divide by zero and is taken as 1.
    double half = c.zoom != 0 ? Host_ScreenWidth(cs.host) / c.zoom * 0.5 : Host_ScreenWidth(cs.host) * 0.5;
    c.left = c.targetLeft = (float)(x - half);
    c.right = c.targetRight = (float)(x + half);
}

// The order matters: Camera_SetPos divides by the zoom set just before it, and
// Camera_UpdateVertical adds the shake that has to be cleared first.
void Camera_Reset(const CameraScene &cs) {
    const StageRec &s = cs.stage->stage;
    cs.camera->zoom = s.startZoom > 0 ? s.startZoom : 1.0f;
    Camera_SetPos(cs, (float)s.cameraStartX, (float)s.cameraStartY);
    cs.camera->shakeOffset = 0;
    Camera_UpdateVertical(cs);
    CameraVars &c = *cs.camera;
    c.zoomActive = 0;
    c.zoomFactor = 1.0f;
    c.zoomOffsetX = c.zoomOffsetY = 0;
    // The zoom window starts out equal to the whole view, which matches a factor of 1 and is where
    // Camera_UpdateZoom starts easing from.
    c.zoomLeft = c.left;
    c.zoomRight = c.right;
}

void Camera_UpdateVertical(const CameraScene &cs) {
    CameraVars &c = *cs.camera;
    const StageRec &s = cs.stage->stage;
    // In 64 bits: the stage's numbers come from its file.
    long long top = 0, bottom = 0;
    // Without a loaded stage or a positive height both cuts stay 0 and the screen offset is the
    // shake alone.
    if (s.loaded && s.localH > 0) {
        double cf = Stage_CoordFactor(cs.stage, cs.host);
        // The screen's height in stage units: 480 pixels at factor 2 show 240 units. d is what the
        // stage has beyond that and is negative when the stage is the shorter one.
        long long v = SatTrunc(std::floor(Host_ScreenHeight(cs.host) / cf + 0.5));
        long long d = (long long)s.localH - v;
        const long long overdrawLow = s.overdrawLow, cutHigh = s.cutHigh, cutLow = s.cutLow;
        // A stage shorter than the screen gets negative cuts, shared evenly until the bottom
        // reaches overdrawLow. For d = -15 the split is -7 and -8; with overdrawLow 5 it becomes
        // -10 and -5. Top and bottom still add up to d.
        if (d < 0) {
            top = d / 2;
            bottom = d - top;
            if (-bottom > overdrawLow) {
                bottom = -overdrawLow;
                top = d + overdrawLow;
            }
        } else {
            // Surplus height is shared in the ratio cutHigh to cutLow, with the bottom capped at
            // cutLow. For d = 60, cutHigh 20 and cutLow 10, the first split is 40 and 20, then the
            // cap makes it 50 and 10. When both cuts sum to 0 or less, the top first takes the
            // whole surplus.
            long long sum = cutHigh + cutLow;
            top = sum > 0 ? cutHigh * d / sum : d;
            bottom = d - top;
            if (bottom > cutLow) {
                bottom = cutLow;
                top = d - cutLow;
            }
        }
    }
    c.cutTop = SatTrunc((double)top);
    c.cutBottom = SatTrunc((double)bottom);
    // Camera_ScreenEdgeToWorld subtracts the shake from this sum again, so both have to come from
    // the same shakeOffset.
    c.screenOffsetY = (float)((double)c.shakeOffset + (double)c.cutTop);
}

void Camera_Update(const CameraScene &cs) {
    CameraVars &c = *cs.camera;
    const StageRec &s = cs.stage->stage;
    const int roundTime = cs.round->tickCount;
    // The first two ticks leave position and zoom as they were set; following begins at tick 2,
    // where the edges jump to their targets.
    if (roundTime == 0 || roundTime == 1) {
        Camera_UpdateVertical(cs);
        return;
    }
    const double cf = Stage_CoordFactor(cs.stage, cs.host);
    const double W = (double)(int)Host_ScreenWidth(cs.host), H = Host_ScreenHeight(cs.host);
    // A zoom of 0 or less counts as 1. The zooms turn into view widths: at W = 320, zoomOut 0.5
    // allows a view up to 640 wide and zoomIn 2 one down to 160.
    const double zoomOut = s.zoomOut > 0 ? s.zoomOut : 1.0, zoomIn = s.zoomIn > 0 ? s.zoomIn : 1.0;
    const double wMax = W / zoomOut;
    double wMin = W / zoomIn;
    // Stage distances are multiplied by cf to become game units, the unit of the player positions
    // they are compared with.
    const double tension = s.tension * cf, tensionHigh = s.tensionHigh * cf, tensionLow = s.tensionLow * cf;
    const double floorTension = s.floorTension * cf;
    // A negative verticalFollow selects tension mode, in which the height the players need can
    // also widen the view.
    const bool followMode = s.verticalFollow >= 0;

    // 1, 2: drawing parameters, then the outermost players.
    RebuildDrawParams(cs);
    // Leftmost, rightmost, highest and lowest player. One player may fill several of these roles,
    // and on a tie the first one visited keeps the role.
    PlayerRec *L = nullptr, *R = nullptr, *T = nullptr, *B = nullptr;
    PlayerTable_ForActive(cs.players, [&](PlayerRec *p) {
        if (p->moveCameraX) {
            if (!L || LeftEdge(cs, p) < LeftEdge(cs, L)) L = p;
            if (!R || RightEdge(cs, p) > RightEdge(cs, R)) R = p;
        }
        if (p->moveCameraY) {
            // y grows downwards, so the smallest y is the highest player.
            if (!T || p->pos.y < T->pos.y) T = p;
            if (!B || p->pos.y > B->pos.y) B = p;
        }
    });

    // 3: limits.
    const double leftLimit = s.boundLeft * cf - wMax / 2, rightLimit = s.boundRight * cf + wMax / 2;
    // If one of the four roles is unfilled, the targets keep their old values and the easing steps
    // stay 0.
    const bool found = L && R && T && B;
    const double previousTargetY = c.targetY;
    double targetY = c.targetY;
    double a = 0;
    if (found) {
        // 4: vertical target, or the width the vertical span needs.
        if (followMode) {
            // With a follow factor of 0.2, the highest player at -100 and a floor tension of 20,
            // the target is 0.2 * -80 = -16.
            targetY = s.verticalFollow * (T->pos.y + floorTension);
        } else {
            a = T->pos.y - tensionHigh;
            double b = B->pos.y + tensionLow;
            if (b > a && H > 0) {
                // The width that shows the vertical span at the screen's proportions: a span of
                // 300 on a 320 x 240 screen needs 400. It is held between wMin and wMax and
                // becomes the new minimum width for the horizontal step.
                double v = W * (b - a) / H;
                if (v < wMin) v = wMin;
                wMin = v < wMax ? v : wMax;
            }
        }
        // 5: horizontal target.
        const double eL = LeftEdge(cs, L) - tension, eR = RightEdge(cs, R) + tension;
        // Starting from the previous target gives the camera its slack: while the players and
        // their margins stay inside a view of minimum width, the target doesn't move.
        double left = c.targetLeft, right = c.targetRight;
        if (right - left < wMin) {
            double mid = (left + right) / 2;
            left = mid - wMin / 2;
            right = mid + wMin / 2;
        }
        // When the players need at least the minimum width, their span sets the view. A span
        // beyond wMax can't be shown whole, so the widest view is centred on it.
        if (eR - eL >= wMin) {
            if (eR - eL > wMax) {
                double mid = (eL + eR) / 2;
                left = mid - wMax / 2;
                right = mid + wMax / 2;
            } else {
                left = eL;
                right = eR;
            }
        } else {
            // The players fit into the minimum width, so a wider view shrinks around its middle
            // before it is moved.
            if (right - left > wMin) {
                double mid = (left + right) / 2;
                left = mid - wMin / 2;
                right = mid + wMin / 2;
            }
            // Moves the view without changing its width: from -160..160, a needed left edge of
            // -180 gives -180..140.
            if (eL < left) {
                right -= left - eL;
                left = eL;
            } else if (eR > right) {
                left += eR - right;
                right = eR;
            }
        }
        // A view past the left limit is pushed back, but its right edge goes no further than the
        // players need, the minimum width and the right limit being respected. With limit -260,
        // wMin 320 and eR 100, the view -300..100 becomes -260..100, not -260..140.
        if (left < leftLimit) {
            double d = leftLimit - left;
            left = leftLimit;
            double r = right + d;
            if (r > eR) r = eR;
            if (r - left < wMin) r = left + wMin;
            if (r > rightLimit) r = rightLimit;
            right = r;
        } else if (right > rightLimit) {
            // The same correction mirrored for the right limit.
            double d = right - rightLimit;
            right = rightLimit;
            double l = left - d;
            if (l < eL) l = eL;
            if (right - l < wMin) l = right - wMin;
            if (l < leftLimit) l = leftLimit;
            left = l;
        }
        // An empty or inverted view is dropped and the old target kept. In tension mode the target
        // y is Camera_WorldToScreen solved for screen row 0 at height a: with screenZOffset 200,
        // no screen offset, zoom 1 and a = -220 it is -20.
        if (left < right) {
            c.targetLeft = (float)left;
            c.targetRight = (float)right;
            // 6: in tension mode T's margin meets the top of the view.
            if (!followMode)
                targetY = (cs.stage->screenZOffset - c.screenOffsetY * cf) / (W / (right - left)) + a;
        }
    }
    // 7: smoothing of a jumping follow target.
    if (followMode && cs.round->state != RoundPhase::PreIntro && std::fabs(targetY - previousTargetY) > 1.0)
        targetY = previousTargetY * 0.85 + targetY * 0.15;
    // Outside PreIntro, a follow target that moved by more than 1 has been blended by now: a jump
    // from 0 to 20 is stored as 3.
    c.targetY = (float)targetY;

    // 8: easing.
    if (!Host_Paused(cs.host)) {
        double stepL = 0, stepR = 0;
        const double tl = c.targetLeft, tr = c.targetRight;
        if (found) {
            // Each step is a constant 0.1 per 320 units of width plus 5% of the gap. At W = 320
            // and a gap of -40 the step is -2.1.
            stepL = Sign(tl - c.left) * (W * 0.1 / 320) + (0.95 * c.left + 0.05 * tl - c.left);
            stepR = Sign(tr - c.right) * (W * 0.1 / 320) + (0.95 * c.right + 0.05 * tr - c.right);
            const double vL = L->vel.x, vR = R->vel.x;
            // A player leaving the view faster than the eased step would run off screen, so the
            // edge takes on the player's speed. If the other edge moves the same way more slowly,
            // it gets that speed too, which turns a widening view into a plain pan.
            if (stepL < 0 && vL < stepL && LeftEdge(cs, L) - tension < c.left) {
                stepL = vL;
                if (stepR < 0 && stepR > vL) stepR = vL;
            }
            if (stepR > 0 && vR > stepR && RightEdge(cs, R) + tension > c.right) {
                stepR = vR;
                if (stepL > 0 && stepL < vR) stepL = vR;
            }
        }
        const bool jump = roundTime == 2;
        double left = MoveEdge(c.left, tl, stepL, jump);
        double right = MoveEdge(c.right, tr, stepR, jump);
        // The edges ease separately and can drift further apart than wMax. An edge that has
        // reached its target decides where the other one goes; while both still lie outside their
        // targets the width is left to close by itself.
        if (right - left > wMax) {
            if (right > tr) {
                if (left >= tl) right = left + wMax;
            } else {
                left = right - wMax;
            }
        }
        if (left < leftLimit) left = leftLimit;
        if (right > rightLimit) right = rightLimit;
        c.left = (float)left;
        c.right = (float)right;

        double y = c.y, ty = c.targetY;
        if (followMode) {
            // Follow mode moves y by half a unit per 320 of width. If more than 5 such units
            // remain after that, it adds a tenth of the rest times the follow factor: at W = 320,
            // factor 0.5 and a gap of 40, the move is 0.5 + 1.975.
            double step = W * 0.5 / 320;
            if (std::fabs(ty - y) <= step) {
                y = ty;
            } else {
                y += Sign(ty - y) * step;
                if (std::fabs(ty - y) > W * 5 / 320) y += s.verticalFollow * (ty - y) / 10;
            }
        } else {
            y = ApproachSmooth((float)y, (float)ty, (float)(W * 5 / 320), 0.5f, 1.0f);
        }
        double high = s.boundHigh * cf, low = s.boundLow * cf;
        // The low bound is applied last, so it wins if the two bounds cross.
        if (y < high) y = high;
        if (y > low) y = low;
        c.y = (float)y;
    }

    // 9: position and zoom from the edges.
    c.x = (c.left + c.right) / 2;
    // The zoom follows from the edges, so a view of 640 at W = 320 gives 0.5. A view without width
    // keeps the previous zoom.
    if (c.right > c.left) c.zoom = (float)(W / (c.right - c.left));
    Camera_UpdateVertical(cs);
    RebuildDrawParams(cs);
}

// Expects the edges of the current tick, so it runs after Camera_Update. The window it eases is
// kept in the camera's zoomLeft and zoomRight from one call to the next.
void Camera_UpdateZoom(const CameraScene &cs, const ZoomRequest &request) {
    CameraVars &c = *cs.camera;
    c.zoomActive = request.active != 0;
    // Without a request the window snaps back to the whole view, with no easing out.
    if (!c.zoomActive) {
        c.zoomFactor = 1.0f;
        c.zoomOffsetX = c.zoomOffsetY = 0;
        c.zoomLeft = c.left;
        c.zoomRight = c.right;
        return;
    }
    const double cf = Stage_CoordFactor(cs.stage, cs.host);
    const double scale = request.scale != 0 ? request.scale : 1.0;
    const double base = cf * c.drawOffsetX + c.x;
    double centre = request.x * scale + base;
    // For a view of -160..160, base 0, scale 2 and request.x 30, the centre is 60 and the half
    // width 80, so the window aims at -20..140.
    double half = (c.right - c.left) / scale / 2;
    double left = centre - half, right = centre + half;
    // A window that sticks out is moved back into the view at full width. One wider than the view,
    // from a scale below 1, ends as the whole view.
    if (left < c.left) {
        right += c.left - left;
        left = c.left;
    }
    if (right > c.right) {
        left -= right - c.right;
        right = c.right;
        if (left < c.left) left = c.left;
    }
    c.zoomLeft = ApproachSmooth(c.zoomLeft, (float)left, 0.0f, request.lag, 1.0f);
    c.zoomRight = ApproachSmooth(c.zoomRight, (float)right, 0.0f, request.lag, 1.0f);
    // Taken from the eased window instead of the request, so the offset matches what is shown
    // after clamping and lag.
    c.zoomOffsetX = (float)((c.zoomLeft + c.zoomRight) / 2 - base);
    c.zoomOffsetY = ApproachSmooth(c.zoomOffsetY, request.y, 0.0f, request.lag, 1.0f);
    double window = c.zoomRight - c.zoomLeft;
    c.zoomFactor = window > 0 ? (float)((c.right - c.left) / window) : 1.0f;
}

// ---- conversions ------------------------------------------------------------------

namespace {

double TotalZoom(const StageView &v) {
    return (double)v.camera->zoomFactor * v.camera->zoom;
}

// The floor line's screen offset: screen z offset - (camera y x zoom + cf x vertical offset).
double VerticalBase(const StageView &v, double verticalOffset) {
    // The camera's y is multiplied by its own zoom, without zoomFactor; the callers apply the
    // total zoom to their own y.
    return v.stage->screenZOffset -
           (v.camera->y * (double)v.camera->zoom + Stage_CoordFactor(v.stage, v.host) * verticalOffset);
}

} // namespace

ScaledVec Camera_ScreenToWorld(const StageView &v, double sx, double sy) {
    double z = TotalZoom(v);
    // Only the directions that divide by the zoom need this guard; Camera_WorldToScreen
    // multiplies.
    if (z == 0) z = 1;
    double cf = Stage_CoordFactor(v.stage, v.host);
    // Inverse of Camera_WorldToScreen: with a width of 640, total zoom 2, camera x 0 and no draw
    // offset, screen x 480 is world x 80.
    double x = v.camera->x + cf * v.camera->drawOffsetX + (sx - Host_ScreenWidth(v.host) / 2) / z;
    double y = (sy - VerticalBase(v, v.camera->screenOffsetY)) / z;
    return ScaledVec_Make2D(x, y);
}

ScaledVec Camera_WorldToScreen(const StageView &v, double x, double y) {
    double z = TotalZoom(v);
    double cf = Stage_CoordFactor(v.stage, v.host);
    double sx = z * (x - (cf * v.camera->drawOffsetX + v.camera->x)) + Host_ScreenWidth(v.host) / 2;
    double sy = z * y + VerticalBase(v, v.camera->screenOffsetY);
    return ScaledVec_Make2D(sx, sy);
}

ScaledVec Camera_ScreenEdgeToWorld(const StageView &v, double sx, double sy) {
    double z = TotalZoom(v);
    if (z == 0) z = 1;
    double x = v.camera->x + (sx - Host_ScreenWidth(v.host) / 2) / z;
    // screenOffsetY holds shake plus top cut, so subtracting the shake leaves the cut and keeps
    // the result steady while the screen shakes.
    double y = (sy - VerticalBase(v, v.camera->screenOffsetY - v.camera->shakeOffset)) / z;
    return ScaledVec_Make2D(x, y);
}

ScaledVec Camera_DivideByZoom(const CameraVars *camera, double x, double y) {
    // Uses the camera's zoom alone, so a script-driven zoom window doesn't affect the result.
    if (camera->zoom == 0) return ScaledVec_Make2D(x, y);
    return ScaledVec_Make2D(x / camera->zoom, y / camera->zoom);
}
