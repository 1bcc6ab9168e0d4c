#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Shell/PaletteCommand.h"

namespace quillmere {

// Ranks the palette's commands against the typed query.
//
// Matching forgives case, accents and character width, prefers matches at
// the start of a text and of its words, takes scattered letters as a last
// resort, searches the category title and the keywords as well as the title,
// and lifts recently used commands. The texts of every command are prepared
// once, when the palette opens; a keystroke folds and splits only the query.
//
// Score bands of one token against one text: prefix 901 to 1000, word start
// 750 to 800, substring 600, scattered letters 300 to 500.
//
// Positions count user-perceived characters (grapheme clusters), compared
// after folding and canonical composition. Pure functions; main thread by
// convention only.
struct CommandMatcher {
    // One searchable text of a command.
    struct SearchText {
        std::string folded;
        // The grapheme clusters of `folded`, in order.
        std::vector<std::string> characters;
        // Ascending positions in `characters` at which a word begins.
        std::vector<int> wordStarts;
        // Subtracted from the text's score.
        int penalty = 0;

        SearchText() = default;
        SearchText(std::string folded, int penalty);
    };

    // One command ready for matching: its title (penalty 0), its category
    // title followed by its title (50), and each keyword followed by its
    // title (100), in that order.
    struct Entry {
        PaletteCommand command;
        std::vector<SearchText> texts;

        explicit Entry(PaletteCommand command);
    };

    // Case, diacritic and width folding without a locale; punctuation,
    // spaces and digits stay as they are.
    static std::string fold(std::string_view text);
    // The grapheme clusters of `text`, each in composed form.
    static std::vector<std::string> characters(std::string_view text);
    // Positions of letters or numbers that follow none (or begin the text).
    static std::vector<int> wordStarts(const std::vector<std::string>& characters);

    static std::vector<Entry> entries(const std::vector<PaletteCommand>& commands);

    // The score of one folded query token against one text, or none when the
    // token's characters do not even occur in order.
    static std::optional<int> score(std::string_view token, const SearchText& text);

    // The commands to show for the raw query, in display order. An empty
    // query (or one of whitespace only) lists the recent commands first and
    // then the rest in catalog order. Otherwise every entry with a matching
    // text, by score plus the recent bonus, ties in catalog order.
    // `recentIDs` are most recent first.
    static std::vector<PaletteCommand> results(std::string_view query,
                                               const std::vector<Entry>& entries,
                                               const std::vector<std::string>& recentIDs);
};

}  // namespace quillmere
