// The blocks a state table's records are carved from while it reads: records apart, aligned,
// zeroed on request, the heap outside a reading; expressions compiled into an arena evaluate as
// heap ones and free cleanly (the sanitizers watch every free); a table's records lie in its
// arena, or each on the heap with the arena switched off, and read the same either way.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/support/slotarray.h"
#include "engine/statelang/sl_alloc.h"
#include "tests/statelang/statelang_fixture.h"

namespace {

// The index of the first of n bytes at p that is not v, or n.
size_t FirstByteNot(const unsigned char *p, size_t n, unsigned char v) {
    return (size_t)(std::find_if(p, p + n, [v](unsigned char b) { return b != v; }) - p);
}

TEST(SLArena, RecordsAreCarvedApartAlignedAndZeroedOnRequest) {
    // Small records, records across the first block's end, records of a block of their own
    // (larger than a quarter of a block), empty ones.
    const size_t sizes[] = {1, 16, 17, 80, 3272, 0, 20000, 16, 300000, 40000, 7, 65536, 1 << 20, 24};
    SLArena *arena = SLArena_Create();
    ASSERT_NE(arena, nullptr);
    struct Record {
        unsigned char *p;
        size_t size;
    };
    std::vector<Record> records;
    {
        SLArenaScope scope(arena);
        for (int round = 0; round < 40; ++round)
            for (size_t k = 0; k < sizeof sizes / sizeof sizes[0]; ++k) {
                const size_t size = sizes[k];
                int inArena = -1;
                const bool zeroed = (round + k) % 2 == 0;
                auto *p = (unsigned char *)(zeroed ? SL_Calloc(size, &inArena) : SL_Alloc(size, &inArena));
                ASSERT_NE(p, nullptr);
                EXPECT_EQ(inArena, 1);
                EXPECT_EQ((uintptr_t)p % 16, 0u) << size;
                if (zeroed) {
                    ASSERT_EQ(FirstByteNot(p, size, 0), size) << "a byte not zeroed in a record of " << size;
                }
                // each record's own mark over all of its bytes; none may overwrite another's
                std::memset(p, (int)(records.size() % 251) + 1, size);
                records.push_back({p, size});
                SL_Release(p, inArena); // stays: the arena owns it
            }
    }
    for (size_t r = 0; r < records.size(); ++r)
        ASSERT_EQ(FirstByteNot(records[r].p, records[r].size, (unsigned char)(r % 251 + 1)), records[r].size)
            << "record " << r << " overwritten at that byte";
    SLArena_Free(arena);
    SLArena_Free(nullptr);
}

TEST(SLArena, ScopesNestAndTheHeapServesOutsideThem) {
    SLArena *outer = SLArena_Create(), *inner = SLArena_Create();
    ASSERT_TRUE(outer && inner);
    int where = -1;
    void *heap = SL_Alloc(32, &where);
    EXPECT_EQ(where, 0);
    SL_Release(heap, where); // a leak or a double free here fails the run
    {
        SLArenaScope a(outer);
        void *p = SL_Calloc(8, &where);
        EXPECT_EQ(where, 1);
        {
            SLArenaScope none(nullptr);
            void *h = SL_Calloc(8, &where);
            EXPECT_EQ(where, 0);
            SL_Release(h, where);
            SLArenaScope b(inner);
            SL_Alloc(8, &where);
            EXPECT_EQ(where, 1);
        }
        void *q = SL_Alloc(8, &where);
        EXPECT_EQ(where, 1);
        EXPECT_NE(p, q);
        SlotArray *s = SL_NewSlotArray(3, 8);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->external, 1);
        SlotArray_Free(s); // leaves the block to the arena
    }
    {
        // a size so large that rounding it up would wrap: refused, not a small record
        SLArenaScope a(outer);
        for (size_t huge : {SIZE_MAX, SIZE_MAX - 8, SIZE_MAX - 20}) {
            EXPECT_EQ(SL_Alloc(huge, &where), nullptr) << huge;
            EXPECT_EQ(SL_Calloc(huge, &where), nullptr) << huge;
        }
    }
    SlotArray *s = SL_NewSlotArray(3, 8);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->external, 0);
    SlotArray_Free(s);
    void *last = SL_Alloc(8, &where);
    EXPECT_EQ(where, 0) << "the heap again after the last scope";
    SL_Release(last, where);
    SLArena_Free(inner);
    SLArena_Free(outer);
}

// Trigger items of an item list, those of cond branches and redirection arguments included.
void TriggerFlags(const Expr &e, std::vector<int> *out) {
    for (int i = 0; i < e.count; ++i) {
        if (e.types.items[i] != EXPR_TRIG) continue;
        const TriggerItem *t = e.values.items[i].trig;
        out->push_back(t->inArena);
        TriggerFlags(t->redirArg, out);
        if (t->code == TRIG_COND && t->data)
            for (int b = 0; b < 3; ++b)
                TriggerFlags(((const Expr *)t->data)[b], out);
    }
}

