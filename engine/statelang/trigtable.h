// Internal: what each trigger reads when its value is a field of a record, in one table that the
// plain trigger evaluation (trigeval.cpp) and the planner of the evaluation programs
// (exprprog.cpp) both take. A trigger with a row here is read from its row and from nowhere
// else: the evaluation reads the row's field, the planner makes the row's field the step's
// (a plain load, a load compared with the trigger's operand, ...). The triggers that compute
// their value (a distance, a count, an animation's time) have no row.
#ifndef TK_STATELANG_TRIGTABLE_H
#define TK_STATELANG_TRIGTABLE_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/records/fight.h"
#include "engine/records/playerrec.h"
#include "engine/statelang/expr.h"

// The record a row's field lies in, and so what a redirection does to it.
enum class TrigOf : uint8_t {
    Player, // the player the trigger reads: the evaluating one, or the one its redirection names
    Fight,  // the evaluating player's fight record (a redirection only decides whether it has a value)
    Round,  // the round that fight record points at (the same)
};

// How a row's field gives the trigger's value.
enum class TrigHow : uint8_t {
    Value,    // the field as it is, of the row's type
    Plus,     // the int field plus k
    Is,       // 1 when the int field is the trigger's operand ("="; "!=": when it is not), else 0
    Relation, // 1 when the int field stands in relation op to k, else 0
    Contact,  // the player's move contact: its time plus 1 when its kind is one of the bits of k
    Element,  // element i of an array of k fields (i: the trigger's argument); warning: i outside it
};

struct TrigField {
    int16_t code;    // the trigger (TRIG_*)
    TrigOf of;       // the record read
    TrigHow how;     // how the field gives the value
    uint8_t type;    // the field's type: EXPR_INT or EXPR_FLOAT
    uint8_t op;      // Relation: the operator (OP_EQ, OP_NE, OP_LT)
    uint16_t offset; // the field's byte offset in its record (an array's first element)
    int32_t k;       // Plus: the addend; Relation: the right operand; Contact: the kinds; Element: the count
    const char *warning; // Element: the warning of an index outside the array
};

namespace trigtable {
// A field's offset, for a field of four bytes (an int, a float or a kind kept as an int).
template <size_t N> constexpr uint16_t At(size_t offset) {
    static_assert(N == 4, "a trigger reads fields of four bytes");
    return (uint16_t)offset;
}
template <class T> constexpr uint8_t TypeOf() {
    return std::is_floating_point<T>::value ? EXPR_FLOAT : EXPR_INT;
}
} // namespace trigtable

#define TK_TRIG_FIELD(Rec, member) trigtable::At<sizeof(Rec::member)>(offsetof(Rec, member))
#define TK_TRIG_TYPE(Rec, member) trigtable::TypeOf<std::remove_all_extents_t<decltype(Rec::member)>>()
#define TK_TRIG_ROW(code, of, how, Rec, member, op, k, warning)                                              \
    TrigField {                                                                                              \
        code, TrigOf::of, TrigHow::how, TK_TRIG_TYPE(Rec, member), op, TK_TRIG_FIELD(Rec, member), k,        \
            warning                                                                                          \
    }
#define TK_TRIG_ARRAY(code, member, count, warning)                                                          \
    TrigField {                                                                                              \
        code, TrigOf::Player, TrigHow::Element, TK_TRIG_TYPE(PlayerRec, member), 0,                          \
            trigtable::At<sizeof(PlayerRec::member[0])>(offsetof(PlayerRec, member)), count, warning         \
    }

// The move contact kinds (PlayerRec::moveContact) the contact triggers count.
enum { TRIG_CONTACT_GUARDED = 1 << 1, TRIG_CONTACT_HIT = 1 << 2, TRIG_CONTACT_REVERSED = 1 << 4 };

