// Save and load of a large data file against plain buffered I/O of the same
// bytes, and the peak memory a load takes above the program's baseline.
//
// Usage: tarnwick_bench_records            (prints the figures, exit 1 when a target is missed)
//        tarnwick_bench_records load FILE  (internal: one load in a fresh process)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "CPrintingHost.h"
#include "records/CAccountList.h"
#include "records/CMessageSink.h"

namespace {

// The messages are shared out evenly, 100000 / 20 = 5000 per account. The division must leave no
// remainder, because main accepts a run only when exactly kMessages records come back.
constexpr int kAccounts = 20;
constexpr int kMessages = 100000;
constexpr double kSpeedTarget = 3.0;  // at most this many times slower than plain I/O
constexpr double kMemoryTarget = 2.0; // peak above baseline, in file sizes

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A field of /proc/self/status in kB.
long StatusKb(const char* field) {
    // `field` includes its colon: for "VmRSS:" the number is looked for from the seventh character
    // on, where atol skips the padding and stops before the unit. A field that is not found gives
    // -1.
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0)
            return std::atol(line.c_str() + length + 1);
    return -1;
}

// Every value is derived from the two loop indexes, so each run builds the same records.
void Fill(CAccountList& list, CMessageSink& sink) {
    std::string text;
    for (int a = 0; a < kAccounts; ++a) {
        CPopAccounts* account = list.NewAccount(sink);
        account->SetAccountName("Mailbox " + std::to_string(a));
        account->SetServer("pop" + std::to_string(a) + ".example.org");
        account->SetUserName("user" + std::to_string(a));
        account->SetPassword("password " + std::to_string(a));
        for (int i = 0; i < kMessages / kAccounts; ++i) {
            CMessageInfo* m = account->AddMessage(sink);
            const std::string n = std::to_string(i);
            m->SetTo("\"User " + std::to_string(a) + "\" <user" + std::to_string(a) +
                     "@example.org>");
            m->SetFrom("\"Sender " + n + "\" <sender" + n + "@mail.example.com>");
            m->SetDate("Mon, 12 Feb 2024 10:" + std::to_string(i % 60) + ":00 +0100");
            m->SetSubject("Re: the quarterly figures, part " + n);
            // Every third message, starting with the first, has no reply address, so empty fields
            // are part of the data too.
            m->SetReplyTo(i % 3 ? "" : "reply" + n + "@example.com");
            m->m_nSize = 2000 + i % 500;
            m->m_dwFlags = static_cast<std::uint32_t>(i) & 0x3F;
            // Lengths run from 1800 to 2199: message 11 gets 1800 + 407 % 400 = 1807 times the
            // letter 'l'.
            text.assign(1800 + static_cast<std::size_t>(i * 37 % 400), 'a' + i % 26);
            m->SetText(text);
        }
    }
}

// The same number of bytes through stdio in 64 KB pieces: written from memory
// and flushed to disk (the save must survive a crash, so it syncs too), and read
// back into one buffer of the file's size (a load must hold the bytes too).
// `writeNoSync` is the write without the flush to disk, for information.
bool PlainIo(const std::string& path, std::size_t bytes, double& write, double& writeNoSync,
             double& read) {
    // Built before the clock starts, so that filling the memory is not counted as writing.
    const std::string source(bytes, 'x');
    auto start = std::chrono::steady_clock::now();
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    // The last piece may be shorter: 150000 bytes go out as 65536, 65536 and 18928.
    for (std::size_t done = 0; done < bytes; done += 65536)
        std::fwrite(source.data() + done, 1, std::min<std::size_t>(65536, bytes - done), out);
    // Moves what stdio still buffers to the kernel. It has to come before fsync, which only
    // reaches data the kernel already holds.
    std::fflush(out);
    writeNoSync = Seconds(start);
    ::fsync(::fileno(out));
    std::fclose(out);
    write = Seconds(start);

    start = std::chrono::steady_clock::now();
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in)
        return false;
    // Plain new[] leaves the bytes unset; a zeroed buffer would add a pass over the memory to the
    // measured time.
    std::unique_ptr<char[]> target(new char[bytes]);
    std::size_t done = 0, n = 0;
    while (done < bytes && (n = std::fread(target.get() + done, 1,
                                           std::min<std::size_t>(65536, bytes - done), in)) > 0)
        done += n;
    std::fclose(in);
    read = Seconds(start);
    std::remove(path.c_str());
    // `bytes` must be above zero, as the last byte is looked at. A file that ended early fails
    // here through `done`.
    return done == bytes && target[bytes - 1] == 'x';
}

