// InterfaceTavro.dll as applications use it: loaded by name with LoadLibrary, called through
// GetProcAddress, its settings in the machine's registry key and its files in the Windows folders.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "machine_key.h"
#include "test_program.h"

namespace {

std::string g_dll;  // the DLL's full path, from the command line

using VersionFn = int(__stdcall*)(char*);
using SetValueFn = int(__stdcall*)(const char*, const char*);
using GetValueFn = int(__stdcall*)(const char*, char*);

class Dll : public ::testing::Test {
protected:
    void SetUp() override {
        module_ = LoadLibraryA(g_dll.c_str());
        ASSERT_NE(module_, nullptr) << g_dll << " " << GetLastError();
    }
    void TearDown() override {
        if (module_ != nullptr) FreeLibrary(module_);
    }
    template <typename Fn>
    Fn Export(const char* name) {
        auto* address = reinterpret_cast<void*>(GetProcAddress(module_, name));
        EXPECT_NE(address, nullptr) << name;
        return reinterpret_cast<Fn>(address);
    }
    HMODULE module_ = nullptr;
};

// One value of the library's key, read as the 32-bit build sees it.
bool MachineValue(const char* name, DWORD& type, std::string& data) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\TAVRO\\InterfaceTavro", 0,
                      KEY_QUERY_VALUE | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS) {
        return false;
    }
    char buffer[1024] = {};
    DWORD size = sizeof buffer;
    const bool ok = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer),
                                     &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    data.assign(buffer, ok ? size : 0);
    return ok;
}

TEST_F(Dll, EveryNameOfAnEntryPointAnswersTheSame) {
    char a[16] = {};
    char b[16] = {};
    ASSERT_EQ(Export<VersionFn>("TAVRO_Obter_Versao_DLL")(a), 0);
    ASSERT_EQ(Export<VersionFn>("TAVRO_Get_DLL_Version")(b), 0);
    EXPECT_STREQ(a, "4.1.0");
    EXPECT_STREQ(b, a);
    EXPECT_EQ(GetProcAddress(module_, "TAVRO_Obter_Versao_DLL@4"), nullptr);
}

TEST_F(Dll, WithoutXmlTheValuesLiveInTheMachineKeyAndTheDataInTheFixedFolder) {
    ASSERT_EQ(Export<SetValueFn>("TAVRO_Config_Valor_Registro")("Balcao", "12"), 0);
    char value[64] = {};
    ASSERT_EQ(Export<GetValueFn>("TAVRO_Obter_Valor_Registro")("Balcao", value), 0);
    EXPECT_STREQ(value, "12");
    DWORD type = 0;
    std::string stored;
    ASSERT_TRUE(MachineValue("Balcao", type, stored));
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(stored, std::string("\x0c\0\0\0", 4));
    // Nothing configured the data folder: the first Windows fallback became it and was saved.
    ASSERT_TRUE(MachineValue("Path", type, stored));
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    const std::string folder = "C:\\Tavro\\InterfaceTavro\\DataFiles\\";
    EXPECT_EQ(stored, folder + '\0');
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

TEST_F(Dll, WithoutAUsbPrinterTheUsbPortIsNotFoundCleanly) {
    using OpenPortFn = int(__stdcall*)(int, int);
    using CloseFn = int(__stdcall*)();
    // SetupDi finds no printer of the USB class: 1, as the Linux library answers without one.
    EXPECT_EQ(Export<OpenPortFn>("TAVRO_Serial_Abrir_Porta")(115200, 0), 1);
    EXPECT_EQ(Export<CloseFn>("TAVRO_Serial_Fechar_Porta")(), 1);  // nothing was open
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc < 2) {
        fprintf(stderr, "usage: win_dll_tests <InterfaceTavro.dll>\n");
        return 2;
    }
    g_dll = WindowsPath(argv[1]);
    if (!ClearMachineKey()) return 1;
    return RUN_ALL_TESTS();
}
