// Test fixture for the state language: rings that catch messages, characters
// and players made by code, a match world, and compile/evaluate helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/records/player.h"
#include "engine/support/log.h"
#include "engine/statelang/expr.h"

// Installs fresh message and error rings and a neutral world for each test.
class SlTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Everything written to the message ring / error ring since the last Clear().
    std::string Messages() const;
    std::string Errors() const;
    std::string LibError() const { return LibError_Text(); }
    void ClearRings();

    // A character of the given packed version and localcoord width.
    CharData *NewChar(uint32_t version = TK_VERSION_1_1, double localcoord = 320.0,
                      const char *name = "Tester");
    // An enabled root player (or helper, kind 1) of chr.
    PlayerRec *NewPlayer(CharData *chr, int id, int side, int slot, int kind = 0);
    // Adds p to the world's player table.
    void AddToTable(PlayerRec *p);

    // Compiles text for chr (the first character when null); fails the test on error.
    Expr Compile(const char *text, int kind = EXPR_KIND_ANY, CharData *chr = nullptr);
    // Compile expecting failure; returns 1 when it failed.
    bool CompileFails(const char *text, int kind = EXPR_KIND_ANY, CharData *chr = nullptr);

    struct Value {
        int type; // 1 int, 2 float, 3 bottom
        int32_t i;
        float f;
    };
    Value Eval(PlayerRec *p, const char *text, CharData *chr = nullptr);

    TrigWorld world{};
    std::vector<PlayerRec *> table;
    std::vector<std::unique_ptr<CharData>> chars;
    std::vector<PlayerRec *> players;
    std::vector<Expr> exprs;
    TextRing *msgRing = nullptr;
    TextRing *errRing = nullptr;
};
