// The duration line ("Exec: S.mmm seg") of every entry point of the export table: the time of
// the call itself, also for the calls that never reach the printer frame, and also as the first
// call after the library was loaded.

#include <time.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <regex>
#include <string>
#include <type_traits>
#include <vector>

#include "library_fixture.h"

namespace e2e {
namespace {

// The library's own tick: CLOCK_MONOTONIC in whole milliseconds, cut to 32 bits.
uint32_t TickMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u +
                                 static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

// The milliseconds of every duration line of a log text.
std::vector<uint32_t> Durations(const std::string& text) {
    static const std::regex exec("Exec: ([0-9]+)\\.([0-9]{3}) seg");
    std::vector<uint32_t> out;
    for (std::sregex_iterator it(text.begin(), text.end(), exec), end; it != end; ++it)
        out.push_back(static_cast<uint32_t>(std::stoul((*it)[1]) * 1000 + std::stoul((*it)[2])));
    return out;
}

// Arguments that ask for nothing: empty texts, zero numbers, and zeroed buffers large enough for
// any output an entry point writes.
class Arguments {
public:
    template <class T>
    T Next() {
        if constexpr (std::is_pointer_v<T>) {
            // Zeroed pages from the system, touched only where the call writes.
            buffers_.emplace_back(std::calloc(kBufferSize, 1));
            if (!buffers_.back()) throw std::bad_alloc();
            return reinterpret_cast<T>(buffers_.back().get());
        } else {
            return T{};
        }
    }

private:
    struct Free {
        void operator()(void* p) const { std::free(p); }
    };
    static constexpr size_t kBufferSize = 1 << 20;
    std::vector<std::unique_ptr<void, Free>> buffers_;
};

template <class R, class... Params>
std::function<int(void*)> Caller(const char* name, R (*)(Params...)) {
    return [name](void* handle) {
        Arguments args;
        // Braces: the arguments are made in order.
        const std::tuple<Params...> values{args.template Next<Params>()...};
        auto* fn = FindExport<R(Params...)>(handle, name);
        return std::apply(fn, values);
    };
}

struct EntryPoint {
    const char* name;
    std::string frame;
    std::function<int(void*)> call;
};

#define TAVRO_ENTRY_POINT(entry, frame) \
    {#entry, frame, Caller(#entry, static_cast<decltype(entry)*>(nullptr))},
const EntryPoint kEntryPoints[] = {
#include "entry_points.inc"
};
#undef TAVRO_ENTRY_POINT

class CallDuration : public LibraryFixture {
protected:
    void SetUp() override {
        LibraryFixture::SetUp();
        // No port to be found: every serial port names a device that is not there (rather than
        // the machine's own), so that every call ends without waiting for a printer.
        const std::filesystem::path devices = dir_ / "devices";
        std::filesystem::create_directories(devices);
        for (int port = 1; port <= 255; ++port)
            std::filesystem::create_symlink(devices / "none",
                                            devices / ("COM" + std::to_string(port)));
        devices_.emplace("TAVRO_DEVICE_DIR", devices.string().c_str());
        usb_.emplace("TAVRO_USB_DEVICE", (dir_ / "devices" / "lp0").string().c_str());
        WriteConfig(1);
    }
    void TearDown() override {
        LibraryFixture::TearDown();
        usb_.reset();
        devices_.reset();
    }

    std::optional<testsupport::ScopedEnv> devices_, usb_;
};

// Each entry point called once, in a fresh load of the library: every duration line it writes
// lies within the time the test saw the call take. Before any call recorded a start, the
// entry points that do not begin the printer frame logged the machine's uptime.
TEST_F(CallDuration, EveryEntryPointLogsItsOwnDurationAlsoAsTheFirstCall) {
    for (const EntryPoint& e : kEntryPoints) {
        // Not logged at all, and some wait for a reader or scanner that is not there.
        if (e.frame == "G" || e.frame == "H") continue;
        SCOPED_TRACE(e.name);
        Load();
        const std::string before = ReadFile(DayFile());
        const uint32_t start = TickMs();
        e.call(handle_);
        const uint32_t took = TickMs() - start;
        const std::string text = ReadFile(DayFile());
        Unload();
        ASSERT_GE(text.size(), before.size());
        const std::vector<uint32_t> durations = Durations(text.substr(before.size()));
        // Every frame but the entry points with logic of their own ends in the duration line.
        if (e.frame != "X") EXPECT_FALSE(durations.empty());
        for (uint32_t logged : durations) EXPECT_LE(logged, took);
    }
}

}  // namespace
}  // namespace e2e
