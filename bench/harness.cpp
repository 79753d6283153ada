// Whole-program figures on a private X server of our own:
//  - start-up, from the spawn to the main window being mapped (watched as
//    MapNotify on the root window), and peak resident memory (VmHWM), of the
//    real program against a bare Qt window with one Japanese label (the goals)
//    and an empty one, alternating runs;
//  - a second start: from its spawn to its end, the first copy running;
//  - copy, from a click on a label button (xdotool) to the text being on the
//    clipboard as another program sees it (xclip -o), against xclip setting a
//    text and reading it back.
// Medians and ratios go to standard output and, with --out, to a Markdown file.
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

double nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "harness: %s\n", what.c_str());
    std::exit(1);
}

double median(std::vector<double> v) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double quantile(std::vector<double> v, double q) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    return v[size_t(std::lround(q * double(v.size() - 1)))];
}

// A folder of its own for one run, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string t = (fs::temp_directory_path() / "pirum-bench-XXXXXX").string();
        if (!::mkdtemp(t.data())) fail("mkdtemp: " + std::string(std::strerror(errno)));
        path_ = t;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }
    fs::path sub(const char* name) const {
        const fs::path p = path_ / name;
        ::mkdir(p.c_str(), 0700);
        return p;
    }

private:
    fs::path path_;
};

// The environment of a program under test: ours, with a display, a home and
// a private runtime folder, and no session bus (the tray takes the XEmbed
// path, as on a plain X session).
class Env {
public:
    Env(const std::string& display, const fs::path& home, const fs::path& runtime) {
        for (char** e = environ; *e; ++e) {
            const std::string s = *e;
            const std::string name = s.substr(0, s.find('='));
            if (name == "DISPLAY" || name == "HOME" || name == "XDG_RUNTIME_DIR" ||
                name == "XDG_CONFIG_HOME" || name == "DBUS_SESSION_BUS_ADDRESS" ||
                name == "WAYLAND_DISPLAY" || name == "QT_QPA_PLATFORM")
                continue;
            vars_.push_back(s);
        }
        vars_.push_back("DISPLAY=" + display);
        if (!home.empty()) {
            vars_.push_back("HOME=" + home.string());
            vars_.push_back("XDG_CONFIG_HOME=" + (home / ".config").string());
        }
        if (!runtime.empty()) vars_.push_back("XDG_RUNTIME_DIR=" + runtime.string());
        for (std::string& v : vars_)
            ptrs_.push_back(v.data());
        ptrs_.push_back(nullptr);
    }
    char* const* get() const { return const_cast<char* const*>(ptrs_.data()); }

private:
    std::vector<std::string> vars_;
    std::vector<char*> ptrs_;
};

struct Stdio {
    int in = -1;    // fd for the child's stdin, or -1 for /dev/null
    int out = -1;   // fd for the child's stdout, or -1 for /dev/null
    int extra = -1; // fd passed on as the child's fd 3
};

pid_t spawn(const std::vector<std::string>& args, char* const* env, const Stdio& io = {}) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (io.in >= 0)
        posix_spawn_file_actions_adddup2(&fa, io.in, 0);
    else
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    if (io.out >= 0)
        posix_spawn_file_actions_adddup2(&fa, io.out, 1);
    else
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    if (io.extra >= 0) posix_spawn_file_actions_adddup2(&fa, io.extra, 3);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), env);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) fail("cannot start " + args[0] + ": " + std::strerror(rc));
    return pid;
}

// Ends a child (SIGTERM, then SIGKILL) and gives its peak RSS in KiB.
long endChild(pid_t pid) {
    ::kill(pid, SIGTERM);
    rusage ru{};
    int status = 0;
    for (int i = 0; i < 300; ++i) {
        const pid_t r = ::wait4(pid, &status, WNOHANG, &ru);
        if (r == pid) return ru.ru_maxrss;
        if (r < 0) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::wait4(pid, &status, 0, &ru);
    return ru.ru_maxrss;
}

// A field of /proc/<pid>/status in KiB ("VmHWM").
long procStatusKiB(pid_t pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
    return -1;
}

// CPU time the process has used so far, all its threads, in ms: far less
// disturbed by other load on the machine than the wall-clock time.
double cpuMs(pid_t pid) {
    double ns = 0;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream in(task.path() / "schedstat");
        double run = 0;
        if (in >> run) ns += run;
    }
    return ns / 1e6;
}