inline constexpr TrigField kTrigFields[] = {
    // of the player
    TK_TRIG_ROW(TRIG_TIME, Player, Value, PlayerRec, stateTime, 0, 0, nullptr),
    TK_TRIG_ROW(TRIG_STATENO, Player, Value, PlayerRec, stateno, 0, 0, nullptr),
    TK_TRIG_ROW(TRIG_PREVSTATENO, Player, Value, PlayerRec, prevstateno, 0, 0, nullptr),
    TK_TRIG_ROW(TRIG_CTRL, Player, Value, PlayerRec, ctrl, 0, 0, nullptr),
    TK_TRIG_ROW(TRIG_LIFE, Player, Value, PlayerRec, life, 0, 0, nullptr),
    TK_TRIG_ROW(TRIG_LIFEMAX, Player, Value, PlayerRec, lifeMax, 0, 0, nullptr),
    TK_TRIG_ROW(TRIG_ALIVE, Player, Value, PlayerRec, alive, 0, 0, nullptr),
    TK_TRIG_ROW(TRIG_HITCOUNT, Player, Value, PlayerRec, hitCount, 0, 0, nullptr),
    TK_TRIG_ROW(TRIG_UNIQHITCOUNT, Player, Value, PlayerRec, uniqHitCount, 0, 0, nullptr),
    TK_TRIG_ROW(TRIG_HITPAUSETIME, Player, Value, PlayerRec, hitPauseTime, 0, 0, nullptr),
    TK_TRIG_ROW(TRIG_FACING, Player, Value, PlayerRec, facing, 0, 0, nullptr),
    TK_TRIG_ROW(TRIG_ROUNDSEXISTED, Player, Value, PlayerRec, roundsExisted, 0, 0, nullptr),
    TK_TRIG_ROW(TRIG_TEAMSIDE, Player, Value, PlayerRec, teamSide, 0, 0, nullptr),
    TK_TRIG_ROW(TRIG_STANDBY, Player, Value, PlayerRec, standby, 0, 0, nullptr),
    TK_TRIG_ROW(TRIG_ID, Player, Value, PlayerRec, id, 0, 0, nullptr),
    TK_TRIG_ROW(TRIG_PALNO, Player, Plus, PlayerRec, palNo, 0, 1, nullptr), // colours from 1
    TK_TRIG_ROW(TRIG_STATETYPE, Player, Is, PlayerRec, stateType, 0, 0, nullptr),
    TK_TRIG_ROW(TRIG_MOVETYPE, Player, Is, PlayerRec, moveType, 0, 0, nullptr),
    TK_TRIG_ROW(TRIG_HITSHAKEOVER, Player, Relation, PlayerRec, ghv.hitshaketime, OP_LT, 1, nullptr),
    TK_TRIG_ROW(TRIG_HITOVER, Player, Relation, PlayerRec, ghv.hittime, OP_LT, 0, nullptr),
    TK_TRIG_ROW(TRIG_HITFALL, Player, Relation, PlayerRec, ghv.fall, OP_NE, 0, nullptr),
    TK_TRIG_ROW(TRIG_ISHELPER, Player, Relation, PlayerRec, kind, OP_EQ, (int32_t)PlayerKind::Helper,
                nullptr),
    TK_TRIG_ROW(TRIG_MOVEHIT, Player, Contact, PlayerRec, moveContact, 0, TRIG_CONTACT_HIT, nullptr),
    TK_TRIG_ROW(TRIG_MOVEGUARDED, Player, Contact, PlayerRec, moveContact, 0, TRIG_CONTACT_GUARDED, nullptr),
    TK_TRIG_ROW(TRIG_MOVEREVERSED, Player, Contact, PlayerRec, moveContact, 0, TRIG_CONTACT_REVERSED,
                nullptr),
    TK_TRIG_ROW(TRIG_MOVECONTACT, Player, Contact, PlayerRec, moveContact, 0,
                TRIG_CONTACT_GUARDED | TRIG_CONTACT_HIT, nullptr),
    TK_TRIG_ARRAY(TRIG_VAR, var, 60, "var index out of range"),
    TK_TRIG_ARRAY(TRIG_FVAR, fvar, 40, "fvar index out of range"),
    TK_TRIG_ARRAY(TRIG_SYSVAR, sysvar, 5, "sysvar index out of range"),
    TK_TRIG_ARRAY(TRIG_SYSFVAR, sysfvar, 5, "sysfvar index out of range"),
    // of the fight and its round
    TK_TRIG_ROW(TRIG_GAMETIME, Fight, Value, FightRec, tick, 0, 0, nullptr),
    TK_TRIG_ROW(TRIG_MATCHNO, Fight, Value, FightRec, matchNo, 0, 0, nullptr),
    TK_TRIG_ROW(TRIG_TICKSPERSECOND, Fight, Value, FightRec, ticksPerSecond, 0, 0, nullptr),
    TK_TRIG_ROW(TRIG_ROUNDNO, Round, Value, RoundState, roundNo, 0, 0, nullptr),
    TK_TRIG_ROW(TRIG_ROUNDSTATE, Round, Value, RoundState, state, 0, 0, nullptr),
};