// Child: one load from a fresh start, reporting seconds and kB above baseline.
int LoadOnce(const char* path) {
    CPrintingHost sink;
    const long baseline = StatusKb("VmRSS:");
    CAccountList list;
    const auto start = std::chrono::steady_clock::now();
    const int records = list.LoadMailData(path, sink);
    const double seconds = Seconds(start);
    const long peak = StatusKb("VmHWM:");
    std::printf("%d %.6f %ld\n", records, seconds, peak - baseline);
    return sink.m_nMessages > 0 ? 1 : 0;
}

// Runs this same program again with "load" and reads its one result line through a pipe. The
// outputs are usable only when it returns true.
bool LoadInChild(const std::string& path, int& records, double& seconds, long& peakKb) {
    int pipeFd[2];
    if (::pipe(pipeFd) != 0)
        return false;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFd[1], STDOUT_FILENO);
        ::close(pipeFd[0]);
        ::execl("/proc/self/exe", "tarnwick_bench_records", "load", path.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFd[1]);
    char buffer[256] = {};
    // The parent's write end is closed by now, so a child that dies silently gives end of file
    // instead of a hang. One byte of the buffer stays zero to end the string for sscanf.
    const ssize_t n = ::read(pipeFd[0], buffer, sizeof buffer - 1);
    ::close(pipeFd[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A line alone is not enough: the child exits with 1 after a sink message, and with 127 when
    // exec fails.
    return n > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
           std::sscanf(buffer, "%d %lf %ld", &records, &seconds, &peakKb) == 3;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "load")
        return LoadOnce(argv[2]);

    // Everything, the password key included, stays inside a temporary folder.
    const char* tmp = std::getenv("TMPDIR");
    std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/tarnwick-bench-XXXXXX";
    if (!::mkdtemp(root.data()))
        return 2;
    ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    const std::string path = root + "/TarnwickData";

    CPrintingHost sink;
    std::size_t fileBytes = 0;
    double save = 0;
    {
        CAccountList list;
        Fill(list, sink);
        const auto start = std::chrono::steady_clock::now();
        if (!list.SaveMailData(path, sink))
            return 2;
        save = Seconds(start);
        std::ifstream file(path, std::ios::binary | std::ios::ate);
        fileBytes = static_cast<std::size_t>(file.tellg());
    }
    int records = 0;
    double load = 0;
    long peakKb = 0;
    double plainWrite = 0, plainWriteNoSync = 0, plainRead = 0;
    const bool ok = LoadInChild(path, records, load, peakKb) &&
                    PlainIo(root + "/plain", fileBytes, plainWrite, plainWriteNoSync, plainRead);
    std::remove(path.c_str());
    std::remove((root + "/Osterlund/Tarnwick.key").c_str());
    ::rmdir((root + "/Osterlund").c_str());
    ::rmdir(root.c_str());
    if (!ok || sink.m_nMessages > 0 || records != kMessages) {
        std::fprintf(stderr, "benchmark run failed (%d records loaded)\n", records);
        return 2;
    }

    const double mb = static_cast<double>(fileBytes) / 1e6;
    const double peakFiles = static_cast<double>(peakKb) * 1024.0 / static_cast<double>(fileBytes);
    std::printf("data file: %d records in %d accounts, %.1f MB\n", kMessages, kAccounts, mb);
    std::printf("save  %8.1f MB/s   plain write %8.1f MB/s   ratio %.2f (target <= %.1f)\n",
                mb / save, mb / plainWrite, save / plainWrite, kSpeedTarget);
    std::printf("      (plain write without the flush to disk: %.1f MB/s)\n",
                mb / plainWriteNoSync);
    std::printf("load  %8.1f MB/s   plain read  %8.1f MB/s   ratio %.2f (target <= %.1f)\n",
                mb / load, mb / plainRead, load / plainRead, kSpeedTarget);
    std::printf("load peak memory above baseline: %.1f MB = %.2f x file size (target <= %.1f)\n",
                static_cast<double>(peakKb) / 1024.0, peakFiles, kMemoryTarget);
    const bool met = save / plainWrite <= kSpeedTarget && load / plainRead <= kSpeedTarget &&
                     peakFiles <= kMemoryTarget;
    std::printf("%s\n", met ? "targets met" : "TARGETS MISSED");
    return met ? 0 : 1;
}
