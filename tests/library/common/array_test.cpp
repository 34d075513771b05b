/*
 * Checks the one-based containers and fixed-size text types. Array1 and Array2 take indices from 1
 * and store Array2 column by column. BitArray1 keeps each bit apart across its word edges. Logical
 * maps true to the word -1 and reads a word by its lowest bit. FixedText pads, truncates and trims
 * to its width.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "common/array1.h"
#include "common/fixed_text.h"

using namespace qelta;

namespace {

TEST(Arrays, CountFromOneAndStoreColumnByColumn) {
    Array1<int, 4> a{};
    // a(1) lands at data()[0] and a(4) at data()[3]: the offset is the index minus one.
    a(1) = 11;
    a(4) = 44;
    EXPECT_EQ(a.data()[0], 11);
    EXPECT_EQ(a.data()[3], 44);

    constexpr int N = 3, M = 2;
    Array2<int, N, M> b{};
    for (int k = 1; k <= M; ++k)
        for (int i = 1; i <= N; ++i) b(i, k) = 10 * i + k;
    // Element (i,k) sits at (k-1)*N + i-1: 11 21 31 12 22 32.
    const int expected[] = {11, 21, 31, 12, 22, 32};
    for (int j = 0; j < N * M; ++j) EXPECT_EQ(b.data()[j], expected[j]) << "offset " << j;
}

TEST(Arrays, BitsAreIndependentAcrossWordEdges) {
    // Numbers on both sides of the 64-bit word edges, and the last.
    BitArray1<130> bits{};
    const int marked[] = {1, 64, 65, 128, 129, 130};
    for (int i : marked) bits.set(i, true);
    for (int i = 1; i <= 130; ++i)
        EXPECT_EQ(bits(i), std::find(std::begin(marked), std::end(marked), i) != std::end(marked)) << "bit " << i;
    // Clearing bit 64 must leave bit 65 across the word edge, and bit 1 in the same word, set.
    bits.set(64, false);
    EXPECT_FALSE(bits(64));
    EXPECT_TRUE(bits(65));
    EXPECT_TRUE(bits(1));
    bits.clear();
    for (int i = 1; i <= 130; ++i) EXPECT_FALSE(bits(i)) << "bit " << i;
}

#ifdef QELTA_CHECK_BOUNDS
TEST(Arrays, IndexOutsideStops) {
    Array2<int, 3, 2> b{};
    EXPECT_DEATH(b(4, 1) = 0, "index 4 outside 1\\.\\.3");
    EXPECT_DEATH(b(1, 0) = 0, "index 0 outside 1\\.\\.2");
}
#endif

TEST(LogicalWord, TrueIsMinusOneAndTheLowestBitDecides) {
    EXPECT_EQ(Logical(true).word(), -1);
    EXPECT_EQ(Logical(false).word(), 0);
    EXPECT_EQ(Logical().word(), 0);
    const struct {
        std::int32_t word;
        bool value;
    } cases[] = {{0, false}, {1, true}, {-1, true}, {2, false}, {3, true}, {-2, false}};
    for (const auto& c : cases) EXPECT_EQ(bool(Logical::from_word(c.word)), c.value) << "word " << c.word;
}

TEST(FixedTextField, PadsTruncatesAndTrims) {
    FixedText<5> t;
    t = "ab";
    EXPECT_EQ(t.padded(), "ab   ");
    EXPECT_EQ(t.trimmed(), "ab");
    // Text longer than the width of 5 keeps only its first five characters.
    t = "abcdefg";
    EXPECT_EQ(t.padded(), "abcde");
    t = "";
    EXPECT_EQ(t.padded(), "     ");
    EXPECT_EQ(t.str(), "");
    FixedText<4> zero;  // never assigned: all NUL, trimmed like blanks
    EXPECT_EQ(zero.trimmed(), "");
}

}  // namespace
