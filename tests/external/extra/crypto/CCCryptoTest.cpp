// The crypto helpers as scripts and native code use them: AES-256 known answers (from
// `openssl enc -aes-256-ecb -nosalt -K <key as hex, zero-padded to 32 bytes>`), key
// handling and failures, Base64, MD5 and XXTEA.
#include <cstring>
#include <string>

#include "external/extra/crypto/CCCrypto.h"
#include "external/extra/crypto/base64/libbase64.h"
#include "lua/LuaEngineFixture.h"
#include "support/MisuseCheck.h"

using namespace fennec::extra;

namespace fennec_test {
namespace {

// Checks the crypto functions mostly through Lua: each case is a script expression that the
// fixture evaluates to text, so binary results and nil alike can be compared with a known string.
// SetUp loads a helper that turns binary strings into hex digits for this purpose. The cases of a
// table run one after another in the same engine, each under a trace that names it. Direct C++
// calls cover what a script does not pass: output buffers and their sizes.
const char kHelpers[] = R"(
function hex(s)
  if s == nil then return 'nil' end
  return (s:gsub('.', function(c) return string.format('%02x', c:byte()) end))
end
)";

class CCCryptoTest : public LuaEngineFixture
{
protected:
    void SetUp() override
    {
        LuaEngineFixture::SetUp();
        // Loaded after the base SetUp, which provides the engine. In hex() the parentheses around
        // gsub drop its second result, the number of replacements, so a call yields exactly one
        // value.
        engine->executeString(kHelpers);
    }
};

TEST_F(CCCryptoTest, Aes256MatchesTheReferenceCipherAndRoundTrips)
{
    // Padding always adds 1 to 16 bytes: 11 bytes fill up to one block, while 0 and 16 bytes gain
    // a whole block of padding. ECB enciphers equal blocks alike, so the second half of the last
    // answer is the whole first answer.
    const struct {
        const char* plain;
        const char* cipherHex;
    } cases[] = {
        { "", "0c458870f995bfafeb20b808c410e521" },
        { "hello world", "cab9d6c26307e15a3ed57f1063801b2f" },
        { "0123456789abcdef", "e0766733654471a3d65b2027ed70527c0c458870f995bfafeb20b808c410e521" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain);
        const std::string plain = std::string("'") + c.plain + "'";
        EXPECT_EQ(eval("hex(CCCrypto:encryptAES256(" + plain + ", #" + plain + ", 'fennec-key', 10))"), c.cipherHex);
        // Two hex digits make a byte, so 32 digits give a cipher length of 16 and 64 give 32. The
        // empty text deciphers to nil, and nil == '' is false in Lua.
        EXPECT_EQ(eval("CCCrypto:decryptAES256(CCCrypto:encryptAES256(" + plain + ", #" + plain +
                       ", 'fennec-key', 10), " + std::to_string(strlen(c.cipherHex) / 2) + ", 'fennec-key', 10) == " +
                       plain),
                  strlen(c.plain) == 0 ? "false" : "true");
    }
    // Deciphering the padding block alone leaves nothing: nil, as every empty result.
    EXPECT_EQ(eval("CCCrypto:decryptAES256(CCCrypto:encryptAES256('', 0, 'k', 1), 16, 'k', 1)"), "nil");
    EXPECT_EQ(eval("CCCrypto:getAES256KeyLength()"), "32");
}

TEST_F(CCCryptoTest, KeysArePaddedWithZeroBytesOrCutTo32Bytes)
{
    // 5 key bytes and 27 zero bytes make the full 32. The doubled backslash leaves the escape for
    // Lua to read.
    EXPECT_EQ(eval("CCCrypto:encryptAES256('data', 4, 'short', 5) == "
                   "CCCrypto:encryptAES256('data', 4, 'short' .. string.rep('\\0', 27), 32)"),
              "true");
    // The two keys differ only from byte 33 on, which is past the part that counts.
    EXPECT_EQ(eval("CCCrypto:encryptAES256('data', 4, string.rep('k', 32) .. 'one', 35) == "
                   "CCCrypto:encryptAES256('data', 4, string.rep('k', 32) .. 'two', 35)"),
              "true");
    // The counterpart to the equalities above, which would also hold if the key were ignored.
    EXPECT_EQ(eval("CCCrypto:encryptAES256('data', 4, 'short', 5) == CCCrypto:encryptAES256('data', 4, 'shorT', 5)"),
              "false");
}

TEST_F(CCCryptoTest, LengthsAreBoundedByTheirStrings)
{
    // A length past the end is cut to the string (400 becomes 4, 300 becomes 3) and a shorter one
    // is taken as given. A negative data length or a key length of zero yields nil.
    const struct {
        const char* expression;
        const char* result;
    } cases[] = {
        { "CCCrypto:encryptAES256('data', 400, 'key', 300) == CCCrypto:encryptAES256('data', 4, 'key', 3)", "true" },
        { "CCCrypto:encryptAES256('data', 2, 'key', 3) == CCCrypto:encryptAES256('da', 2, 'key', 3)", "true" },
        { "CCCrypto:encryptAES256('data', 4, 'key', 0)", "nil" },
        { "CCCrypto:encryptAES256('data', -1, 'key', 3)", "nil" },
        { "CCCrypto:encryptXXTEA('data', 4, 'key', 0)", "nil" },
        { "CCCrypto:encryptXXTEA('data', -4, 'key', 3)", "nil" },
        { "CCCrypto:encodeBase64('abc', -1)", "nil" },
        { "CCCrypto:encodeBase64('abc', 99)", "YWJj" },
        { "CCCrypto:encodeBase64('abc', 2)", "YWI=" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(eval(c.expression), c.result);
    }
}

TEST_F(CCCryptoTest, FailedDecryptionIsNilWithTheCipherStatusLogged)
{
    // The first case cuts a 32-byte cipher to its first block, whose last plain byte is 'f', 102,
    // more than the 16 a padding byte can be. The second has 15 bytes, no multiple of the block
    // size.
    const struct {
        const char* expression;
        const char* log;
    } cases[] = {
        // One whole block whose plaintext ends in 'f': no valid padding.
        { "CCCrypto:decryptAES256(CCCrypto:encryptAES256('0123456789abcdef', 16, 'fennec-key', 10):sub(1, 16), 16, "
          "'fennec-key', 10)",
          "[CCCrypto] cryptAES256(Decrypt) decode error" },
        { "CCCrypto:decryptAES256('fifteen bytes..', 15, 'fennec-key', 10)",
          "[CCCrypto] cryptAES256(Decrypt) alignment error" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        // logOf() returns the log, so the value of the expression travels through a global.
        const std::string log = logOf(std::string("result = tostring(") + c.expression + ")");
        EXPECT_EQ(globalString("result"), "nil");
        EXPECT_NE(log.find(c.log), std::string::npos) << log;
        // The key must not leak into the log along with the error.
        EXPECT_EQ(log.find("fennec-key"), std::string::npos);
    }
}

TEST_F(CCCryptoTest, NativeAesNeedsRoomForTheResultAndAZeroByte)
{
    const unsigned char key[] = "key";
    unsigned char output[32];
    // The fill makes a zero at output[16] proof that the call wrote it.
    memset(output, 0xAA, sizeof(output));
    testing::internal::CaptureStdout();
    // Three bytes encipher to 16, and the closing zero takes one more: 16 bytes of room are
    // refused silently with 0, 17 are enough.
    EXPECT_EQ(CCCrypto::encryptAES256(reinterpret_cast<const unsigned char*>("abc"), 3, output, 16, key, 3), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(CCCrypto::encryptAES256(reinterpret_cast<const unsigned char*>("abc"), 3, output, 17, key, 3), 16);
    EXPECT_EQ(output[16], 0);
}

TEST_F(CCCryptoTest, Base64EncodesWithPaddingAndDecodesTheLeadingAlphabet)
{
    // Decoding stops at the first character outside the alphabet: the newline hides "ZGVm", and a
    // leading '=' leaves nothing. A lone 'Y' carries six bits, less than a byte, so it gives nil.
    const struct {
        const char* expression;
        const char* result;
    } cases[] = {
        { "CCCrypto:encodeBase64('a', 1)", "YQ==" },
        { "CCCrypto:encodeBase64('ab', 2)", "YWI=" },
        { "CCCrypto:encodeBase64('abc', 3)", "YWJj" },
        { "#CCCrypto:encodeBase64('abc', 3)", "4" },
        { "CCCrypto:encodeBase64('\\0\\255\\1', 3)", "AP8B" },
        { "CCCrypto:decodeBase64('YWJj\\nZGVm')", "abc" },
        { "CCCrypto:decodeBase64('YWI=')", "ab" },
        { "CCCrypto:decodeBase64('Y')", "nil" },
        { "CCCrypto:decodeBase64('')", "nil" },
        { "CCCrypto:decodeBase64('=YWJj')", "nil" },
        { "hex(CCCrypto:decodeBase64('AP8B'))", "00ff01" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(eval(c.expression), c.result);
    }
    // Decoded lengths of the first 2 to 8 characters of "YWJjZGVm" ("abcdef").
    const int lengths[] = { 1, 2, 3, 3, 4, 5, 6 };
    // A character carries six bits and only whole bytes count: 5 characters are 30 bits, so 3
    // bytes, and 6 are 36 bits, so 4.
    for (int n = 2; n <= 8; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(eval("#CCCrypto:decodeBase64(('YWJjZGVm'):sub(1, " + std::to_string(n) + "))"),
                  std::to_string(lengths[n - 2]));
        char buffer[16];
        const std::string text = std::string("YWJjZGVm").substr(0, n);
        EXPECT_EQ(Base64decode(buffer, text.c_str()), lengths[n - 2]);
        // The length function may overestimate but must leave room for the closing zero byte,
        // hence the + 1.
        EXPECT_GE(Base64decode_len(text.c_str()), lengths[n - 2] + 1);
    }
    EXPECT_EQ(Base64encode_len(0), 1);
    EXPECT_EQ(Base64decode_len(""), 1);
}

TEST_F(CCCryptoTest, EncodeBase64IntoTooSmallABufferIsAMisuse)
{
    // "abc" encodes to 4 characters and a closing zero, so this buffer is one byte short.
    char output[4];
    EXPECT_MISUSE(CCCrypto::encodeBase64(reinterpret_cast<const unsigned char*>("abc"), 3, output, sizeof(output)),
                  "CCCrypto::encodeBase64() - outputBufferLength too small");
}

TEST_F(CCCryptoTest, Md5GivesTheDigestAsHexOrRawBytes)
{
    EXPECT_EQ(eval("CCCrypto:MD5('abc', false)"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(eval("hex(CCCrypto:MD5('abc', true))"), "900150983cd24fb0d6963f7d28e17f72");
    // MD5 takes no length from the script and ends at the first zero byte, so this is the digest
    // of 'abc'.
    EXPECT_EQ(eval("CCCrypto:MD5('abc\\0def', false)"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(eval("CCCrypto:MD5('', false)"), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST_F(CCCryptoTest, XxteaRoundTripsAndRefusesWhatItCannotDecipher)
{
    // The second encryption only supplies the cipher's length. The zero byte inside the text must
    // survive both ways.
    EXPECT_EQ(eval("CCCrypto:decryptXXTEA(CCCrypto:encryptXXTEA('a\\0b secret', 10, 'key', 3), "
                   "#CCCrypto:encryptXXTEA('a\\0b secret', 10, 'key', 3), 'key', 3) == 'a\\0b secret'"),
              "true");
    EXPECT_EQ(eval("CCCrypto:encryptXXTEA('a\\0b secret', 10, 'key', 3) ~= 'a\\0b secret'"), "true");
    EXPECT_EQ(eval("CCCrypto:decryptXXTEA('not enciphered at all', 21, 'key', 3)"), "nil");
    // A missing key length is a script error, which runLua() returns as text, unlike the zero
    // length above that gives nil.
    EXPECT_NE(runLua("CCCrypto:encryptXXTEA('a', 1, 'key')"), "");
}

} // namespace
} // namespace fennec_test
