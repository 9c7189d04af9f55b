// The character loader over the text-group parser's key index, against the line-by-line key
// search the index replaced (tests/common/txtparse_reference.h): the generated character with
// a large state file, and edited copies of its state, command and common state files, each
// loaded three times. One load searches line by line; another searches with the index and checks
// every single search against the line-by-line answer; the last runs as the engine does, the
// controller readers ruling absent keys out with each group's key filter. All must give the
// same status log and messages (texts, order, line numbers), the same refusals, and the same
// character: constants, commands, and every statedef and controller with its compiled
// expressions.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "engine/characters/charload.h"
#include "engine/records/chardata.h"
#include "engine/statelang/expr.h"
#include "engine/characters/sctrl/sctrl.h"
#include "engine/statelang/statedef.h"
#include "engine/support/slotarray.h"
#include "engine/support/txtparse.h"
#include "tests/characters/kitchar_fixture.h"
#include "tests/common/files.h"
#include "tests/common/txtparse_reference.h"
#include "tools/gen/chargen.h"
#include "tools/gen/genfiles.h"

namespace {

const char *const kDir = "chars/big";

// Searches compared and disagreements found by CheckedSearch.
long g_searches = 0;
long g_disagreements = 0;
std::string g_firstDisagreement;

// The parser's own search, checked against the line-by-line search on every call.
int CheckedSearch(TxtParse *h, int from, const char *key) {
    int got = TP_SearchKey(h, from, key);
    int want = tpref::SearchKey(h, from, key);
    ++g_searches;
    if (got != want && g_disagreements++ == 0)
        g_firstDisagreement = std::string("key \"") + (key ? key : "(null)") + "\" from line " +
                              std::to_string(from) + ": " + std::to_string(got) + ", line by line " +
                              std::to_string(want);
    return got;
}

void Add(std::string &out, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void Add(std::string &out, const char *fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    out += buf;
}

void DumpExpr(std::string &out, const Expr &e) {
    if (e.count == 0) {
        out += "<empty>";
        return;
    }
    if (e.count < 0) {
        uint32_t bits;
        std::memcpy(&bits, &e.values.one, sizeof bits);
        Add(out, "<%d:%08x>", e.types.one, bits);
        return;
    }
    out += "(";
    for (int i = 0; i < e.count; ++i) {
        uint8_t t = e.types.items[i];
        if (t == EXPR_TRIG) {
            const TriggerItem *ti = e.values.items[i].trig;
            Add(out, "T%d,%d,%d,%d,%d,%d,%d,%d,%g,%g,%c[", ti->code, ti->redirect, ti->cmpOp, ti->isFloat,
                ti->operand, ti->operand2, ti->param, ti->value, (double)ti->fOperand, (double)ti->fOperand2,
                ti->data ? 'd' : '-');
            DumpExpr(out, ti->redirArg);
            out += "] ";
        } else {
            uint32_t bits;
            std::memcpy(&bits, &e.values.items[i], sizeof bits);
            Add(out, "%d:%08x ", t, bits);
        }
    }
    out += ")";
}

// What the load made: the names and versions, the constants, the commands, every statedef with
// its settings and every controller with its triggers, options, type and six parameters.
std::string DumpChar(const CharData *c) {
    if (!c) return "(no character)";
    std::string out;
    Add(out, "%s|%s|%s|%d|%u|%g,%g\n", c->name, c->displayname, c->author, c->versiondate, c->tarkoversion,
        c->localcoordW, c->localcoordH);
    for (int i = 0; i < CONST_COUNT; ++i)
        Add(out, "%08x ", (uint32_t)c->consts.v[i].i);
    Add(out, "\ncommands %d:", c->commands.count);
    for (int i = 0; i < c->commands.count; ++i)
        Add(out, " %s", c->commands.names[i]);
    Add(out, "\nexpressions %d, on trigger lines %d\n", c->exprCount, c->trigExprCount);
    SlotArray *defs = c->states->defs;
    for (int d = 0; d < defs->capacity; ++d) {
        if (!defs->slots[d].used) continue;
        const StateDef *def = (const StateDef *)SlotArray_At(defs, d);
        Add(out, "statedef %d line %d: %d %d %d %d ", SlotArray_KeyGroup(defs, d),
            def->debugInfo ? def->debugInfo->line : -1, (int)def->type, (int)def->movetype, (int)def->physics,
            def->sprprioritySet);
        for (const Expr *e :
             {&def->juggle, &def->facep2, &def->hitdefpersist, &def->hitcountpersist, &def->movehitpersist,
              &def->sprpriority, &def->velset[0], &def->velset[1], &def->ctrl, &def->anim, &def->poweradd})
            DumpExpr(out, *e);
        out += "\n";
        SlotArray *ctrls = def->controllers;
        for (int k = 0; k < ctrls->capacity; ++k) {
            if (!ctrls->slots[k].used) continue;
            const StateController *sc = (const StateController *)SlotArray_At(ctrls, k);
            Add(out,
                "  controller %d,%d line %d: type %d persistent %d ignorehitpause %d groups %d params %c\n  "
                " ",
                SlotArray_KeyGroup(ctrls, k), SlotArray_KeyNumber(ctrls, k),
                sc->source ? sc->source->line : -1, sc->type, sc->persistent, sc->ignorehitpause,
                sc->groupCount, sc->params ? 'y' : 'n');
            for (int t = 0; t < sc->triggers->capacity; ++t) {
                if (!sc->triggers->slots[t].used) continue;
                Add(out, " [%d,%d]", SlotArray_KeyGroup(sc->triggers, t),
                    SlotArray_KeyNumber(sc->triggers, t));
                DumpExpr(out, *(const Expr *)SlotArray_At(sc->triggers, t));
            }
            out += "\n   ";
            for (const Expr &e : sc->e)
                DumpExpr(out, e);
            out += "\n";
        }
    }
    return out;
}

// One load of the character: the status log, the messages and what was built.
std::string LoadAndDescribe() {
    chartest::Capture cap;
    CharData *c = Char_Load(kDir, "big.def");
    std::string out = cap.Log() + "\n-- errors\n" + cap.Errors() + "\n-- messages\n" + cap.Messages() +
                      "\n-- character\n" + DumpChar(c);
    CharData_Free(c);
    return out;
}

class CharLookups : public ::testing::Test {
  protected:
    void SetUp() override {
        gen::SetOutputRoot("chars");
        gen::CharOptions o;
        o.name = "big";
        o.extraStateBytes = 60 * 1024;
        gen::WriteCharacter("big", o);
        const std::string basic = std::string(TK_GAME_DIR) + "/chars/basic/";
        tkt::WriteFile(std::string(kDir) + "/big.sff", tkt::ReadFile(basic + "basic.sff"));
        tkt::WriteFile(std::string(kDir) + "/big.snd", tkt::ReadFile(basic + "basic.snd"));
        g_searches = g_disagreements = 0;
    }
    void TearDown() override {
        TP_SetKeySearch(nullptr);
        State_SetUseArena(1);
        State_SetKeepLineNumbers(1);
        CharLoadSettings s{320.0, 0, 0};
        Char_SetLoadSettings(&s);
    }

    // Loads the character three ways; the load with the checked index search, and the load with
    // no test search at all (where the controller readers rule keys out with the groups' key
    // filters), must agree with the line-by-line load in everything. True when the character
    // loaded.
    bool LoadsAlike(const std::string &what) {
        SCOPED_TRACE(what);
        TP_SetKeySearch(tpref::SearchKey);
        std::string lineByLine = LoadAndDescribe();
        TP_SetKeySearch(CheckedSearch);
        std::string indexed = LoadAndDescribe();
        TP_SetKeySearch(nullptr);
        std::string filtered = LoadAndDescribe();
        EXPECT_EQ(g_disagreements, 0) << g_firstDisagreement;
        EXPECT_EQ(indexed, lineByLine);
        EXPECT_EQ(filtered, lineByLine);
        return indexed.find("loaded OK") != std::string::npos;
    }
};

TEST_F(CharLookups, GeneratedCharacterLoadsAsWithTheLineByLineSearch) {
    for (int keepRaw = 0; keepRaw < 2; ++keepRaw) {
        CharLoadSettings s{320.0, keepRaw, 0};
        Char_SetLoadSettings(&s);
        EXPECT_TRUE(LoadsAlike("raw lines kept: " + std::to_string(keepRaw)));
    }
    // Thousands of searches, most of them the controller readers' (a HitDef asks for some 130 keys).
    EXPECT_GT(g_searches, 20000);
    // The parser's own search without the hook gives the same load too.
    TP_SetKeySearch(tpref::SearchKey);
    std::string lineByLine = LoadAndDescribe();
    TP_SetKeySearch(nullptr);
    EXPECT_EQ(LoadAndDescribe(), lineByLine);
}

// Records of the loaded states by where they lie: [0] on the heap, [1] in the table's arena
// (statedefs' line records and controller arrays; controllers' trigger arrays, parameter
// records, line records and the trigger items of their trigger lines).
void CountPlacement(const CharData *c, long counts[2]) {
    counts[0] = counts[1] = 0;
    SlotArray *defs = c->states->defs;
    for (int d = 0; d < defs->capacity; ++d) {
        if (!defs->slots[d].used) continue;
        const StateDef *def = (const StateDef *)SlotArray_At(defs, d);
        if (def->debugInfo) counts[def->debugInfoInArena]++;
        counts[def->controllers->external]++;
        SlotArray *ctrls = def->controllers;
        for (int k = 0; k < ctrls->capacity; ++k) {
            if (!ctrls->slots[k].used) continue;
            const StateController *sc = (const StateController *)SlotArray_At(ctrls, k);
            counts[sc->triggers->external]++;
            if (sc->params) counts[sc->paramsInArena]++;
            if (sc->source) counts[sc->sourceInArena]++;
            for (int t = 0; t < sc->triggers->capacity; ++t) {
                if (!sc->triggers->slots[t].used) continue;
                const Expr *e = (const Expr *)SlotArray_At(sc->triggers, t);
                for (int i = 0; i < e->count; ++i)
                    if (e->types.items[i] == EXPR_TRIG) counts[e->values.items[i].trig->inArena]++;
            }
        }
    }
}

TEST_F(CharLookups, GeneratedCharacterLoadsAsWithEveryRecordOnTheHeap) {
    for (int keepLines = 1; keepLines >= 0; --keepLines) {
        SCOPED_TRACE("line numbers kept: " + std::to_string(keepLines));
        State_SetKeepLineNumbers(keepLines);
        State_SetUseArena(0);
        const std::string heap = LoadAndDescribe();
        State_SetUseArena(1);
        const std::string carved = LoadAndDescribe();
        EXPECT_EQ(carved, heap);
        EXPECT_NE(carved.find("loaded OK"), std::string::npos);
        for (int on = 0; on < 2; ++on) {
            State_SetUseArena(on);
            CharData *c = Char_Load(kDir, "big.def");
            ASSERT_NE(c, nullptr);
            long counts[2];
            CountPlacement(c, counts);
            EXPECT_EQ(c->states->arena != nullptr, on == 1);
            EXPECT_EQ(counts[1 - on], 0) << "records away from where they belong";
            EXPECT_GT(counts[on], 1000);
            CharData_Free(c);
        }
    }
    State_SetKeepLineNumbers(1);
    State_SetUseArena(1);
}

// Each file's edits are a test of their own (side by side on a test run with several jobs). The
// edits are drawn from one generator in file order: a file's test draws the edits of the files
// before it without loading them.
class CharLookupsEdited : public CharLookups, public ::testing::WithParamInterface<int> {};
const char *const kEditedFiles[] = {"big.cns", "big.cmd", "common.cns"};

TEST_P(CharLookupsEdited, EditedStateFilesLoadAsWithTheLineByLineSearch) {
    std::mt19937 rng(2020);
    int loaded = 0, refused = 0;
    for (int file = 0; file <= GetParam(); ++file) {
        const char *name = kEditedFiles[file];
        const std::string path = std::string(kDir) + "/" + name;
        const std::string pristine = tkt::ReadFile(path);
        ASSERT_FALSE(pristine.empty()) << path;
        for (int i = 0; i < 16; ++i) {
            std::string edited = pristine;
            for (int round = 0, n = 1 + (int)(rng() % 3); round < n; ++round)
                edited = tpref::EditKeys(edited, rng);
            if (file < GetParam()) continue;
            CharLoadSettings s{320.0, i % 2, 0};
            Char_SetLoadSettings(&s);
            tkt::WriteFile(path, edited);
            (LoadsAlike(std::string(name) + " #" + std::to_string(i)) ? loaded : refused)++;
            if (HasFailure()) return;
        }
    }
    // The edits reach both outcomes: loads that succeed and refusals with their messages.
    EXPECT_GT(loaded, 2);
    EXPECT_GT(refused, 2);
}
INSTANTIATE_TEST_SUITE_P(Files, CharLookupsEdited, ::testing::Range(0, 3),
                         [](const ::testing::TestParamInfo<int> &info) {
                             std::string name = kEditedFiles[info.param];
                             name[name.find('.')] = '_';
                             return name;
                         });

} // namespace