#undef TK_TRIG_ARRAY
#undef TK_TRIG_ROW
#undef TK_TRIG_TYPE
#undef TK_TRIG_FIELD

namespace trigtable {
constexpr int kCodes = TRIG_COND + 1;
struct Index {
    int8_t row[kCodes];
};
constexpr Index MakeIndex() {
    Index index{};
    for (int8_t &r : index.row)
        r = -1;
    for (size_t i = 0; i < sizeof kTrigFields / sizeof kTrigFields[0]; i++)
        index.row[kTrigFields[i].code] = (int8_t)i;
    return index;
}
inline constexpr Index kIndex = MakeIndex();
static_assert(sizeof kTrigFields / sizeof kTrigFields[0] < 128, "the index holds a row in a byte");
// The readers of the rows take: a field of the fight or the round as an int value; a row that
// compares or adds, of an int; a code in one row at most.
constexpr bool RowsHold() {
    for (size_t i = 0; i < sizeof kTrigFields / sizeof kTrigFields[0]; i++) {
        const TrigField &f = kTrigFields[i];
        if (f.code < 0 || f.code >= kCodes) return false;
        if (f.of != TrigOf::Player && (f.how != TrigHow::Value || f.type != EXPR_INT)) return false;
        if (f.how != TrigHow::Value && f.how != TrigHow::Element && f.type != EXPR_INT) return false;
        if ((f.how == TrigHow::Element) != (f.warning != nullptr)) return false;
        for (size_t j = 0; j < i; j++)
            if (kTrigFields[j].code == f.code) return false;
    }
    return true;
}
static_assert(RowsHold(), "a row of the trigger table its readers cannot take");
} // namespace trigtable

// The row of a trigger code, or null for a trigger that computes its value.
inline const TrigField *TrigField_Of(int code) {
    if (code < 0 || code >= trigtable::kCodes) return nullptr;
    const int row = trigtable::kIndex.row[code];
    return row < 0 ? nullptr : &kTrigFields[row];
}

// The four bytes at offset of a record, as an int.
inline int32_t TrigField_IntAt(const void *record, int offset) {
    int32_t v;
    std::memcpy(&v, (const char *)record + offset, sizeof v);
    return v;
}

// The record a row reads for the evaluating player p and the player rp it reads.
inline const void *TrigField_Record(const TrigField &f, const PlayerRec *p, const PlayerRec *rp) {
    switch (f.of) {
    case TrigOf::Fight:
        return p->fight;
    case TrigOf::Round:
        return p->fight->round;
    default:
        return rp;
    }
}

// A Contact row's value for player rp: its move contact's time plus 1 when the contact's kind is
// one of the bits of kinds, else 0.
inline int32_t TrigField_Contact(const PlayerRec *rp, int32_t kinds) {
    const uint32_t kind = (uint32_t)rp->moveContact;
    return kind < 32 && ((uint32_t)kinds >> kind & 1) ? (int32_t)((uint32_t)rp->moveContactTime + 1u) : 0;
}

// A Relation row's value for the field's value v.
inline int32_t TrigField_Relate(const TrigField &f, int32_t v) {
    switch (f.op) {
    case OP_EQ:
        return v == f.k;
    case OP_NE:
        return v != f.k;
    default:
        return v < f.k;
    }
}

#endif
