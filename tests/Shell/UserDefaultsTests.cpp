/*
 * Pins how the typed readers of the in-memory defaults store turn one stored value into a boolean,
 * an integer, a string or data, and how registered defaults fill in for a key that holds nothing.
 * The first test is a table: a row gives a stored value, or none, and the four answers expected
 * for it. The second walks one key through registering, writing, removing and registering again,
 * so its steps depend on their order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "App/Foundation/InMemoryUserDefaults.h"

namespace quillmere {
namespace {

using Value = UserDefaults::Value;

TEST(UserDefaultsTests, TypedReadsConvertByExplicitRulesOnly) {
    // The string and data columns are optional so that a row can tell no text from empty text:
    // stored empty text reads back as "", a key that holds nothing as nullopt.
    const struct {
        const char* name;
        std::optional<Value> stored;
        bool boolean;
        std::int64_t integer;
        std::optional<std::string> string;
        std::optional<std::string> data;
    } cases[] = {
        {"nothing", std::nullopt, false, 0, std::nullopt, std::nullopt},
        {"true", Value(true), true, 1, std::nullopt, std::nullopt},
        {"false", Value(false), false, 0, std::nullopt, std::nullopt},
        {"an integer", Value(std::int64_t{9273}), true, 9273, std::nullopt, std::nullopt},
        {"zero", Value(std::int64_t{0}), false, 0, std::nullopt, std::nullopt},
        {"text true", Value(std::string("true")), true, 0, "true", std::nullopt},
        {"text false", Value(std::string("false")), false, 0, "false", std::nullopt},
        {"text abc is not true", Value(std::string("abc")), false, 0, "abc", std::nullopt},
        {"text True is not true", Value(std::string("True")), false, 0, "True", std::nullopt},
        {"text 1 is no boolean", Value(std::string("1")), false, 1, "1", std::nullopt},
        {"text number", Value(std::string("65535")), false, 65535, "65535", std::nullopt},
        {"text negative", Value(std::string("-4")), false, -4, "-4", std::nullopt},
        {"text with a tail", Value(std::string("80x")), false, 0, "80x", std::nullopt},
        {"text with a plus", Value(std::string("+80")), false, 0, "+80", std::nullopt},
        {"text with a space", Value(std::string(" 80")), false, 0, " 80", std::nullopt},
        {"text fraction", Value(std::string("80.5")), false, 0, "80.5", std::nullopt},
        {"text out of range", Value(std::string("99999999999999999999")), false, 0,
         "99999999999999999999", std::nullopt},
        {"empty text", Value(std::string()), false, 0, "", std::nullopt},
        {"bytes", Value(DefaultsData{"[]"}), false, 0, std::nullopt, "[]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh store for each row, so that no answer can come from the value of the row before.
        InMemoryUserDefaults defaults;
        if (c.stored) {
            defaults.setValue("key", *c.stored);
        }
        EXPECT_EQ(defaults.boolean("key"), c.boolean);
        EXPECT_EQ(defaults.integer("key"), c.integer);
        EXPECT_EQ(defaults.string("key"), c.string);
        EXPECT_EQ(defaults.data("key"), c.data);
    }
}

TEST(UserDefaultsTests, RegisteredDefaultsAnswerOnlyForKeysThatHoldNothing) {
    InMemoryUserDefaults defaults;
    defaults.registerDefaults({{"menuBar.cpu", true}, {"menuBar.cpu.style", std::string("glyphValue")}});
    EXPECT_TRUE(defaults.boolean("menuBar.cpu"));
    EXPECT_EQ(defaults.string("menuBar.cpu.style"), "glyphValue");
    // storedValue looks past the registered defaults, which is how a written value is told from a
    // fallback.
    EXPECT_FALSE(defaults.storedValue("menuBar.cpu").has_value()) << "never written";

    // A written false has to win over the registered true: what counts is that the key holds a
    // value, not which one.
    defaults.setBoolean("menuBar.cpu", false);
    EXPECT_FALSE(defaults.boolean("menuBar.cpu"));
    defaults.removeValue("menuBar.cpu");
    EXPECT_TRUE(defaults.boolean("menuBar.cpu"));
    // Registering a key again replaces its earlier default, so the answer turns from true to false
    // with nothing written.
    defaults.registerDefaults({{"menuBar.cpu", false}});
    EXPECT_FALSE(defaults.boolean("menuBar.cpu"));
}

}  // namespace
}  // namespace quillmere
