// The ZIP writer: the entry it packs, read back with libzip, and the attributes it records, which
// must not depend on the system nor on the source file's own mode.

#include "platform/zip_archive.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(ZipSingleFile, PacksTheFileAsAnOwnerOnlyUnixEntryWhateverTheSourcesMode) {
    const fs::path folder = fs::temp_directory_path() / "tavro_zip_single_file_test";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string content = "MFD_IND journal bytes\r\n" + std::string(3000, 'x');
    const fs::path source = folder / "temp_ctp.dat";
    std::ofstream(source, std::ios::binary) << content;
    // A mode that is not the one recorded: Linux would otherwise carry it into the archive.
    fs::permissions(source, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read);
    const std::string archivePath = (folder / "TVDAT01234FCQ.zip").string();
    ASSERT_TRUE(ZipSingleFile(source.string(), "temp_ctp.dat", archivePath));
    EXPECT_FALSE(fs::exists(archivePath + ".part"));

    int error = 0;
    zip_t* archive = zip_open(archivePath.c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(archive, nullptr) << error;
    ASSERT_EQ(zip_get_num_entries(archive, 0), 1);
    EXPECT_STREQ(zip_get_name(archive, 0, 0), "temp_ctp.dat");
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    ASSERT_EQ(zip_file_get_external_attributes(archive, 0, 0, &system, &attributes), 0);
    EXPECT_EQ(system, ZIP_OPSYS_UNIX);
    EXPECT_EQ(attributes >> 16, 0100600u);
    zip_file_t* entry = zip_fopen_index(archive, 0, 0);
    ASSERT_NE(entry, nullptr);
    std::string unpacked(content.size() + 1, '\0');
    const zip_int64_t n = zip_fread(entry, unpacked.data(), unpacked.size());
    zip_fclose(entry);
    zip_close(archive);
    ASSERT_GE(n, 0);
    unpacked.resize(static_cast<size_t>(n));
    EXPECT_EQ(unpacked, content);
    fs::remove_all(folder);
}

// A process killed in the archive's close leaves the ZIP library's own temporary file
// ("<archive>.part.XXXXXX", often empty): the next archive written there removes it, and only it.
TEST(ZipSingleFile, TheWorkFileOfAKilledCloseGoesWithTheNextArchive) {
    const fs::path folder = fs::temp_directory_path() / "tavro_zip_leftover_test";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path source = folder / "temp_ctp.dat";
    std::ofstream(source, std::ios::binary) << "journal";
    const std::string archivePath = (folder / "TVDAT01234FCQ.zip").string();
    const std::string left = archivePath + ".part.a1B2c3";
    const std::string others[] = {archivePath + ".part.keep", archivePath + ".part.a1B2c3d",
                                  (folder / "OTHER.zip.part.a1B2c3").string()};
    std::ofstream{left};
    for (const std::string& name : others) std::ofstream{name};
    ASSERT_TRUE(ZipSingleFile(source.string(), "temp_ctp.dat", archivePath));
    EXPECT_FALSE(fs::exists(left));
    for (const std::string& name : others) EXPECT_TRUE(fs::exists(name)) << name;
    fs::remove_all(folder);
}

}  // namespace
}  // namespace platform
