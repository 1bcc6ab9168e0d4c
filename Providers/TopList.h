#pragma once

#include <cstddef>
#include <vector>

namespace quillmere::calculation {

// A bounded list in descending order of score; equal scores keep the order
// they were inserted in. It has a namespace of its own because the
// popovers' ranked list view is a TopList too: two classes of one name in one
// namespace would share their inline members' symbols, and the linker would
// keep one of the two.
struct TopList {
    struct Entry {
        std::size_t index = 0;  // position in the current table
        double score = 0;
        double cpu = 0;
        double watts = 0;

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    explicit TopList(std::size_t capacity) : capacity(capacity) { entries.reserve(capacity); }

    void insert(std::size_t index, double score, double cpu, double watts) {
        if (capacity == 0) {
            return;
        }
        if (entries.size() == capacity) {
            if (!(score > entries.back().score)) {
                return;
            }
            entries.pop_back();
        }
        std::size_t position = entries.size();
        while (position > 0 && entries[position - 1].score < score) {
            --position;
        }
        entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(position),
                       Entry{index, score, cpu, watts});
    }

    std::vector<Entry> entries;
    std::size_t capacity;
};

}  // namespace quillmere::calculation
