// The keyed digest is plain BLAKE2b (any other tool can make it again), and it moves with
// both the key and the text.

#include "engine/keyed_digest.h"

#include <gtest/gtest.h>

namespace kalvor::engine {
namespace {

TEST(KeyedDigest, IsBlake2bUnderTheDigestOfTheKeyAndMovesWithKeyAndText) {
  // Python: blake2b(text, digest_size=32, key=blake2b(key, digest_size=32).digest()).
  EXPECT_EQ(keyedDigestHex("test-device-0001", "reward allocation 12"),
            "f0d83d443da70e1f2b5c1135f91e95bc6686bd78f3f09e5f78f8649271b10853");
  EXPECT_EQ(keyedDigestHex("", "reward allocation 12"),
            "9e5f9a5e6aec84478094c666309b65137133c58cadf05700d7ab6664d0884b48");
  const std::string base = keyedDigestHex("test-device-0001", "reward allocation 12");
  EXPECT_EQ(keyedDigestHex("test-device-0001", "reward allocation 12"), base);
  EXPECT_NE(keyedDigestHex("test-device-0002", "reward allocation 12"), base);
  EXPECT_NE(keyedDigestHex("test-device-0001", "reward allocation 13"), base);
  EXPECT_EQ(base.find("test-device"), std::string::npos);
}

TEST(KeyedDigest, ARandomValueIsHexOfItsLengthAndNeverRepeats) {
  const std::string a = randomHex(16), b = randomHex(16);
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
  EXPECT_EQ(randomHex(0), "");
}

}  // namespace
}  // namespace kalvor::engine
