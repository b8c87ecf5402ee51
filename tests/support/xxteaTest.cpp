// XXTEA enciphering with the length framing: sizes, key fitting, wrong keys and short input.
#include "support/xxtea.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Runs XXTEA round trips through two string wrappers and drives the bare word cipher directly,
// checking sizes, key fitting and refusals. The ciphertext from encrypt goes back into decrypt,
// which turns a null result into false and otherwise fills the caller's string. Both wrappers copy
// the returned buffer by its reported length and then free it with free, so the tests handle plain
// strings.
std::string encrypt(const std::string& data, const std::string& key)
{
    xxtea_long length = 0;
    unsigned char* out = xxtea_encrypt(reinterpret_cast<const unsigned char*>(data.data()),
                                       static_cast<xxtea_long>(data.size()),
                                       reinterpret_cast<const unsigned char*>(key.data()),
                                       static_cast<xxtea_long>(key.size()), &length);
    EXPECT_NE(nullptr, out);
    EXPECT_EQ(0, out[length]) << "result is followed by a zero byte";
    // The length is passed explicitly because ciphertext may hold zero bytes, at which a C string
    // copy would stop.
    std::string result(reinterpret_cast<char*>(out), length);
    free(out);
    return result;
}

// Returns false when deciphering gives NULL.
bool decrypt(const std::string& data, const std::string& key, std::string* plain)
{
    // Starts nonzero so that the check on the null path shows the call itself wrote 0.
    xxtea_long length = 99;
    unsigned char* out = xxtea_decrypt(reinterpret_cast<const unsigned char*>(data.data()),
                                       static_cast<xxtea_long>(data.size()),
                                       reinterpret_cast<const unsigned char*>(key.data()),
                                       static_cast<xxtea_long>(key.size()), &length);
    if (out == nullptr) {
        EXPECT_EQ(0u, length);
        return false;
    }
    EXPECT_EQ(0, out[length]);
    plain->assign(reinterpret_cast<char*>(out), length);
    free(out);
    return true;
}

TEST(xxteaTest, BlockCipherMatchesPublishedVector)
{
    // All-zero key and two zero words, the reference implementation's first test vector.
    uint32_t words[2] = {0, 0};
    const uint32_t key[4] = {0, 0, 0, 0};
    fennec::xxteaEncipherWords(words, 2, key);
    EXPECT_EQ(0x053704abu, words[0]);
    EXPECT_EQ(0x575d8c80u, words[1]);
    fennec::xxteaDecipherWords(words, 2, key);
    EXPECT_EQ(0u, words[0]);
    EXPECT_EQ(0u, words[1]);
}

TEST(xxteaTest, CiphertextSizeCarriesALengthWord)
{
    // Plain bytes round up to whole 4-byte words and one more word carries the length: 5 bytes
    // take 2 + 1 words, so 12 bytes.
    const struct { size_t plain; size_t cipher; } sizes[] = {{0, 4}, {1, 8}, {4, 8}, {5, 12}, {8, 12}, {9, 16}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.plain);
        std::string plain(s.plain, 'x');
        std::string cipher = encrypt(plain, "key");
        EXPECT_EQ(s.cipher, cipher.size());
        std::string back;
        if (s.plain == 0) {
            EXPECT_EQ(std::string(4, '\0'), cipher) << "a lone length word is not enciphered";
            EXPECT_FALSE(decrypt(cipher, "key", &back));
        } else {
            ASSERT_TRUE(decrypt(cipher, "key", &back));
            EXPECT_EQ(plain, back);
        }
    }
}

TEST(xxteaTest, KeyIsFittedToSixteenBytes)
{
    const std::string data = "print('hello from an enciphered chunk')";
    EXPECT_EQ(encrypt(data, std::string("0123456789abc") + std::string(3, '\0')),
              encrypt(data, "0123456789abc"));
    // Key bytes past the sixteenth have no effect, while the next check shows that the sixteenth
    // itself counts.
    EXPECT_EQ(encrypt(data, "0123456789abcdef"), encrypt(data, "0123456789abcdefGHIJ"));
    EXPECT_NE(encrypt(data, "0123456789abcdef"), encrypt(data, "0123456789abcdeF"));
}

TEST(xxteaTest, WrongKeyShortAndEmptyInputGiveNull)
{
    const std::string cipher = encrypt("the quick brown fox jumps over the lazy dog", "right key");
    std::string plain;
    EXPECT_FALSE(decrypt(cipher, "wrong key", &plain));
    EXPECT_FALSE(decrypt(cipher.substr(0, 4), "right key", &plain));
    EXPECT_FALSE(decrypt("", "right key", &plain));
    // The 43-byte text enciphers to 48 bytes. Cutting 4 leaves 44, still whole words, so the size
    // alone does not give the cut away.
    EXPECT_FALSE(decrypt(cipher.substr(0, cipher.size() - 4), "right key", &plain));

    xxtea_long length = 7;
    EXPECT_EQ(nullptr, xxtea_decrypt(nullptr, 0, nullptr, 0, &length));
    EXPECT_EQ(0u, length);
}

} // namespace
