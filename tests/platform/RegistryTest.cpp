/*
 * Exercises RegKey against a scratch key from the ScratchHive fixture. Most tests write through
 * one handle and read back through another opened by path. They cover embedded NULs and line
 * breaks, the full DWORD range, rewrites that change a value's type, keys made along the way, and
 * the errors thrown for missing keys, read-only handles and closed handles.
 */
#include "ScratchHive.h"

#include "platform/Error.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::RegKey;
using platform::RegType;

namespace
{

class Registry : public testing::Test
{
protected:
    // Each test gets its own fixture object, so keys made in one test do not reach another.
    ScratchHive hive;
};

TEST_F(Registry, ValuesReadBackWithTheirTypesThroughANewHandle)
{
    const std::string key = hive.key("渲染农场");
    {
        // The inner scope destroys the writing handle before the key is reopened, so the reads
        // below go through a fresh handle and not the one that wrote.
        RegKey k = RegKey::create(key);
        k.set_string("DisplayName", "Vantora渲染农场");
        k.set_string("InstallLocation", R"(D:\Games dir\"q"\VtClient)");
        k.set_string("Empty", "");
        k.set_dword("EstimatedSize", 204800);
        // The largest 32-bit value checks that the top of the DWORD range survives the round trip
        // intact.
        k.set_dword("Max", 0xFFFFFFFFu);
    }
    const RegKey k = RegKey::open(key);
    const auto name = k.query("DisplayName");
    EXPECT_EQ(name.type, RegType::String);
    EXPECT_EQ(name.text, "Vantora渲染农场");
    EXPECT_EQ(k.query("InstallLocation").text, R"(D:\Games dir\"q"\VtClient)");
    EXPECT_EQ(k.query("Empty").type, RegType::String);
    EXPECT_EQ(k.query("Empty").text, "");
    const auto size = k.query("EstimatedSize");
    EXPECT_EQ(size.type, RegType::DWord);
    EXPECT_EQ(size.dword, 204800u);
    EXPECT_EQ(k.query("Max").dword, 0xFFFFFFFFu);
    // Value and key names compare without regard to case, as Windows does.
    EXPECT_EQ(k.query("displayname").text, "Vantora渲染农场");
    // The key is reopened from a second hive.key call, so this also relies on the same leaf giving
    // the same path each time.
    EXPECT_EQ(RegKey::open(hive.key("渲染农场")).query("ESTIMATEDSIZE").dword, 204800u);
}

TEST_F(Registry, StringsWithLineBreaksOrNulReadBackWhole)
{
    // Only the stored terminator goes on the way back; a NUL that the text ends in is part of it.
    const std::vector<std::string> texts = {
        std::string("a\0b", 3), std::string("a\0", 2), std::string("a\0\0", 3),
        std::string("\0", 1),   "line\r\nnext\n",      "\"[HKEY_CURRENT_USER\\Forged]\"\n中文 😀\ttab",
    };
    RegKey k = RegKey::create(hive.key("k"));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // Value names follow the vector index, so the `<< i` in a failure message points straight
        // at the text that came back wrong.
        k.set_string("v" + std::to_string(i), texts[i]);
    }
    const RegKey again = RegKey::open(hive.key("k"));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(again.query("v" + std::to_string(i)).text, texts[i]) << i;
    }
}

TEST_F(Registry, RewriteReplacesTheValueAndMayChangeItsType)
{
    RegKey k = RegKey::create(hive.key("k"));
    k.set_string("A", "first");
    k.set_string("A", "second");
    EXPECT_EQ(k.query("A").text, "second");
    // A DWORD written over a string value replaces both its type and its data instead of failing.
    k.set_dword("A", 7);
    EXPECT_EQ(k.query("A").type, RegType::DWord);
    EXPECT_EQ(k.query("A").dword, 7u);
}

TEST_F(Registry, CreateMakesMissingKeysOnTheWayAndKeepsAnExistingKey)
{
    // The key is three levels deep and nothing above it exists yet, so create must make a and a\b
    // on the way.
    RegKey::create(hive.key("a\\b\\c")).set_string("deep", "1");
    EXPECT_NO_THROW(RegKey::open(hive.key("a")));
    EXPECT_NO_THROW(RegKey::open(hive.key("a\\b")));
    // Creating a key that already exists opens it and keeps its values.
    RegKey again = RegKey::create(hive.key("a\\b\\c"));
    EXPECT_EQ(again.query("deep").text, "1");
}

TEST_F(Registry, MissingKeyOrValueThrows)
{
    EXPECT_THROW(RegKey::open(hive.key("never made")), platform::Error);
    RegKey k = RegKey::create(hive.key("k"));
    EXPECT_THROW(k.query("nothing"), platform::Error);
}

TEST_F(Registry, KeyOpenedForReadingRefusesWrites)
{
    RegKey::create(hive.key("k"));
    // The query of A below throws as well, because the refused write left no value named A.
    RegKey k = RegKey::open(hive.key("k"));
    EXPECT_THROW(k.set_string("A", "x"), platform::Error);
    EXPECT_THROW(k.query("A"), platform::Error);
}

TEST_F(Registry, CloseIsIdempotentAndAClosedKeyThrows)
{
    RegKey k = RegKey::create(hive.key("k"));
    EXPECT_TRUE(k.is_open());
    k.close();
    // The second close must do nothing instead of throwing.
    k.close();
    EXPECT_FALSE(k.is_open());
    EXPECT_THROW(k.set_dword("A", 1), platform::Error);
    EXPECT_THROW(k.query("A"), platform::Error);
}

TEST_F(Registry, MovedKeyStaysUsable)
{
    RegKey a = RegKey::create(hive.key("a"));
    RegKey b = std::move(a);
    b.set_dword("n", 3);
    // A moved-from handle must accept a new key. Moving b over it again must leave the value
    // written through b readable.
    a = RegKey::create(hive.key("other"));
    a = std::move(b);
    EXPECT_EQ(a.query("n").dword, 3u);
}

} // namespace