void copyProgram(const fs::path& from, const fs::path& to) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    fs::permissions(to, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
}

// Our private X server and a connection that watches top-level windows being
// mapped.
class XServer {
public:
    XServer() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) fail("pipe");
        Env env(":0", {}, {});
        // -noreset: a server that resets when its last client leaves kills a
        // program that connects during the reset.
        // -br: a black root, so that a window's first paint shows as a change.
        xvfb_ = spawn({"Xvfb", "-displayfd", "3", "-noreset", "-nolisten", "tcp", "-screen", "0",
                       "1280x800x24", "-br"},
                      environ, Stdio{-1, -1, fds[1]});
        ::close(fds[1]);
        std::string out;
        const double deadline = nowMs() + 15000;
        while (out.find('\n') == std::string::npos && nowMs() < deadline) {
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0) continue;
            char buf[64];
            const ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, size_t(n));
        }
        ::close(fds[0]);
        if (out.find('\n') == std::string::npos) fail("Xvfb did not start");
        display_ = ":" + out.substr(0, out.find('\n'));

        conn_ = xcb_connect(display_.c_str(), nullptr);
        if (xcb_connection_has_error(conn_)) fail("cannot connect to " + display_);
        ::fcntl(xcb_get_file_descriptor(conn_), F_SETFD, FD_CLOEXEC);
        root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(conn_, root_, XCB_CW_EVENT_MASK, &mask);
        const char* name = "_NET_WM_PID";
        auto* reply = xcb_intern_atom_reply(
            conn_, xcb_intern_atom(conn_, 0, uint16_t(std::strlen(name)), name), nullptr);
        if (!reply) fail("intern _NET_WM_PID");
        pidAtom_ = reply->atom;
        std::free(reply);
        xcb_flush(conn_);
    }
    ~XServer() {
        xcb_disconnect(conn_);
        endChild(xvfb_);
    }
    const std::string& display() const { return display_; }

    void drain() {
        while (xcb_generic_event_t* ev = xcb_poll_for_event(conn_))
            std::free(ev);
    }

    struct Mapped {
        double atMs = 0;
        uint32_t window = 0;
    };
    // Waits for a top-level window of process `pid` to be mapped; the time is
    // taken as the MapNotify arrives.
    std::optional<Mapped> waitForMap(pid_t pid, double timeoutMs) {
        const double deadline = nowMs() + timeoutMs;
        for (;;) {
            xcb_generic_event_t* ev = xcb_poll_for_event(conn_);
            if (!ev) {
                if (xcb_connection_has_error(conn_)) fail("X connection lost");
                const double left = deadline - nowMs();
                if (left <= 0) return std::nullopt;
                int status = 0;
                if (::waitpid(pid, &status, WNOHANG) == pid) return std::nullopt; // it died
                pollfd p{xcb_get_file_descriptor(conn_), POLLIN, 0};
                ::poll(&p, 1, int(std::min(left, 100.0)) + 1);
                continue;
            }
            const double at = nowMs();
            if ((ev->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                auto* map = reinterpret_cast<xcb_map_notify_event_t*>(ev);
                const uint32_t window = map->window;
                const bool overrideRedirect = map->override_redirect;
                std::free(ev);
                if (!overrideRedirect && windowPid(window) == uint32_t(pid) && viewable(window))
                    return Mapped{at, window};
                continue;
            }
            std::free(ev);
        }
    }

    // Waits for the first content in a mapped window: its pixels show the
    // black root until the program draws (its windows have no background).
    // The time of the first sample that is not black, or NaN.
    double waitForPaint(uint32_t window, double timeoutMs) {
        const double deadline = nowMs() + timeoutMs;
        while (nowMs() < deadline) {
            auto* geo = xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, window), nullptr);
            if (!geo) return NAN;
            const int16_t x = int16_t(geo->width / 2), y = int16_t(geo->height / 2);
            std::free(geo);
            auto* img = xcb_get_image_reply(
                conn_, xcb_get_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, x, y, 8, 8, ~0u),
                nullptr);
            const double at = nowMs();
            if (!img) return NAN;
            const uint8_t* p = xcb_get_image_data(img);
            const int n = xcb_get_image_data_length(img);
            bool drawn = false;
            for (int i = 0; i < n; ++i)
                drawn = drawn || (i % 4 != 3 && p[i] != 0);
            std::free(img);
            if (drawn) return at;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return NAN;
    }

    // The pixels of a part of `window`, to see when it changes.
    std::string image(uint32_t window, int16_t x, int16_t y, uint16_t w, uint16_t h) {
        auto* img = xcb_get_image_reply(
            conn_, xcb_get_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, x, y, w, h, ~0u),
            nullptr);
        if (!img) return {};
        std::string bytes(reinterpret_cast<const char*>(xcb_get_image_data(img)),
                          size_t(xcb_get_image_data_length(img)));
        std::free(img);
        return bytes;
    }

