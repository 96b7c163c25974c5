/*
 * Tests descendants_in_list, which returns the ids of every process below a given id in a listing
 * of name, id and parent.
 */
#include "platform/ProcessTree.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using platform::ProcessInfo;

// The order of the walk is left open, so results with several ids are sorted before they are
// compared.
std::vector<std::uint32_t> sorted(std::vector<std::uint32_t> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

TEST(ProcessTree, TakesTheWholeSubtreeAndNothingBeside)
{
    // 1 ─┬─ 10 ─── 100
    //    └─ 11          20 (another parent's child)
    const std::vector<ProcessInfo> list{
        { "a", 10, 1 }, { "b", 11, 1 }, { "c", 100, 10 }, { "d", 20, 2 }, { "init", 1, 0 },
    };
    EXPECT_EQ(sorted(platform::descendants_in_list(list, 1)), (std::vector<std::uint32_t>{ 10, 11, 100 }));
    EXPECT_EQ(platform::descendants_in_list(list, 10), (std::vector<std::uint32_t>{ 100 }));
    EXPECT_TRUE(platform::descendants_in_list(list, 100).empty());
    EXPECT_TRUE(platform::descendants_in_list(list, 42).empty());
}

TEST(ProcessTree, LoopsInTheListingEndTheWalk)
{
    // The idle process names itself as parent; a reused id can point back to an ancestor.
    const std::vector<ProcessInfo> list{ { "idle", 0, 0 }, { "a", 5, 0 }, { "b", 6, 5 }, { "stale", 0, 6 } };
    EXPECT_EQ(sorted(platform::descendants_in_list(list, 0)), (std::vector<std::uint32_t>{ 5, 6 }));
    // From 5 the walk reaches 6, then the stale entry 0, whose parent is 6; 0's child 5 is the
    // start, so each id is taken once.
    EXPECT_EQ(sorted(platform::descendants_in_list(list, 5)), (std::vector<std::uint32_t>{ 0, 6 }))
        << "each process once, the walk ends";
}

} // namespace
