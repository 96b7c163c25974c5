// A small program that the platform tests start: it reports how it was started.
//   pid FILE WORDS...          writes its own process id to FILE, then goes on as WORDS say; a test
//                              ends what it started by that id, never by a name
//   (no arguments)             writes record.txt in its working folder: cwd, and where the host
//                              offers them, /proc/self/stat, the ignored signals and the open descriptors
//   record FILE                writes the same record to FILE
//   exit CODE                  ends with that exit code
//   args FILE ARG...           writes each ARG on a line of its own to FILE, as the platform
//                              layer reads the arguments; exit code 3 when it reads another
//                              number of them than the C runtime's argc
//   sleep SECONDS              sleeps
//   tree SECONDS PROGRAM PID_FILE
//                              starts PROGRAM "pid PID_FILE sleep SECONDS" without waiting, then sleeps
//   shell LINE                 runs LINE through the command shell and ends with its exit code
//   detach PROGRAM FOLDER      starts PROGRAM detached in FOLDER; when that fails, prints why and ends
//                              with exit code 5
//   lock FILE FOLDER SECONDS [PROGRAM PID_FILE]
//                              takes the install lock kept in FILE for FOLDER, starts PROGRAM
//                              "pid PID_FILE sleep SECONDS" without waiting where one is named, then
//                              sleeps; exit code 4 when another holder has the lock
#include "ProcessRef.h"

#include "platform/Error.h"
#include "platform/InstallLock.h"
#include "platform/Process.h"
#include "platform/System.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace
{

/// Writes the file whole under another name first, so that a test never reads half of it.
void write_whole(const std::string& file, const std::string& text)
{
    const fs::path path = fs::u8path(file);
    fs::path temporary = path;
    temporary += ".tmp";
    std::ofstream(temporary, std::ios::binary) << text;
    fs::rename(temporary, path);
}

void record(const std::string& file)
{
    std::string text = "cwd=" + fs::current_path().u8string() + "\n";
    if (std::ifstream stat("/proc/self/stat"); stat) {
        std::string line;
        std::getline(stat, line);
        text += "stat=" + line + "\n";
    }
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigIgn:", 0) == 0) {
            text += "sigign=" + line.substr(line.find_first_not_of(" \t", 7)) + "\n";
        }
    }
    std::error_code ec;
    for (fs::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec)) {
        text += "fd " + it->path().filename().string() + " -> " + fs::read_symlink(it->path(), ec).string() + "\n";
    }
    write_whole(file, text);
}

void sleep_for(const std::string& seconds)
{
    std::this_thread::sleep_for(std::chrono::seconds(std::stoi(seconds)));
}

/// Starts PROGRAM as a child that writes its id to PID_FILE and sleeps.
void start_sleeper(const std::string& program, const std::string& pid_file, const std::string& seconds)
{
    platform::shell_execute("", program, "pid \"" + pid_file + "\" sleep " + seconds, 0);
}

int run(const std::vector<std::string>& words)
{
    const std::size_t n = words.size();
    if (n == 0) {
        record("record.txt");
        return 0;
    }
    const std::string& mode = words[0];
    if (mode == "pid" && n >= 3) {
        write_whole(words[1], std::to_string(own_process_id()));
        return run(std::vector<std::string>(words.begin() + 2, words.end()));
    }
    if (mode == "record" && n == 2) {
        record(words[1]);
        return 0;
    }
    if (mode == "exit" && n == 2) {
        return std::stoi(words[1]);
    }
    if (mode == "sleep" && n == 2) {
        sleep_for(words[1]);
        return 0;
    }
    if (mode == "tree" && n == 4) {
        start_sleeper(words[2], words[3], words[1]);
        sleep_for(words[1]);
        return 0;
    }
    if (mode == "shell" && n == 2) {
        return platform::run_shell(words[1]);
    }
    if (mode == "detach" && n == 3) {
        try {
            platform::start_detached(words[1], words[2]);
            return 0;
        } catch (const platform::Error& e) {
            std::cout << e.what() << std::endl;
            return 5;
        }
    }
    if (mode == "lock" && (n == 4 || n == 6)) {
        platform::InstallLock lock;
        std::string held_for;
        if (!lock.try_take(words[1], words[2], held_for)) {
            return 4;
        }
        if (n == 6) {
            start_sleeper(words[4], words[5], words[3]);
        }
        sleep_for(words[3]);
        return 0;
    }
    return 99;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::string(argv[1]) == "args" && argc >= 3) {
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
    const std::vector<std::string> words = platform::program_arguments(argc, argv);
    return run(std::vector<std::string>(words.begin() + 1, words.end()));
}
