// Reading a character's constants text (the [Data], [Size], [Velocity] and [Movement] groups of
// its states file): the group selection and the values of the selected group, and the defaults
// given per 320 turned into the character's local units. The constant block (constants.cpp) and
// the scripts' const table (engine/runtime/lua/luaconst.cpp) both read the text through it; what
// each keeps of a value (its kind, its default, its limits) is the reader's own.
#ifndef TK_ENGINE_CHARACTERS_CNSREAD_H
#define TK_ENGINE_CHARACTERS_CNSREAD_H

struct TxtParse;
struct TxtKey;
struct CharData;

struct CnsRead {
    TxtParse *tp;
    double localW; // the character's localcoord width (320 when it has none)

    // A reader of the text for the character (its localcoord is set already).
    static CnsRead For(TxtParse *tp, const CharData *chr);
    // A default given per 320, in local units; truncated toward zero for an integer value.
    double Local(double per320, bool integer = false) const;
    // Selects the group; false when the text has none of that name.
    bool Group(const char *name) const;
    // A value of the selected group: false (the target unchanged) when the key is absent.
    bool Int(const char *key, int *value) const;
    bool Number(const char *key, double *value) const;
    // The same for a key made at compile time ("life"_key): its hash is not worked out again.
    bool Int(const TxtKey &key, int *value) const;
    bool Float(const TxtKey &key, float *value) const;
    // A pair "a, b": the components the value does not give keep their values.
    void NumberPair(const char *key, double *a, double *b) const;
    void IntPair(const TxtKey &key, int *a, int *b) const;
    void FloatPair(const TxtKey &key, float *a, float *b) const;
};

#endif
