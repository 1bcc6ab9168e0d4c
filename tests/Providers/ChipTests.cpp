/*
 * Checks how a processor's brand text becomes a chip name, generation and tier, and how Linux
 * finds that text. The first group parses literal strings and takes the result through JSON and
 * back. The second points LinuxChipSource at recorded machine trees or at small trees built for
 * one case, and some of its results go on into Chip::fromBrandString, so both steps are tested as
 * a chain. Parsing does not fail on unknown text: it leaves the generation empty and falls back to
 * the base tier.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <nlohmann/json.hpp>

#include "Platform/CodingError.h"
#include "Platform/SystemRoot.h"
#include "Providers/Chip.h"
#include "Providers/LinuxChipSource.h"
#include "TempTree.h"

namespace quillmere {
namespace {

using Tier = Chip::Tier;

// Generation and tier are found independently, so a text can have one without the other: "Mac Pro"
// has no M word but still gives pro, and "Apple M2 M3" has no tier word but still gives 2. The
// number must fill the rest of its word and fit in 64 bits, with at most one sign before it.
TEST(ChipTests, BrandTextsGiveGenerationAndTier) {
    struct Case {
        const char* brand;
        std::optional<std::int64_t> generation;
        Tier tier;
    };
    const Case cases[] = {
        {"Apple M1", 1, Tier::base},
        {"Apple M1 Max", 1, Tier::max},
        {"Apple M2 PRO", 2, Tier::pro},  // the tier word's case is ignored
        {"Apple M3 Ultra", 3, Tier::ultra},
        {"  Apple  M3  Pro ", 3, Tier::pro},  // runs of spaces make no words
        {"Apple M10", 10, Tier::base},
        {"Apple M+4 Max", 4, Tier::max},
        {"Apple M-1", -1, Tier::base},
        {"Apple M4 Pro (Engineering Sample)", 4, Tier::base},  // the last word decides
        {"Apple M2 M3", 2, Tier::base},  // the first M word gives the generation
        {"Apple M", std::nullopt, Tier::base},
        {"Apple Mx", std::nullopt, Tier::base},
        {"Apple M2X", std::nullopt, Tier::base},
        {"Apple m2 Max", std::nullopt, Tier::max},  // only a capital M
        {"Apple M+ Pro", std::nullopt, Tier::pro},
        {"Apple M+-2", std::nullopt, Tier::base},
        {"Apple M--2", std::nullopt, Tier::base},
        {"Apple M 2", std::nullopt, Tier::base},
        {"Apple M12345678901234567890", std::nullopt, Tier::base},  // beyond 64 bits
        {"Apple M9223372036854775807", INT64_MAX, Tier::base},
        {"Apple M-9223372036854775808", INT64_MIN, Tier::base},
        {"Apple M\xD9\xA3", std::nullopt, Tier::base},  // an Arabic-Indic three is no digit
        {"Apple M1\tPro", std::nullopt, Tier::base},    // only spaces separate words
        {"12th Gen Intel(R) Core(TM) i5-1235U", std::nullopt, Tier::base},
        {"Intel(R) Xeon(R) Max", std::nullopt, Tier::max},
        {"Mac Pro", std::nullopt, Tier::pro},
        {"", std::nullopt, Tier::base},
        {"   ", std::nullopt, Tier::base},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.brand);
        const Chip chip = Chip::fromBrandString(c.brand);
        // The name stays exactly as given, with its leading and doubled spaces, even though the
        // parser skips them when it looks for words.
        EXPECT_EQ(chip.name, c.brand);
        EXPECT_EQ(chip.generation, c.generation);
        EXPECT_EQ(chip.tier, c.tier);
    }
}

TEST(ChipTests, CodesWithoutAnAbsentGeneration) {
    const Chip max = Chip::fromBrandString("Apple M2 Max");
    const nlohmann::json coded = max;
    EXPECT_EQ(coded,
              nlohmann::json::parse(R"({"name":"Apple M2 Max","generation":2,"tier":"max"})"));
    EXPECT_EQ(coded.get<Chip>(), max);

    // A missing generation leaves its key out instead of writing null, and decoding accepts the
    // absent key, so the chip comes back equal.
    const Chip intel = Chip::fromBrandString("Intel");
    const nlohmann::json noGeneration = intel;
    EXPECT_FALSE(noGeneration.contains("generation"));
    EXPECT_EQ(noGeneration.get<Chip>(), intel);

    // In order: an unknown tier, a missing tier, a fractional generation and an array in place of
    // an object. The tier is required while the generation may be absent, and each failure must
    // surface as DecodingError, not as the JSON library's own exception.
    for (const char* bad : {R"({"name":"x","tier":"mega"})", R"({"name":"x"})",
                            R"({"name":"x","generation":1.5,"tier":"pro"})", R"([])"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(nlohmann::json::parse(bad).get<Chip>(), DecodingError);
    }
}

TEST(ChipTests, TiersAreListedAndCodedByTheirRawText) {
    ASSERT_EQ(Chip::allTiers.size(), 4u);
    const char* raw[] = {"base", "pro", "max", "ultra"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rawValue(Chip::allTiers[i]), raw[i]);
        EXPECT_EQ(parseChipTier(raw[i]), Chip::allTiers[i]);
    }
    // Raw tier text is matched with its case, unlike the tier word of a brand text, where "PRO"
    // also gives pro.
    EXPECT_FALSE(parseChipTier("Pro").has_value());
}

TEST(LinuxChipSourceTests, BrandTextOfEachMachine) {
    struct Case {
        const char* machine;
        const char* brand;
        std::optional<std::int64_t> generation;
        Tier tier;
    };
    const Case cases[] = {
        {"laptop", "12th Gen Intel(R) Core(TM) i5-1235U", std::nullopt, Tier::base},
        {"amd-desktop", "AMD Ryzen 7 5800X 8-Core Processor", std::nullopt, Tier::base},
        {"container", "AMD EPYC", std::nullopt, Tier::base},
        // arm64 has no model name: the devicetree's SoC code names the chip.
        {"asahi-m1", "Apple M1", 1, Tier::base},
        {"server", "", std::nullopt, Tier::base},  // no cpuinfo recorded at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        // SystemRoot makes the source look below the recorded machine's directory, so the result
        // does not depend on the computer that runs the test.
        const std::string brand = LinuxChipSource::brandString(
            SystemRoot(std::string(QUILLMERE_SYSTEM_FIXTURES "/") + c.machine));
        EXPECT_EQ(brand, c.brand);
        const Chip chip = Chip::fromBrandString(brand);
        EXPECT_EQ(chip.generation, c.generation);
        EXPECT_EQ(chip.tier, c.tier);
    }
}

TEST(LinuxChipSourceTests, EverySoCCodeOfTheTableAndNoOther) {
    const std::pair<const char*, const char*> table[] = {
        {"apple,t8103", "Apple M1"},     {"apple,t6000", "Apple M1 Pro"},
        {"apple,t6001", "Apple M1 Max"}, {"apple,t6002", "Apple M1 Ultra"},
        {"apple,t8112", "Apple M2"},     {"apple,t6020", "Apple M2 Pro"},
        {"apple,t6021", "Apple M2 Max"}, {"apple,t6022", "Apple M2 Ultra"}};
    for (const auto& [code, brand] : table) {
        EXPECT_EQ(LinuxChipSource::socBrand(code), brand) << code;
    }
    // The whole code must match: the bare "t8103" without its vendor prefix gives nothing, and
    // neither does a well-formed code that is not in the table.
    for (const char* other : {"apple,t8122", "apple,j274", "apple,arm-platform", "t8103", ""}) {
        EXPECT_FALSE(LinuxChipSource::socBrand(other).has_value()) << other;
    }
}

TEST(LinuxChipSourceTests, OddFilesGiveTheEmptyOrARepairedText) {
    struct Case {
        const char* name;
        const char* cpuinfo;     // nullptr: no file
        std::string compatible;  // empty: no file
        const char* brand;
    };
    // The compatible texts that hold zero bytes are built with an explicit length, because a
    // string made from the plain literal would end at the first zero and lose the entries behind
    // it. In the repaired case each invalid byte becomes its own U+FFFD, EF BF BD in UTF-8, so two
    // bad bytes give two replacement characters.
    const Case cases[] = {
        {"model name without value", "processor\t: 0\nmodel name\t:\n", "", ""},
        {"invalid UTF-8 repaired", "model name\t: Chip \xFF\xFE X\n", "",
         "Chip \xEF\xBF\xBD\xEF\xBF\xBD X"},
        {"first model name wins", "model name : A\nmodel name : B\n", "", "A"},
        {"unknown SoC", nullptr, std::string("apple,j999\0apple,t9999\0", 24), ""},
        {"SoC code without terminator", "processor : 0\n", "apple,t6001", "Apple M1 Max"},
        {"model name beats the devicetree", "model name : Board\n",
         std::string("apple,t8103\0", 12), "Board"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempTree tree;
        // A file is written only when the case has one, so a missing cpuinfo and a cpuinfo without
        // a model name are separate cases.
        if (c.cpuinfo != nullptr) {
            tree.write("/proc/cpuinfo", c.cpuinfo);
        }
        if (!c.compatible.empty()) {
            tree.write("/sys/firmware/devicetree/base/compatible", c.compatible);
        }
        EXPECT_EQ(LinuxChipSource::brandString(SystemRoot(tree.root())), c.brand);
    }
}

}  // namespace
}  // namespace quillmere
