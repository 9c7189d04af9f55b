// The afterimage pool made at start-up.
#include <gtest/gtest.h>

#include "engine/support/slotarray.h"
#include "engine/characters/afterimage.h"
#include "engine/runtime/startup/startup.h"

namespace {

TEST(AfterImagePool, KeyedByIndexWithFramesReady) {
    for (int count : {1, 4, 30}) {
        SCOPED_TRACE(count);
        SlotArray *pool = AfterImagePool_Create(count);
        ASSERT_NE(pool, nullptr);
        for (int i = 0; i < count; ++i) {
            // Records are looked up by the key pair (0, i), so a pool of 4 answers to (0, 0)
            // through (0, 3).
            auto *rec = (AfterImage *)SlotArray_Find(pool, 0, i);
            // Fatal on failure, because the checks below dereference rec.
            ASSERT_NE(rec, nullptr) << i;
            EXPECT_NE(rec->frames, nullptr);
            EXPECT_EQ(rec->frameCapacity, 60);
            EXPECT_EQ(rec->source, nullptr) << "free";
            // Every frame starts blank, drawn as it is: identity scale, palette and no remap.
            for (int f = 0; f < rec->frameCapacity; f += 59) {
                // With a capacity of 60, the step of 59 visits just f = 0 and f = 59, the first
                // and last frames.
                const AfterImageFrame &fr = rec->frames[f];
                EXPECT_EQ(fr.spriteSlot, -1);
                EXPECT_EQ(fr.draw.scaleX, 1.0f);
                EXPECT_EQ(fr.palFX.colour, 256);
                EXPECT_EQ(fr.palFX.mulR, 256);
                EXPECT_EQ(fr.palFX.mulB, 256);
                EXPECT_EQ(fr.remap.count, 0);
            }
        }
        // One past the last index, and a first key other than 0, must both find nothing.
        EXPECT_EQ(SlotArray_Find(pool, 0, count), nullptr);
        EXPECT_EQ(SlotArray_Find(pool, 1, 0), nullptr);
        AfterImagePool_Free(pool);
    }
    // A count of zero gives a null pool, which the free function must accept.
    EXPECT_EQ(AfterImagePool_Create(0), nullptr);
    AfterImagePool_Free(nullptr);
}

} // namespace
