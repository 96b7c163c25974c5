#include "ScratchHive.h"

#include <windows.h>

#include <random>

namespace
{

const wchar_t* const kTestsKey = L"Software\\VantoraTests";

std::wstring wide(const std::string& ascii)
{
    return std::wstring(ascii.begin(), ascii.end());
}

} // namespace

// The tests run in a Wine prefix of their own and write to its real HKEY_CURRENT_USER; on Windows it
// would be the user's own. So each test's key goes when the test ends, whatever its outcome, and the
// parent Software\VantoraTests goes with the last test's.
ScratchHive::ScratchHive()
    : m_base("Software\\VantoraTests\\" + std::to_string(std::random_device()()))
{
    // Made at once, so that the parent holds a key for as long as this test runs: another test's
    // clean-up can then never remove the parent between the levels that RegCreateKeyExW makes one by
    // one. Should that have happened just now, the key is made again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, wide(m_base).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ,
                            nullptr, &key, nullptr)
            == ERROR_SUCCESS) {
            RegCloseKey(key);
            break;
        }
    }
}

ScratchHive::~ScratchHive()
{
    RegDeleteTreeW(HKEY_CURRENT_USER, wide(m_base).c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, kTestsKey); // refused while other tests' keys are in it
}

std::string ScratchHive::key(const std::string& leaf) const
{
    return m_base + "\\" + leaf;
}
