// A small program that the platform tests start: it reports how it was started.
//   (no arguments)             writes record.txt in its working folder: cwd, and where the host
//                              offers them, /proc/self/stat and the open descriptors
//   exit CODE                  ends with that exit code
//   args FILE ARG...           writes each ARG on a line of its own to FILE, as the platform
//                              layer reads the arguments; exit code 3 when it reads another
//                              number of them than the C runtime's argc
//   sleep SECONDS              sleeps
//   tree SECONDS PROGRAM       starts PROGRAM "sleep SECONDS" without waiting, then sleeps
//   shell LINE                 runs LINE through the command shell and ends with its exit code
//   lock FILE FOLDER SECONDS [PROGRAM]
//                              takes the install lock kept in FILE for FOLDER, starts PROGRAM
//                              "sleep SECONDS" without waiting where one is named, then sleeps;
//                              exit code 4 when another holder has the lock
#include "platform/InstallLock.h"
#include "platform/Process.h"
#include "platform/System.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace
{

void record()
{
    std::string text = "cwd=" + fs::current_path().u8string() + "\n";
    if (std::ifstream stat("/proc/self/stat"); stat) {
        std::string line;
        std::getline(stat, line);
        text += "stat=" + line + "\n";
    }
    std::error_code ec;
    for (fs::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec)) {
        text += "fd " + it->path().filename().string() + " -> " + fs::read_symlink(it->path(), ec).string() + "\n";
    }
    // Written whole under another name first, so the test never reads half a record.
    std::ofstream("record.tmp", std::ios::binary) << text;
    fs::rename("record.tmp", "record.txt");
}

void sleep_for(const char* seconds)
{
    std::this_thread::sleep_for(std::chrono::seconds(std::stoi(seconds)));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        record();
        return 0;
    }
    const std::string mode = argv[1];
    if (mode == "exit" && argc == 3) {
        return std::stoi(argv[2]);
    }
    if (mode == "args" && argc >= 3) {
        const std::vector<std::string> words = platform::program_arguments(argc, argv);
        if (words.size() != static_cast<std::size_t>(argc)) {
            return 3; // the words do not line up with the runtime's argv
        }
        std::ofstream out(argv[2], std::ios::binary);
        for (std::size_t i = 3; i < words.size(); ++i) {
            out << words[i] << "\n";
        }
        return 0;
    }
    if (mode == "sleep" && argc == 3) {
        sleep_for(argv[2]);
        return 0;
    }
    if (mode == "tree" && argc == 4) {
        platform::shell_execute("", argv[3], std::string("sleep ") + argv[2], 0);
        sleep_for(argv[2]);
        return 0;
    }
    if (mode == "shell" && argc == 3) {
        return platform::run_shell(argv[2]);
    }
    if (mode == "lock" && (argc == 5 || argc == 6)) {
        platform::InstallLock lock;
        std::string held_for;
        if (!lock.try_take(argv[2], argv[3], held_for)) {
            return 4;
        }
        if (argc == 6) {
            platform::shell_execute("", argv[5], std::string("sleep ") + argv[4], 0);
        }
        sleep_for(argv[4]);
        return 0;
    }
    return 99;
}