private:
    uint32_t windowPid(uint32_t window) {
        auto* reply = xcb_get_property_reply(
            conn_, xcb_get_property(conn_, 0, window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        uint32_t pid = 0;
        if (reply && xcb_get_property_value_length(reply) == 4)
            std::memcpy(&pid, xcb_get_property_value(reply), 4);
        std::free(reply);
        return pid;
    }
    bool viewable(uint32_t window) {
        auto* reply = xcb_get_window_attributes_reply(
            conn_, xcb_get_window_attributes(conn_, window), nullptr);
        const bool ok = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return ok;
    }

    pid_t xvfb_ = -1;
    std::string display_;
    xcb_connection_t* conn_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_atom_t pidAtom_ = 0;
};

struct StartRun {
    double startMs; // to the window mapped
    double paintMs; // to its first content
    double cpuMs;   // CPU time used until mapped
    double hwmKiB;
};

// One start of `program` from a fresh copy in a folder of its own (with
// `settings` as its settings file, or none), to its window mapped; peak RSS read after `settleMs`.
std::optional<StartRun> startOnce(XServer& x, const fs::path& program, int settleMs,
                                  const fs::path& settings = {}) {
    TempDir dir;
    const fs::path exe = dir.path() / program.filename();
    copyProgram(program, exe);
    if (!settings.empty()) fs::copy_file(settings, dir.path() / "Pirum.ini");
    Env env(x.display(), dir.sub("home"), dir.sub("run"));
    x.drain();
    const double t0 = nowMs();
    const pid_t pid = spawn({exe.string()}, env.get());
    const auto mapped = x.waitForMap(pid, 30000);
    if (!mapped) {
        endChild(pid);
        return std::nullopt;
    }
    const double cpu = cpuMs(pid);
    const double painted = x.waitForPaint(mapped->window, 30000);
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    const long hwm = procStatusKiB(pid, "VmHWM");
    const long maxrss = endChild(pid);
    return StartRun{mapped->atMs - t0, painted - t0, cpu, double(hwm > 0 ? hwm : maxrss)};
}

// What another program sees on the clipboard.
std::string readClipboard(const std::string& display) {
    static Env env(display, {}, {});
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) fail("pipe");
    const pid_t pid = spawn({"xclip", "-selection", "clipboard", "-o"}, env.get(), {-1, fds[1]});
    ::close(fds[1]);
    std::string out;
    const double deadline = nowMs() + 5000;
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) {
            if (nowMs() > deadline) break;
            continue;
        }
        char buf[512];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, size_t(n));
    }
    ::close(fds[0]);
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) != pid) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    return out;
}

// Starts `xclip -i` with `text`; it serves the clipboard in the background.
void setClipboard(const std::string& display, const std::string& text) {
    static Env env(display, {}, {});
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) fail("pipe");
    const pid_t pid = spawn({"xclip", "-selection", "clipboard", "-i"}, env.get(), {fds[0], -1});
    ::close(fds[0]);
    (void)!::write(fds[1], text.data(), text.size());
    ::close(fds[1]);
    // xclip forks its server into the background and its first process ends.
    int status = 0;
    ::waitpid(pid, &status, 0);
}

