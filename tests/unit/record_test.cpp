/*
 * Checks Record's lookups: direct reads throw MissingKeyError for absent keys, isOn treats an
 * absent key, false, zero and std::monostate as off and true or a string as on, and type
 * mismatches throw std::runtime_error.
 */
#include <gtest/gtest.h>

#include "tlibrary/record.h"

using namespace tlibrary;

TEST(Record, DirectReadFailsOnAbsentKey) {
    Record r{{"size_w", std::int64_t{29}}};
    EXPECT_EQ(r.getInt("size_w"), 29);
    EXPECT_THROW(r.getInt("size_h"), MissingKeyError);
    EXPECT_THROW(r.at("srcpic"), MissingKeyError);
}

TEST(Record, PresenceThenTruth) {
    Record r{{"ishd", false}, {"isdeblur", true}, {"isresize", std::int64_t{0}}, {"token", std::monostate{}},
             {"srcpic", std::string("a")}};
    EXPECT_FALSE(r.isOn("ishd"));
    EXPECT_TRUE(r.isOn("isdeblur"));
    EXPECT_FALSE(r.isOn("isresize"));
    EXPECT_FALSE(r.isOn("issharpen"));  // absent
    EXPECT_FALSE(r.isOn("token"));
    EXPECT_TRUE(r.isOn("srcpic"));
}

TEST(Record, NumericReadsConvertBetweenWholeAndReal) {
    Record r{{"a", 1.9}, {"b", -1.9}, {"c", std::int64_t{3}}, {"t", std::string("x")}};
    // 1.9 reads as 1 and -1.9 as -1, so a real number becomes whole by truncating toward zero, not
    // by flooring.
    EXPECT_EQ(r.getInt("a"), 1);
    EXPECT_EQ(r.getInt("b"), -1);
    EXPECT_DOUBLE_EQ(r.getDouble("c"), 3.0);
    EXPECT_THROW(r.getInt("t"), std::runtime_error);
    EXPECT_THROW(r.getString("c"), std::runtime_error);
}
