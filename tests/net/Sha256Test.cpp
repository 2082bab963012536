/*
 * Checks the SHA-256 digest against known messages, and the hex parser against good and bad input.
 * Feeding a message in pieces must give the same digest as feeding it whole.
 */
#include "platform/net/Sha256.h"

#include <gtest/gtest.h>

using kami::Sha256;

// The published test vectors, each fed whole and in pieces of awkward sizes (the message is split
// across the 64-byte blocks and the padding falls into a block of its own or not).
TEST(Sha256, KnownDigestsWholeAndInPieces) {
    const struct {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        // Cut to twenty characters, or the million-letter message would fill the failure output.
        SCOPED_TRACE(c.message.substr(0, 20));
        Sha256 whole;
        whole.Update(c.message);
        EXPECT_EQ(Sha256::Hex(whole.Final()), c.digest);
        for (std::size_t piece : {1u, 7u, 63u, 64u, 65u, 4096u}) {
            Sha256 pieces;
            // For the empty message the loop does not run, so Final is tested without an Update
            // before it. The last piece may be short: "abc" in sevens is one piece of three.
            for (std::size_t at = 0; at < c.message.size(); at += piece)
                pieces.Update(std::string_view(c.message).substr(at, piece));
            EXPECT_EQ(Sha256::Hex(pieces.Final()), c.digest) << "pieces of " << piece;
        }
    }
}

TEST(Sha256, ParseHexTakesOnlySixtyFourHexDigits) {
    const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    auto parsed = Sha256::ParseHex(abc);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(Sha256::Hex(*parsed), abc);
    std::string upper = abc;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(Sha256::ParseHex(upper), parsed);
    // Lengths 0, 63 and 65 are refused, and so are 64 characters with a wrong one at either end:
    // spaces and newlines are not trimmed.
    for (const std::string& bad : {std::string(), abc.substr(1), abc + "0", "g" + abc.substr(1),
                                   " " + abc.substr(1), abc.substr(0, 63) + "\n"})
        EXPECT_FALSE(Sha256::ParseHex(bad)) << bad;
}
