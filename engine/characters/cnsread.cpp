// Reading a character's constants text (see cnsread.h).
#include "engine/characters/cnsread.h"

#include "engine/records/chardata.h"
#include "engine/support/txtparse.h"
#include "engine/support/satmath.h"

// Lets a caller pick a group of the constants text and read its values through thin calls to the
// text parser. The caller makes a reader with For, selects a group, then asks for keys; an absent
// key leaves its target alone, so defaults go in beforehand.
CnsRead CnsRead::For(TxtParse *tp, const CharData *chr) {
    return CnsRead{tp, chr && chr->localcoordW > 0 ? chr->localcoordW : 320.0};
}

// At a width of 240, -5 becomes -3.75, or -3 as an integer; at 320 a whole number stays as it is.
double CnsRead::Local(double per320, bool integer) const {
    double v = per320 * localW / 320.0;
    return integer ? (double)SatTrunc64(v) : v;
}

bool CnsRead::Group(const char *name) const {
    return TP_FindGroup(tp, name) >= 0;
}

bool CnsRead::Int(const char *key, int *value) const {
    return TP_GetInt(tp, key, value) != 0;
}

bool CnsRead::Number(const char *key, double *value) const {
    return TP_GetTuple(tp, key, "%lf", value) > 0;
}

void CnsRead::NumberPair(const char *key, double *a, double *b) const {
    TP_GetTuple(tp, key, "%lf,%lf", a, b);
}

bool CnsRead::Int(const TxtKey &key, int *value) const {
    return TP_GetInt(tp, key, value) != 0;
}

bool CnsRead::Float(const TxtKey &key, float *value) const {
    return TP_GetFloat(tp, key, value) != 0;
}

void CnsRead::IntPair(const TxtKey &key, int *a, int *b) const {
    TP_GetTuple(tp, key, "%i,%i", a, b);
}

void CnsRead::FloatPair(const TxtKey &key, float *a, float *b) const {
    TP_GetTuple(tp, key, "%f,%f", a, b);
}
