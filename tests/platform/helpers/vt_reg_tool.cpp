// Writes the current user's registry through the platform layer from a process of its own, for
// the checks that need a second writer, another user, or Wine's reg.exe reading what was written.
//   set KEY NAME=sz:TEXT|NAME=dword:NUMBER...   opens or creates KEY and writes the values in order
//   fill KEY PREFIX COUNT                       writes the DWORDs PREFIX0 = 0 ... one write each
// A caught error is printed on standard output as its description and a line end, as the installer
// prints it; the exit code is then 1, and 2 for a usage error.
#include "platform/Error.h"
#include "platform/Registry.h"

#include <cstring>
#include <iostream>
#include <string>

namespace
{

int usage()
{
    std::cerr << "usage: vt_reg_tool set KEY NAME=sz:TEXT|NAME=dword:NUMBER...\n"
                 "       vt_reg_tool fill KEY PREFIX COUNT\n";
    return 2;
}

bool set_value(platform::RegKey& key, const std::string& arg)
{
    const std::size_t eq = arg.find('=');
    if (eq == std::string::npos) {
        return false;
    }
    const std::string name = arg.substr(0, eq);
    const std::string data = arg.substr(eq + 1);
    if (data.rfind("sz:", 0) == 0) {
        key.set_string(name, data.substr(3));
    } else if (data.rfind("dword:", 0) == 0) {
        key.set_dword(name, static_cast<std::uint32_t>(std::stoul(data.substr(6), nullptr, 0)));
    } else {
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        return usage();
    }
    try {
        platform::RegKey key = platform::RegKey::create(argv[2]);
        if (std::strcmp(argv[1], "set") == 0) {
            for (int i = 3; i < argc; ++i) {
                if (!set_value(key, argv[i])) {
                    return usage();
                }
            }
        } else if (std::strcmp(argv[1], "fill") == 0 && argc == 5) {
            const unsigned long count = std::stoul(argv[4]);
            for (unsigned long i = 0; i < count; ++i) {
                key.set_dword(argv[3] + std::to_string(i), static_cast<std::uint32_t>(i));
            }
        } else {
            return usage();
        }
    } catch (const platform::Error& e) {
        std::cout << e.what() << std::endl;
        return 1;
    }
    return 0;
}