// Polls until the clipboard holds `text`; the time when it does, or NaN.
double waitForClipboard(const std::string& display, const std::string& text, double timeoutMs) {
    const double deadline = nowMs() + timeoutMs;
    while (nowMs() < deadline) {
        if (readClipboard(display) == text) return nowMs();
    }
    return NAN;
}

struct Options {
    fs::path pirum;
    fs::path bare;
    fs::path label;
    int secondRuns = 20;
    int runs = 20;
    fs::path largeSettings; // a settings file with long histories
    int largeRuns = 10;
    fs::path familySettings;
    int echoKeys = 0; // key presses timed around a save of the family's file
    int copyRuns = 20;
    int warmups = 2;
    int settleMs = 500;
    std::string out;
};

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) fail("missing value for " + a);
            return argv[++i];
        };
        if (a == "--pirum")
            o.pirum = fs::absolute(value());
        else if (a == "--bare")
            o.bare = fs::absolute(value());
        else if (a == "--label")
            o.label = fs::absolute(value());
        else if (a == "--second-runs")
            o.secondRuns = std::stoi(value());
        else if (a == "--large-settings")
            o.largeSettings = fs::absolute(value());
        else if (a == "--echo-keys")
            o.echoKeys = std::stoi(value());
        else if (a == "--family-settings")
            o.familySettings = fs::absolute(value());
        else if (a == "--large-runs")
            o.largeRuns = std::stoi(value());
        else if (a == "--runs")
            o.runs = std::stoi(value());
        else if (a == "--copy-runs")
            o.copyRuns = std::stoi(value());
        else if (a == "--warmups")
            o.warmups = std::stoi(value());
        else if (a == "--settle-ms")
            o.settleMs = std::stoi(value());
        else if (a == "--out")
            o.out = value();
        else
            fail("usage: harness --pirum PATH --bare PATH --label PATH [--runs N] [--copy-runs N] "
                 "[--second-runs N] [--warmups N] [--settle-ms MS] [--large-settings FILE] "
                 "[--family-settings FILE [--echo-keys N]] [--large-runs N] [--out FILE]");
    }
    if (o.pirum.empty() || o.bare.empty() || o.label.empty())
        fail("--pirum, --bare and --label are required");
    return o;
}

