/*
 * Finds a process's descendants in one listing by mapping each parent id to its children and
 * walking that map breadth first.
 */
#include "platform/ProcessTree.h"

#include <deque>
#include <set>
#include <unordered_map>

namespace platform
{

std::vector<std::uint32_t> descendants_in_list(const std::vector<ProcessInfo>& list, std::uint32_t id)
{
    std::unordered_multimap<std::uint32_t, std::uint32_t> children;
    for (const ProcessInfo& p : list) {
        // Without this, a process listed as its own parent would count as its own child.
        if (p.id != p.parent_id) {
            children.emplace(p.parent_id, p.id);
        }
    }
    std::vector<std::uint32_t> found;
    std::set<std::uint32_t> seen{ id };
    std::deque<std::uint32_t> queue{ id };
    while (!queue.empty()) {
        const auto [first, last] = children.equal_range(queue.front());
        queue.pop_front();
        for (auto it = first; it != last; ++it) {
            // Seeded with the start id, so with 7 under 5 and 5 under 7, a walk from 5 finds only
            // 7.
            if (seen.insert(it->second).second) {
                found.push_back(it->second);
                queue.push_back(it->second);
            }
        }
    }
    return found;
}

} // namespace platform
