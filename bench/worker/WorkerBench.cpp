// Times the install job's copy against `cp -a` of the same payload, both run as child
// processes in the same session so that start-up and cache state are alike.
//
//   worker_bench copy PAYLOAD TARGET      one run of the real job (no processes ended)
//   worker_bench [--rounds N] [--dir D] [--keep]
//                                         builds the payloads in a fresh folder of its own inside D (the
//                                         system's temporary folder by default), times both, prints the
//                                         ratios and removes that folder unless --keep

#include "installer/InstallJob.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{

int copy_once(const std::string& payload, const std::string& target)
{
    InstallJob job;
    job.old_file = payload;
    job.new_file = target;
    // The target is removed by the driver before every round; nothing is ended.
    job.shell = [](const std::string&) { return 0; };
    int failures = 0;
    job.print = [&failures](const std::string& line) {
        ++failures;
        std::fprintf(stderr, "%s\n", line.c_str());
    };
    bool ok = false;
    job.succeeded = [&ok] { ok = true; };
    job.run();
    return ok && failures == 0 ? 0 : 1;
}

struct Child {
    double seconds = 0;
    long peak_kb = 0;
};

Child run_child(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("failed: " + argv[0]);
    }
    Child c;
    c.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    c.peak_kb = usage.ru_maxrss;
    return c;
}

/// Written in small pieces: the driver's own memory must stay small, since a child's peak
/// memory counts what it inherited before exec.
void write_file(const fs::path& file, std::size_t size, std::mt19937& rng)
{
    std::ofstream out(file, std::ios::binary);
    char piece[16 * 1024];
    while (size > 0) {
        const std::size_t n = std::min(size, sizeof piece);
        for (std::size_t i = 0; i < n; ++i) {
            piece[i] = static_cast<char>(rng());
        }
        out.write(piece, static_cast<std::streamsize>(n));
        size -= n;
    }
}

/// 20,000 files of 1-8 KB, 20 folders of 10 subfolders of 100 files.
void make_small(const fs::path& root)
{
    std::mt19937 rng(1);
    for (int a = 0; a < 20; ++a) {
        for (int b = 0; b < 10; ++b) {
            const fs::path folder = root / ("dir" + std::to_string(a)) / ("sub" + std::to_string(b));
            fs::create_directories(folder);
            for (int f = 0; f < 100; ++f) {
                write_file(folder / ("file" + std::to_string(f) + ".dat"), 1024 + rng() % (7 * 1024 + 1), rng);
            }
        }
    }
}

/// 40 files of 25 MB.
void make_large(const fs::path& root)
{
    std::mt19937 rng(2);
    fs::create_directories(root);
    for (int f = 0; f < 40; ++f) {
        write_file(root / ("big" + std::to_string(f) + ".bin"), 25u * 1024 * 1024, rng);
    }
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const auto n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Result {
    double cp = 0;
    double worker = 0;
    long worker_peak_kb = 0;
};

Result measure(const std::string& self, const fs::path& payload, const fs::path& target, int rounds)
{
    const std::vector<std::string> cp{ "/bin/cp", "-a", payload.string(), target.string() };
    const std::vector<std::string> worker{ self, "copy", payload.string(), target.string() };
    auto fresh = [&] {
        fs::remove_all(target);
        fs::create_directories(target.parent_path());
        sync(); // neither side pays for the other's write-back
    };
    // Warm both: the payload in the page cache, the programs loaded once.
    fresh();
    run_child(cp);
    fresh();
    run_child(worker);

    std::vector<double> cp_times;
    std::vector<double> worker_times;
    Result r;
    for (int i = 0; i < rounds; ++i) {
        // Alternate who goes first, so a drift in the machine's state hits both alike.
        for (int k = 0; k < 2; ++k) {
            const bool cp_turn = (i + k) % 2 == 0;
            fresh();
            const Child c = run_child(cp_turn ? cp : worker);
            (cp_turn ? cp_times : worker_times).push_back(c.seconds);
            if (!cp_turn) {
                r.worker_peak_kb = std::max(r.worker_peak_kb, c.peak_kb);
            }
        }
    }
    fs::remove_all(target);
    r.cp = median(cp_times);
    r.worker = median(worker_times);
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "copy") == 0) {
        return copy_once(argv[2], argv[3]);
    }
    int rounds = 9;
    fs::path parent = fs::temp_directory_path();
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--rounds" && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--dir" && i + 1 < argc) {
            parent = argv[++i];
        } else if (a == "--keep") {
            keep = true;
        } else {
            std::fprintf(stderr, "usage: %s [--rounds N] [--dir FOLDER] [--keep] | copy PAYLOAD TARGET\n", argv[0]);
            return 2;
        }
    }
    // A folder of its own, made fresh: the folder given may hold files of the user's, and only what the benchmark
    // made is removed at the end.
    std::string made = (parent / "vt-worker-bench.XXXXXX").string();
    if (mkdtemp(made.data()) == nullptr) {
        std::fprintf(stderr, "cannot make a folder for the payloads in %s: %s\n", parent.c_str(), std::strerror(errno));
        return 1;
    }
    const fs::path dir = made;
    const std::string self = fs::canonical("/proc/self/exe").string();
    int code = 0;
    Result s;
    Result l;
    try {
        const fs::path small = dir / "payload-small";
        const fs::path large = dir / "payload-large";
        std::printf("building %s\n", small.c_str());
        make_small(small);
        std::printf("building %s\n", large.c_str());
        make_large(large);
        std::fflush(stdout);

        s = measure(self, small, dir / "out-small" / "VtClient", rounds);
        std::printf("small (20000 files of 1-8 KB): cp -a %.3f s, worker %.3f s, worker peak memory %.1f MB\n", s.cp,
                    s.worker, static_cast<double>(s.worker_peak_kb) / 1024.0);
        std::fflush(stdout);
        l = measure(self, large, dir / "out-large" / "VtClient", rounds);
        std::printf("large (40 files of 25 MB): cp -a %.3f s, worker %.3f s (medians of %d rounds)\n", l.cp, l.worker,
                    rounds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        code = 1;
    }
    if (keep) {
        std::printf("kept %s\n", dir.c_str());
    } else {
        std::error_code ec;
        fs::remove_all(dir, ec);
        if (ec) {
            std::fprintf(stderr, "cannot remove %s: %s\n", dir.c_str(), ec.message().c_str());
            code = 1;
        }
    }
    if (code == 0) {
        std::printf("ratio worker/cp-a: small %.2f large %.2f\n", s.worker / s.cp, l.worker / l.cp);
    }
    return code;
}
