#pragma once
// Loads libInterfaceTavro.so by name, the way an application does, inside a fresh temporary
// working folder with its own configuration file and registry stand-in, and calls exports by name.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "InterfaceTavro.h"

// An entry point loaded by its canonical name and typed by the public header's declaration, so
// that a signature drifting from the export table no longer compiles. An other name is loaded
// with its entry point's type: Export<decltype(TAVRO_Obter_Versao_DLL)>("TAVRO_Get_DLL_Version").
#define LOAD_EXPORT(entryPoint) Export<decltype(entryPoint)>(#entryPoint)

#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace e2e {

// The export `name` of a loaded library as a pointer to `Fn`, the function type that the public
// header declares (decltype of the entry point). Thrown when missing, so that a test fails
// instead of calling through null.
template <class Fn>
Fn* FindExport(void* handle, const char* name) {
    static_assert(std::is_function_v<Fn>, "give the header's declaration: decltype(TAVRO_...)");
    void* sym = handle ? dlsym(handle, name) : nullptr;
    if (!sym) throw std::runtime_error(std::string("missing export ") + name);
    return reinterpret_cast<Fn*>(sym);
}

inline std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteFile(const std::filesystem::path& p, const std::string& content) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << content;
}

class LibraryFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = tmp_.Path();
        dataDir_ = dir_ / "DataFiles";
        std::filesystem::create_directories(dataDir_);
        oldCwd_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        registryEnv_.emplace("TAVRO_REGISTRY_FILE", (dir_ / "InterfaceTavro.reg").string());
    }

    void TearDown() override {
        Unload();
        std::filesystem::current_path(oldCwd_);
        registryEnv_.reset();
    }

    // The configuration file the library finds in its current folder.
    void WriteConfig(int logLevel, const std::string& extraFiscal = "") {
        std::ostringstream xml;
        xml << "<?xml version=\"1.0\"?>\n<TAVRO>\n  <FISCAL>\n    <Version>100</Version>\n"
            << "    <Log>" << logLevel << "</Log>\n"
            << "    <Path>" << dataDir_.string() << "/</Path>\n"
            << extraFiscal << "  </FISCAL>\n</TAVRO>\n";
        WriteFile(dir_ / "InterfaceTavro.xml", xml.str());
    }

    void Load() {
        handle_ = dlopen("libInterfaceTavro.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
    }

    void Unload() {
        if (handle_) dlclose(handle_);
        handle_ = nullptr;
    }

    template <class Fn>
    Fn* Export(const char* name) {
        return FindExport<Fn>(handle_, name);
    }

    // Today's day file, as the library names it.
    std::filesystem::path DayFile() const {
        time_t t = time(nullptr);
        tm parts{};
        localtime_r(&t, &parts);
        char name[32];
        snprintf(name, sizeof name, "tvlog_%02d.txt", parts.tm_mday);
        return dataDir_ / name;
    }

    testsupport::TempDir tmp_{"tavro-e2e"};
    std::optional<testsupport::ScopedEnv> registryEnv_;
    std::filesystem::path dir_;
    std::filesystem::path dataDir_;
    std::filesystem::path oldCwd_;
    void* handle_ = nullptr;
};

}  // namespace e2e