TEST_F(SlTest, ExpressionsCompiledInAnArenaEvaluateAsHeapOnes) {
    CharData *chr = NewChar();
    PlayerRec *p = NewPlayer(chr, 56, 1, 1);
    p->life = 730;
    p->var[3] = 12;
    const char *texts[] = {
        "time + 3 * 2",
        "life / 7.0 - var(3)",
        "name = \"Tester\" && life > 500",
        "authorname != \"nobody\"",
        "cond(var(3) > 10, life, 1 / 0)",
        "ifelse(life > 700, 1.5, -2)",
        "life = [700,800]",
        "time != (3,9]",
        "playerid(56), life + playerid(56), var(3)",
        "helper(4), life",
        "var(5) := var(3) * 2 + 1",
        "const(size.xscale) * 2",
        "sin(pi / 2) + abs(-3) ** 2",
        "!(time = (0, 4]) | 16 ^ 5",
    };
    std::unique_ptr<SLArena, void (*)(SLArena *)> owned(SLArena_Create(), SLArena_Free);
    SLArena *arena = owned.get();
    ASSERT_NE(arena, nullptr);
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        Expr heap{}, carved{};
        ASSERT_EQ(Expr_Compile(text, &heap, chr, nullptr, EXPR_KIND_ANY), 1) << LibError_Text();
        {
            SLArenaScope scope(arena);
            ASSERT_EQ(Expr_Compile(text, &carved, chr, nullptr, EXPR_KIND_ANY), 1) << LibError_Text();
        }
        std::vector<int> heapFlags, carvedFlags;
        TriggerFlags(heap, &heapFlags);
        TriggerFlags(carved, &carvedFlags);
        EXPECT_EQ(heapFlags, std::vector<int>(heapFlags.size(), 0));
        EXPECT_EQ(carvedFlags, std::vector<int>(heapFlags.size(), 1));
        p->var[5] = 0;
        Value a{0, 0, 0.0f}, b{0, 0, 0.0f};
        a.type = Expr_Eval(p, &heap, &a.i, &a.f);
        const int32_t var5 = p->var[5];
        p->var[5] = 0;
        b.type = Expr_Eval(p, &carved, &b.i, &b.f);
        EXPECT_EQ(b.type, a.type);
        if (a.type == 1) {
            EXPECT_EQ(b.i, a.i);
        }
        if (a.type == 2) {
            EXPECT_EQ(std::memcmp(&b.f, &a.f, sizeof a.f), 0);
        }
        EXPECT_EQ(p->var[5], var5);
        // A copy of an arena expression is the heap's alone: freeing it frees all of it.
        Expr copy{};
        ASSERT_EQ(Expr_Copy(&copy, &carved), 1);
        std::vector<int> copyFlags;
        TriggerFlags(copy, &copyFlags);
        EXPECT_EQ(copyFlags, heapFlags);
        Value c{0, 0, 0.0f};
        p->var[5] = 0;
        c.type = Expr_Eval(p, &copy, &c.i, &c.f);
        EXPECT_EQ(c.type, a.type);
        if (a.type == 1) {
            EXPECT_EQ(c.i, a.i);
        }
        Expr_Free(&copy);
        Expr_Free(&heap);
        Expr_Free(&carved); // frees the heap parts (strings, cond branches), not the arena's
    }
}

TEST_F(SlTest, TableRecordsLieInItsArenaOrEachOnTheHeap) {
    const std::string text = "[Statedef 200]\ntype = S\n"
                             "[State 200, hit]\ntrigger1 = name = \"Tester\"\ntriggerall = time > 1\n"
                             "type = HitDef\nattr = S, NA\ndamage = 10 + var(2), 4\n"
                             "[State 200, pause]\ntrigger1 = 1\ntype = Pause\ntime = 3\n"
                             "[State 200, vel]\ntrigger1 = 1\ntype = VelSet\nx = 2.5 * time\n";
    for (int on = 1; on >= 0; --on) {
        SCOPED_TRACE(on ? "arena" : "heap");
        State_SetUseArena(on);
        StateTable *t = LoadStates(text);
        State_SetUseArena(1);
        ASSERT_NE(t, nullptr) << Errors();
        EXPECT_EQ(t->arena != nullptr, on == 1);
        StateDef *d = State_Find(t, 200);
        ASSERT_NE(d, nullptr);
        ASSERT_NE(d->debugInfo, nullptr);
        EXPECT_EQ(d->debugInfo->line, 1);
        EXPECT_EQ(d->debugInfoInArena, on);
        EXPECT_EQ(d->controllers->external, on);
        const int lines[] = {3, 9, 13};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            StateController *c = Controller(t, 200, i);
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(c->triggers->external, on);
            ASSERT_NE(c->source, nullptr);
            EXPECT_EQ(c->source->line, lines[i]);
            EXPECT_EQ(c->sourceInArena, on);
            EXPECT_EQ(c->paramsInArena, c->params ? on : 0);
        }
        const StateController *hit = Controller(t, 200, 0);
        ASSERT_NE(hit->params, nullptr);
        const Expr *trig = (const Expr *)SlotArray_Find(hit->triggers, 0, 0);
        ASSERT_NE(trig, nullptr);
        ASSERT_GT(trig->count, 0);
        std::vector<int> flags;
        TriggerFlags(*trig, &flags);
        EXPECT_EQ(flags, std::vector<int>{on});
        // the compiled damage reads the same either way
        CharData *chr = chars.front().get();
        PlayerRec *p = NewPlayer(chr, 60 + on, 1, 1);
        p->var[2] = 5;
        const HitDefParams *h = (const HitDefParams *)hit->params;
        int32_t i = 0;
        float f = 0;
        EXPECT_EQ(Expr_Eval(p, &h->damage[0], &i, &f), 1);
        EXPECT_EQ(i, 15);
    }
}

} // namespace