std::string fixed(double v, int digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

std::string verdict(double ratio, double goal) {
    if (std::isnan(ratio)) return "no result";
    if (ratio <= goal) return "met";
    return "**missed** by " + fixed((ratio / goal - 1) * 100, 1) + " %";
}

} // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    const Options o = parse(argc, argv);
    XServer x;
    std::fprintf(stderr, "harness: private X server on %s\n", x.display().c_str());

    // 1. Start-up and peak memory, alternating, the first runs of each unused.
    enum { Pirum, Label, Bare, Programs };
    const fs::path programs[Programs] = {o.pirum, o.label, o.bare};
    const char* const names[Programs] = {"pirum", "label window", "bare window"};
    std::vector<double> startMs[Programs], paintMs[Programs], cpuMsOf[Programs], kib[Programs];
    int failures = 0;
    for (int r = 0; r < o.warmups + o.runs; ++r) {
        for (int k = 0; k < Programs; ++k) {
            // Each round starts with another program, and every other round
            // goes backwards: none always goes first or follows the same one.
            const int which = r % 2 ? (r + Programs - k) % Programs : (r + k) % Programs;
            const auto run = startOnce(x, programs[which], o.settleMs);
            if (!run) {
                ++failures;
                std::fprintf(stderr, "harness: %s did not show its window\n", names[which]);
                continue;
            }
            if (r < o.warmups) continue;
            startMs[which].push_back(run->startMs);
            cpuMsOf[which].push_back(run->cpuMs);
            if (!std::isnan(run->paintMs)) paintMs[which].push_back(run->paintMs);
            kib[which].push_back(run->hwmKiB);
        }
        std::fprintf(stderr, "\rharness: start-up runs %d/%d", r + 1, o.warmups + o.runs);
    }
    std::fprintf(stderr, "\n");

    // Start-up of the real program with long histories, against none: each
    // file's runs alternate with runs without one.
    struct Alongside {
        std::vector<double> ms, emptyMs, kib, emptyKiB;
    };
    auto alongside = [&](const fs::path& file, const char* what) {
        Alongside a;
        for (int r = 0; !file.empty() && r < o.warmups + o.largeRuns; ++r) {
            for (int which = 0; which < 2; ++which) {
                const bool large = (which == 1) != (r % 2 == 1);
                const auto run = startOnce(x, o.pirum, o.settleMs, large ? file : fs::path());
                if (!run) {
                    ++failures;
                    continue;
                }
                if (r < o.warmups) continue;
                (large ? a.ms : a.emptyMs).push_back(run->paintMs);
                (large ? a.kib : a.emptyKiB).push_back(run->hwmKiB);
            }
            std::fprintf(stderr, "\rharness: start-up runs with %s %d/%d", what, r + 1,
                         o.warmups + o.largeRuns);
        }
        if (!file.empty()) std::fprintf(stderr, "\n");
        return a;
    };
    const Alongside large = alongside(o.largeSettings, "long histories");
    const Alongside family = alongside(o.familySettings, "a family's file");
    const std::vector<double>&largeMs = large.ms, &emptyMs = large.emptyMs, &largeKiB = large.kib,
          &emptyKiB = large.emptyKiB;

    // A second start while the first copy runs: it hands over to the first
    // and ends; timed from its spawn to its end.
    std::vector<double> secondMs, secondCpuMs;
    if (o.secondRuns > 0) {
        TempDir dir;
        const fs::path exe = dir.path() / "pirum";
        copyProgram(o.pirum, exe);
        Env env(x.display(), dir.sub("home"), dir.sub("run"));
        x.drain();
        const pid_t first = spawn({exe.string()}, env.get());
        if (!x.waitForMap(first, 30000))
            fail("pirum did not show its window for the second starts");
        std::this_thread::sleep_for(std::chrono::milliseconds(o.settleMs));
        for (int r = 0; r < o.warmups + o.secondRuns; ++r) {
            const double t0 = nowMs();
            const pid_t second = spawn({exe.string()}, env.get());
            int status = 0;
            pid_t ended = 0;
            rusage ru{};
            while ((ended = ::wait4(second, &status, WNOHANG, &ru)) == 0 && nowMs() - t0 < 10000)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            const double t1 = nowMs();
            if (ended != second) {
                endChild(second);
                ++failures;
                std::fprintf(stderr, "harness: the second start did not end\n");
            } else if (r >= o.warmups) {
                secondMs.push_back(t1 - t0);
                secondCpuMs.push_back(double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 +
                                      double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3);
            }
            if (::waitpid(first, &status, WNOHANG) != 0) fail("the first copy ended");
            std::fprintf(stderr, "\rharness: second starts %d/%d", r + 1, o.warmups + o.secondRuns);
        }
        std::fprintf(stderr, "\n");
        endChild(first);
    }

    // 2. Key echo in row 1's box with the family's file: keys alone, then
    // keys while the save of a registered value runs (two seconds after it).
    // Each key is timed from the spawn of the `xdotool` that sends it to the
    // box's pixels changing; "a" and BackSpace alternate, so that each one
    // changes what the box shows.
    std::vector<double> echoIdleMs, echoSaveMs;
    if (!o.familySettings.empty() && o.echoKeys > 0) {
        TempDir dir;
        const fs::path exe = dir.path() / "pirum";
        copyProgram(o.pirum, exe);
        fs::copy_file(o.familySettings, dir.path() / "Pirum.ini");
        Env env(x.display(), dir.sub("home"), dir.sub("run"));
        x.drain();
        const pid_t pid = spawn({exe.string()}, env.get());
        const auto mapped = x.waitForMap(pid, 30000);
        if (!mapped) fail("pirum did not show its window for the key echo");
        x.waitForPaint(mapped->window, 30000);
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        const std::string window = std::to_string(mapped->window);
        Env toolEnv(x.display(), {}, {});
        auto tool = [&](const std::vector<std::string>& args) {
            std::vector<std::string> all{"xdotool"};
            all.insert(all.end(), args.begin(), args.end());
            int status = 0;
            ::waitpid(spawn(all, toolEnv.get()), &status, 0);
        };
        // Row 1's box: right of the 57-pixel label column, in the first row.
        tool({"mousemove", "--window", window, "200", "12", "click", "1"});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        auto echo = [&](const char* key) {
            const std::string before = x.image(mapped->window, 62, 2, 200, 18);
            const double t0 = nowMs();
            const pid_t sender = spawn({"xdotool", "key", key}, toolEnv.get());
            double at = NAN;
            while (nowMs() - t0 < 5000) {
                if (x.image(mapped->window, 62, 2, 200, 18) != before) {
                    at = nowMs();
                    break;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
            int status = 0;
            ::waitpid(sender, &status, 0);
            return at - t0;
        };
        for (int k = 0; k < o.echoKeys; ++k) {
            const double ms = echo(k % 2 ? "BackSpace" : "a");
            if (!std::isnan(ms)) echoIdleMs.push_back(ms);
        }
        // A value registered: the save follows two seconds later; keys go on
        // for four seconds, every 20 ms.
        tool({"type", "bench"});
        tool({"key", "Return"});
        const double registered = nowMs();
        double longestAt = 0;
        for (int k = 0; nowMs() - registered < 4000; ++k) {
            const double sent = nowMs() - registered;
            const double ms = echo(k % 2 ? "BackSpace" : "a");
            if (std::isnan(ms)) continue;
            if (echoSaveMs.empty() || ms > *std::max_element(echoSaveMs.begin(), echoSaveMs.end()))
                longestAt = sent;
            echoSaveMs.push_back(ms);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::fprintf(stderr,
                     "harness: key echo %zu keys alone, %zu around the save, the longest sent "
                     "%.0f ms after the value was registered\n",
                     echoIdleMs.size(), echoSaveMs.size(), longestAt);
        endChild(pid);
    }

    // 4. Copy: the real program with a value in its first row.
    std::vector<double> copyMs, xclipMs;
    if (o.copyRuns > 0) {
        TempDir dir;
        const fs::path exe = dir.path() / "pirum";
        copyProgram(o.pirum, exe);
        // [Name] JPName = 見本太郎, in Windows-932.
        const std::string value = "\xE8\xA6\x8B\xE6\x9C\xAC\xE5\xA4\xAA\xE9\x83\x8E"; // UTF-8
        std::ofstream(dir.path() / "Pirum.ini", std::ios::binary)
            << "[Name]\r\nJPName.Count=1\r\nJPName.0=\x8C\xA9\x96\x7B\x91\xBE\x98\x59\r\n";
        Env env(x.display(), dir.sub("home"), dir.sub("run"));
        x.drain();
        const pid_t pid = spawn({exe.string()}, env.get());
        const auto mapped = x.waitForMap(pid, 30000);
        if (!mapped) fail("pirum did not show its window for the copy runs");
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        const std::string window = std::to_string(mapped->window);
        Env toolEnv(x.display(), {}, {});
        setClipboard(x.display(), "start");
        if (std::isnan(waitForClipboard(x.display(), "start", 10000)))
            fail("xclip cannot set the clipboard");
        for (int r = 0; r < o.warmups + o.copyRuns; ++r) {
            // xclip alone: set a new text, read it back.
            const std::string text = "bench " + std::to_string(r);
            double t0 = nowMs();
            setClipboard(x.display(), text);
            double t1 = waitForClipboard(x.display(), text, 10000);
            if (r >= o.warmups && !std::isnan(t1)) xclipMs.push_back(t1 - t0);
            // The label button of the first row (57×25 at the window's corner).
            t0 = nowMs();
            const pid_t click =
                spawn({"xdotool", "mousemove", "--window", window, "28", "12", "click", "1"},
                      toolEnv.get());
            t1 = waitForClipboard(x.display(), value, 10000);
            int status = 0;
            ::waitpid(click, &status, 0);
            if (std::isnan(t1)) {
                ++failures;
                std::fprintf(stderr, "harness: the click did not copy\n");
            } else if (r >= o.warmups) {
                copyMs.push_back(t1 - t0);
            }
            std::fprintf(stderr, "\rharness: copy runs %d/%d", r + 1, o.warmups + o.copyRuns);
        }
        std::fprintf(stderr, "\n");
        endChild(pid);
    }

    // A timing row: medians with their 10th and 90th percentiles.
    auto timing = [](const std::vector<double>& a, const std::vector<double>& b) {
        auto cell = [](const std::vector<double>& v) {
            return fixed(median(v), 1) + " (" + fixed(quantile(v, 0.1), 1) + "–" +
                   fixed(quantile(v, 0.9), 1) + ")";
        };
        return cell(a) + " | " + cell(b) + " | " + fixed(median(a) / median(b), 2) + "×";
    };
    // A row against both baselines: pirum, label window, bare window, the
    // ratio to the label window (the goal's) and to the bare one.
    auto cell = [](const std::vector<double>& v, double scale = 1, bool spread = true) {
        return fixed(median(v) / scale, 1) +
               (spread ? " (" + fixed(quantile(v, 0.1) / scale, 1) + "–" +
                             fixed(quantile(v, 0.9) / scale, 1) + ")"
                       : std::string());
    };
    auto row = [&](const char* what, const std::vector<double>(&v)[Programs], double goal,
                   double scale = 1, bool spread = true) {
        const double ratio = median(v[Pirum]) / median(v[Label]);
        return std::string("| ") + what + " | " + cell(v[Pirum], scale, spread) + " | " +
               cell(v[Label], scale, spread) + " | " + cell(v[Bare], scale, spread) + " | " +
               fixed(ratio, 2) + "× | " + fixed(median(v[Pirum]) / median(v[Bare]), 2) + "× | ≤ " +
               fixed(goal, 2) + "× | " + verdict(ratio, goal) + " |\n";
    };
    std::ostringstream md;
    md << "### Whole program (private Xvfb)\n\n"
       << "| start-up, median ms (p10–p90) or MiB | pirum | label window | bare window | "
          "ratio to label | ratio to bare | goal (to label) | result |\n"
       << "|---|---:|---:|---:|---:|---:|---|---|\n"
       << row("1. to the window mapped", startMs, 1.15)
       << row("1. to the window's first content", paintMs, 1.10)
       << row("1. CPU time used until the window is mapped", cpuMsOf, 1.20)
       << row("1. peak resident memory (VmHWM)", kib, 1.10, 1024, false) << "\n"
       << "| other figures, median ms (p10–p90) or MiB | pirum | baseline | ratio | goal | "
          "result |\n"
       << "|---|---:|---:|---:|---|---|\n";
    if (!largeMs.empty())
        md << "| 1. start-up to the first content with a 14 × 10 000-entry settings file "
              "(baseline: "
              "pirum with none) | "
           << timing(largeMs, emptyMs) << " | ≤ 1.50× | "
           << verdict(median(largeMs) / median(emptyMs), 1.5) << " |\n"
           << "| 1. peak resident memory with that file (baseline: pirum with none) | "
           << fixed(median(largeKiB) / 1024, 1) << " | " << fixed(median(emptyKiB) / 1024, 1)
           << " | " << fixed(median(largeKiB) / median(emptyKiB), 2) << "× | — | for reference |\n";
    if (!family.ms.empty())
        md << "| 3. start-up to the first content with a family's file: 9 people × 14 × 10 000 "
              "entries, "
           << fixed(double(fs::file_size(o.familySettings)) / 1e6, 1)
           << " MB (baseline: pirum with none) | " << timing(family.ms, family.emptyMs)
           << " | ≤ 2.00× | " << verdict(median(family.ms) / median(family.emptyMs), 2.0) << " |\n"
           << "| 3. peak resident memory with that file (baseline: pirum with none) | "
           << fixed(median(family.kib) / 1024, 1) << " | "
           << fixed(median(family.emptyKiB) / 1024, 1) << " | "
           << fixed(median(family.kib) / median(family.emptyKiB), 2) << "× | — | for reference |\n";
    if (!echoSaveMs.empty() && !echoIdleMs.empty())
        md << "| 2. longest key echo in row 1 while the family's file is saved (baseline: the "
              "longest of keys alone) | "
           << fixed(*std::max_element(echoSaveMs.begin(), echoSaveMs.end()), 1) << " | "
           << fixed(*std::max_element(echoIdleMs.begin(), echoIdleMs.end()), 1) << " | "
           << fixed(*std::max_element(echoSaveMs.begin(), echoSaveMs.end()) /
                        *std::max_element(echoIdleMs.begin(), echoIdleMs.end()),
                    2)
           << "× | ≤ 33 ms | "
           << (*std::max_element(echoSaveMs.begin(), echoSaveMs.end()) <= 33
                   ? std::string("met")
                   : "**missed** by " +
                         fixed(*std::max_element(echoSaveMs.begin(), echoSaveMs.end()) - 33, 1) +
                         " ms")
           << " |\n"
           << "| 2. key echo, median, keys around the save (baseline: keys alone) | "
           << timing(echoSaveMs, echoIdleMs) << " | — | for reference |\n";
    if (!secondMs.empty())
        md << "| 1. second start, from its spawn to its end (the first copy running) | "
           << cell(secondMs) << " | — | — | < 150 ms | "
           << (median(secondMs) < 150 ? "met"
                                      : "**missed** by " + fixed(median(secondMs) - 150, 1) + " ms")
           << " |\n"
           << "| 1. second start: CPU time it used | " << cell(secondCpuMs)
           << " | — | — | — | for reference |\n";
    md << "| 4. copy: label click → text seen by `xclip -o` | " << timing(copyMs, xclipMs)
       << " | report | — |\n\n"
       << "Baselines: 1. a bare Qt Widgets window of the same size showing one label \"名　前\" "
          "in the program's font (`bench/bare_label.cpp`, the goals' baseline: the cost of "
          "showing Japanese text at all), and the same window empty (`bench/bare_window.cpp`), "
          "both with the same build and flags; 4. `xclip -i` setting a text until "
          "`xclip -o` reads it back. "
       << o.runs << " start-up runs of each program after " << o.warmups
       << " unused ones, interleaved (each round starts with another program, every other "
          "round in reverse order), each from a fresh copy in "
          "a folder of its own with no settings file; "
       << o.copyRuns
       << " copy runs of each, alternating, both timed from the spawn of the tool that acts "
          "(`xdotool` click, `xclip -i`) to the `xclip -o` that returns the text. Start-up is "
          "timed from the spawn to the MapNotify of the program's window (mapped and viewable), "
          "and to the first non-black pixels at the window's centre (the root is black and Qt "
          "windows have no background of their own); the CPU time is the sum over the program's "
          "threads (`/proc/<pid>/task/*/schedstat`) when the window is mapped, which other load "
          "on the machine disturbs far less than the wall-clock figures. VmHWM is read "
       << o.settleMs << " ms after the first content. Second start: " << o.secondRuns
       << " starts of the same copy in the same folder and session as a first copy that runs "
          "(after "
       << o.warmups << " unused ones), each timed from its spawn to its exit.";
    if (!echoSaveMs.empty())
        md << " Key echo: one start with the family's file; row 1's box clicked, then "
           << o.echoKeys
           << " keys alone, then a value registered (its save follows two seconds later) and "
              "keys every 20 ms for four seconds; each key (\"a\" and BackSpace in turn) timed "
              "from the spawn of the `xdotool` that sends it to the box's pixels changing.";
    if (failures) md << " Failed runs (left out): " << failures << ".";
    md << "\n";
    std::printf("%s", md.str().c_str());
    if (!o.out.empty()) std::ofstream(o.out) << md.str();
    return startMs[Pirum].empty() || startMs[Label].empty() || startMs[Bare].empty() ||
                   (o.secondRuns > 0 && secondMs.empty()) ||
                   (o.copyRuns > 0 && (copyMs.empty() || xclipMs.empty()))
               ? 1
               : 0;
}
